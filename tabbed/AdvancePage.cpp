// CAdvancePage: loading the radio parameters, the lists of each wireless mode, Apply and the radio
// switch.
#include "AdvancePage.h"

#include <cstring>

#include "AdapterDiscovery.h"
#include "DriverAccess.h"
#include "DriverKeyValues.h"
#include "MainFrame.h"
#include "RadioTables.h"
#include "ZePropSheet.h"
#include "resource.h"
#include "win32/registry.h"

namespace {

// The wireless mode values match the entries' positions in the mode list that FillFixedLists
// builds; kModeA also serves as the count of modes when 802.11a is not supported.
const int kModeBG = 0;
const int kModeB = 1;
const int kModeA = 2;
const int kBOnlyRates = 4;   // 1, 2, 5.5 and 11 Mbps after Auto
const int kAOnlyRates = 8;   // 6 to 54 Mbps after Auto
const int kBGProtectionChoices = 3;
const int kWirelessModes = 4;

// A string resource's text; when the id has no string the text stays empty.
CString Loaded(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

// Adds every id from first to last inclusive, so the resource ids of a rate range must be
// consecutive and in list order.
void AddStrings(CComboBox& list, UINT first, UINT last) {
  for (UINT id = first; id <= last; ++id) list.AddString(Loaded(id));
}

// A list index the list has, else entry 0.
int KnownIndex(int index, int count) { return index >= 0 && index < count ? index : 0; }

// NULL when the key cannot be opened with the asked access; each caller tests for NULL and then
// leaves the registry alone.
HKEY OpenDriverKey(REGSAM access) {
  HKEY key = NULL;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, DriverKeyPath.c_str(), 0, access, &key) != ERROR_SUCCESS) return NULL;
  return key;
}

// Values are stored as decimal text, e.g. 3 as "3", through WriteDriverKeyText.
void WriteDecimal(HKEY key, const char* name, int value) {
  CString text;
  text.Format("%d", value);
  WriteDriverKeyText(key, name, text);
}

// Same order as the member arrays in LoadDriverSettings and ApplyDriverSettings: the i-th name
// belongs to the i-th member, so the three lists must change together.
const char* const kValueNames[] = {"WirelessMode", "TXBurst", "TurboRate", "BGProtection",
                                   "ShortSlot",    "AdhocOfdm", "TransRate"};

}  // namespace

IMPLEMENT_DYNCREATE(CAdvancePage, CPropertyPage)

BEGIN_MESSAGE_MAP(CAdvancePage, CPropertyPage)
  ON_CBN_SELCHANGE(IDC_ADVANCE_WIRELESS_MODE, OnSelchangeWirelessMode)
  ON_BN_CLICKED(IDC_ADVANCE_APPLY, OnApplyButton)
  ON_BN_CLICKED(IDC_ADVANCE_RADIO_BUTTON, OnRadioOnOff)
  ON_WM_PAINT()
  ON_WM_TIMER()
END_MESSAGE_MAP()

CAdvancePage::CAdvancePage()
    : CPropertyPage(IDD_ADVANCE_PAGE, IDS_PAGE_ADVANCE), m_nWirelessMode(0), m_nTxBurst(0), m_nTurboRate(0),
      m_nBGProtection(0), m_nShortSlot(0), m_nAdhocOfdm(0), m_nTransRate(0), m_bInitializing(TRUE) {}

// The combo boxes are attached before their indexes are exchanged; the three check boxes map to 0
// or 1 in the int members.
void CAdvancePage::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_ADVANCE_WIRELESS_MODE, m_WirelessModeList);
  DDX_Control(pDX, IDC_ADVANCE_ADHOC_MODE, m_AdhocList);
  DDX_Control(pDX, IDC_ADVANCE_TX_RATE, m_TxRateList);
  DDX_Control(pDX, IDC_ADVANCE_BG_PROTECTION, m_BGProtectionList);
  DDX_Control(pDX, IDC_ADVANCE_RADIO_PICTURE, m_RadioPicture);
  DDX_CBIndex(pDX, IDC_ADVANCE_WIRELESS_MODE, m_nWirelessMode);
  DDX_CBIndex(pDX, IDC_ADVANCE_ADHOC_MODE, m_nAdhocOfdm);
  DDX_CBIndex(pDX, IDC_ADVANCE_TX_RATE, m_nTransRate);
  DDX_CBIndex(pDX, IDC_ADVANCE_BG_PROTECTION, m_nBGProtection);
  DDX_Check(pDX, IDC_ADVANCE_TX_BURST, m_nTxBurst);
  DDX_Check(pDX, IDC_ADVANCE_TURBO_RATE, m_nTurboRate);
  DDX_Check(pDX, IDC_ADVANCE_SHORT_SLOT, m_nShortSlot);
}

// Without 802.11a only the first two modes are listed, which is why the mode index is kept below
// kModeA when it is loaded and applied.
void CAdvancePage::FillFixedLists() {
  m_WirelessModeList.ResetContent();
  m_WirelessModeList.AddString(Loaded(IDS_MODE_BG_MIX));
  m_WirelessModeList.AddString(Loaded(IDS_MODE_B_ONLY));
  if (Supports11a) {
    m_WirelessModeList.AddString(Loaded(IDS_MODE_A_ONLY));
    m_WirelessModeList.AddString(Loaded(IDS_MODE_ABG_MIX));
  }
  m_BGProtectionList.ResetContent();
  m_BGProtectionList.AddString(Loaded(IDS_AUTO));
  m_BGProtectionList.AddString(Loaded(IDS_ON));
  m_BGProtectionList.AddString(Loaded(IDS_OFF));
}

void CAdvancePage::SetTexts() {
  static const struct {
    int control;
    UINT text;
  } kTexts[] = {{IDC_ADVANCE_MODE_LABEL, IDS_WIRELESS_MODE}, {IDC_ADVANCE_ADHOC_LABEL, IDS_ADHOC_MODE},
                {IDC_ADVANCE_BG_LABEL, IDS_BG_PROTECTION},   {IDC_ADVANCE_RATE_LABEL, IDS_TX_RATE},
                {IDC_ADVANCE_TX_BURST, IDS_TX_BURST},        {IDC_ADVANCE_TURBO_RATE, IDS_TURBO_RATE},
                {IDC_ADVANCE_SHORT_SLOT, IDS_SHORT_SLOT},    {IDC_ADVANCE_APPLY, IDS_APPLY}};
  // Every label takes its string resource, and the radio button's text and picture then follow
  // RadioState.
  for (const auto& t : kTexts) SetDlgItemText(t.control, Loaded(t.text));
  ShowRadioState();
}

void CAdvancePage::ShowRadioState() {
  SetDlgItemText(IDC_ADVANCE_RADIO_BUTTON, Loaded(RadioState ? IDS_TURN_OFF_RF : IDS_TURN_ON_RF));
  ShowRadioPicture();
}

void CAdvancePage::ShowRadioPicture() {
  // The picture can be asked for before DoDataExchange has attached the control, and nothing is
  // done then.
  if (m_RadioPicture.GetSafeHwnd() == NULL) return;
  // The module's shared bitmaps: nothing to free when one replaces the other.
  HBITMAP want = static_cast<HBITMAP>(
      LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(RadioState ? IDB_RADIO_ON : IDB_RADIO_OFF), IMAGE_BITMAP, 0,
                 0, LR_SHARED));
  // Setting the bitmap only when it differs keeps repeated paints from resetting the control.
  if (want != NULL && m_RadioPicture.GetBitmap() != want) m_RadioPicture.SetBitmap(want);
}

// The order matters: the fixed lists exist before the stored values are read, UpdateData(FALSE)
// shows mode and protection, and OnSelchangeWirelessMode, silent while m_bInitializing is set,
// builds the rate and ad hoc lists and selects their stored entries; only then is m_bInitializing
// cleared.
BOOL CAdvancePage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  FillFixedLists();
  SetTexts();
  LoadDriverSettings();
  UpdateData(FALSE);
  OnSelchangeWirelessMode();
  m_bInitializing = FALSE;
  return TRUE;
}

BOOL CAdvancePage::LoadDriverSettings() {
  HKEY key = OpenDriverKey(KEY_READ);
  if (key == NULL) return FALSE;
  int* members[] = {&m_nWirelessMode, &m_nTxBurst, &m_nTurboRate, &m_nBGProtection,
                    &m_nShortSlot,    &m_nAdhocOfdm, &m_nTransRate};
  // modeRead records whether the WirelessMode value itself was present, so PhyMode is only
  // replaced by a stored mode and not by the member's default.
  BOOL modeRead = FALSE;
  for (size_t i = 0; i < sizeof(members) / sizeof(members[0]); ++i) {
    LONG value = 0;
    if (!ReadDriverKeyDecimal(key, kValueNames[i], &value)) continue;
    *members[i] = static_cast<int>(value);
    if (i == 0) modeRead = TRUE;
  }
  RegCloseKey(key);
  // A stored value that its list lacks counts as the list's first entry, so that no "no selection"
  // (-1) reaches the registry or the driver; without 802.11a the modes that need it are not offered.
  m_nWirelessMode = KnownIndex(m_nWirelessMode, Supports11a ? kWirelessModes : kModeA);
  m_nBGProtection = KnownIndex(m_nBGProtection, kBGProtectionChoices);
  if (modeRead) PhyMode = m_nWirelessMode;
  return TRUE;
}

void CAdvancePage::BuildModeLists(int mode) {
  m_TxRateList.ResetContent();
  m_AdhocList.ResetContent();
  m_TxRateList.AddString(Loaded(IDS_AUTO));
  // mixed covers both B/G mix and A/B/G mix, the only modes with B/G protection enabled; for A
  // only the ad hoc list stays empty and the rate list holds Auto and eight rates.
  const BOOL mixed = mode != kModeB && mode != kModeA;
  if (mode == kModeB) {
    AddStrings(m_TxRateList, IDS_RATE_1M, IDS_RATE_11M);
    m_AdhocList.AddString(Loaded(IDS_MODE_B_ONLY));
  } else if (mode == kModeA) {
    AddStrings(m_TxRateList, IDS_RATE_6M, IDS_RATE_54M);
  } else {
    AddStrings(m_TxRateList, IDS_RATE_1M, IDS_RATE_54M);
    m_AdhocList.AddString(Loaded(IDS_MODE_B_ONLY));
    m_AdhocList.AddString(Loaded(IDS_MODE_BG_MIX));
    m_AdhocList.AddString(Loaded(IDS_MODE_G_ONLY));
  }
  if (CWnd* protection = GetDlgItem(IDC_ADVANCE_BG_PROTECTION)) protection->EnableWindow(mixed);
}

void CAdvancePage::OnSelchangeWirelessMode() {
  // While the page is set up the members hold the stored values and the lists are not built yet.
  if (!m_bInitializing) {
    // A user change: UpdateData(TRUE) takes the new mode along with the old lists' rate and ad hoc
    // positions, which are then fitted to the new lists.
    UpdateData(TRUE);
    CSheetModalLoop loop(this);
    SheetMessageBox(this, IDS_CHANNEL_NOTICE, MB_OK);
    // The main frame may have closed the sheet while the notice was up.
    if (m_hWnd == NULL || !::IsWindow(m_hWnd)) return;
  }
  const int mode = m_nWirelessMode;
  BuildModeLists(mode);
  if (mode == kModeB) {
    m_nBGProtection = 0;
    m_nAdhocOfdm = 0;
    // Example: rate position 7 in the B/G list is past the five entries of the B list (Auto plus
    // four rates), so it becomes Auto.
    if (m_nTransRate > kBOnlyRates) m_nTransRate = 0;
  } else if (mode == kModeA) {
    m_nBGProtection = 0;
    if (m_nTransRate > kAOnlyRates) m_nTransRate = 0;
  }
  // With A only the ad hoc list is empty and the index is left as it is; otherwise an index the
  // list lacks, such as a stored 5, becomes its first entry.
  if (m_AdhocList.GetCount() > 0) m_nAdhocOfdm = KnownIndex(m_nAdhocOfdm, m_AdhocList.GetCount());
  m_AdhocList.SetCurSel(m_nAdhocOfdm);
  m_TxRateList.SetCurSel(m_nTransRate);
  UpdateData(FALSE);
}

void CAdvancePage::OnApplyButton() {
  // UpdateData(TRUE) fails when a control's value cannot be exchanged; nothing is applied then.
  if (!UpdateData(TRUE)) return;
  ApplyDriverSettings();
}

void CAdvancePage::ApplyDriverSettings() {
  // The two mode lists are read directly; GetCurSel gives -1 when nothing is selected, and a -1 ad
  // hoc index is turned into 0 below.
  m_nTransRate = m_TxRateList.GetCurSel();
  m_nAdhocOfdm = m_AdhocList.GetCurSel();
  // A mode that needs 802.11a falls back to B/G mix on an adapter without it, before PhyMode and
  // the registry get it.
  if (!Supports11a && m_nWirelessMode >= kModeA) m_nWirelessMode = kModeBG;
  PhyMode = m_nWirelessMode;
  // Same fitting as OnSelchangeWirelessMode, applied to the values about to be written.
  if (m_nWirelessMode == kModeB || m_nWirelessMode == kModeA) {
    m_nBGProtection = 0;
    m_nAdhocOfdm = 0;
    if (m_nTransRate > (m_nWirelessMode == kModeB ? kBOnlyRates : kAOnlyRates)) m_nTransRate = 0;
  }
  if (m_nAdhocOfdm < 0) m_nAdhocOfdm = 0;

  // Without write access to the driver key the registry is left as it was, but the driver is still
  // set below.
  if (HKEY key = OpenDriverKey(KEY_ALL_ACCESS)) {
    const int values[] = {m_nWirelessMode, m_nTxBurst,   m_nTurboRate, m_nBGProtection,
                          m_nShortSlot,    m_nAdhocOfdm, m_nTransRate};
    for (size_t i = 0; i < sizeof(values) / sizeof(values[0]); ++i) WriteDecimal(key, kValueNames[i], values[i]);
    RegCloseKey(key);
  }

  DWORD returned = 0;
  // A mode the driver did not report is set.
  ULONG driverMode = 0xFFFFFFFFu;
  QueryOid(OID_PRIV_WIRELESS_MODE, &driverMode, sizeof(driverMode), &returned);
  if (driverMode != static_cast<ULONG>(PhyMode)) {
    ULONG mode = static_cast<ULONG>(PhyMode);
    SetOid(OID_PRIV_WIRELESS_MODE, &mode, sizeof(mode), &returned, SET_OID_ATTEMPTS);
  }

  // Without the driver's block its last twelve bytes are unknown: nothing is sent back then.
  PhySettingsBlock phy;
  std::memset(&phy, 0, sizeof(phy));
  if (QueryOid(OID_PRIV_PHY_SETTINGS, &phy, sizeof(phy), &returned)) {
    PhySettingsBlock queried = phy;
    phy.TxBurst = static_cast<ULONG>(m_nTxBurst);
    phy.TurboRate = static_cast<ULONG>(m_nTurboRate);
    phy.BGProtection = static_cast<ULONG>(m_nBGProtection);
    phy.ShortSlot = static_cast<ULONG>(m_nShortSlot);
    phy.AdhocOfdm = static_cast<ULONG>(m_nAdhocOfdm);
    // The set is sent only when one of the five values differs from what the driver reported; the
    // rest of the block goes back as the driver gave it.
    if (std::memcmp(&phy, &queried, sizeof(phy)) != 0)
      SetOid(OID_PRIV_PHY_SETTINGS, &phy, sizeof(phy), &returned, SET_OID_ATTEMPTS);
  }

  // The desired rates are sent on every Apply, whatever the mode query found.
  BYTE rates[DESIRED_RATES_SIZE];
  DesiredRatesFor(m_nWirelessMode, m_nTransRate, rates);
  SetOid(OID_802_11_DESIRED_RATES, rates, sizeof(rates), &returned, SET_OID_ATTEMPTS);
}

void CAdvancePage::WriteRadioValue() {
  // Only an administrator's choice is stored; the driver set in OnRadioOnOff is made for any user.
  if (!UserIsAdmin) return;
  if (HKEY key = OpenDriverKey(KEY_ALL_ACCESS)) {
    // The stored value is the inverse of RadioState: 0 while RadioState is 1, 1 while it is 0.
    WriteDecimal(key, "Radio", RadioState ? 0 : 1);
    RegCloseKey(key);
  }
}

void CAdvancePage::OnRadioOnOff() {
  // The page shows the new state at once, before the driver has taken it.
  RadioState = RadioState ? 0 : 1;
  ShowRadioState();
  ULONG flag = static_cast<ULONG>(RadioState);
  DWORD returned = 0;
  // A refused set starts the timer; FollowDriverRadio then brings the page back in line with what
  // the driver reports.
  if (!SetOid(OID_PRIV_RADIO, &flag, sizeof(flag), &returned, SET_OID_ATTEMPTS))
    SetTimer(RADIO_CHECK_TIMER_ID, RADIO_CHECK_DELAY_MS, NULL);
  WriteRadioValue();
  RequestRescan();
  // Only a CZePropSheet has the survey page whose list is marked for refilling; under another
  // sheet this step is skipped.
  if (CZePropSheet* sheet = dynamic_cast<CZePropSheet*>(Sheet())) sheet->m_SiteSurvPage.m_bRefillList = TRUE;
}

void CAdvancePage::FollowDriverRadio() {
  for (const SetRetryEntry& entry : SetRetryQueue)
    if (entry.oid == (OID_PRIV_RADIO | NDIS_OID_SET_BIT)) return;  // still being repeated: look again later
  // The timer is stopped before the query, so a failed query leaves the page as it is and is not
  // tried again.
  KillTimer(RADIO_CHECK_TIMER_ID);
  ULONG driverRadio = 0;
  DWORD returned = 0;
  if (!QueryOid(OID_PRIV_RADIO, &driverRadio, sizeof(driverRadio), &returned)) return;
  int state = driverRadio != 0 ? 1 : 0;
  if (state == RadioState) return;
  RadioState = state;
  ShowRadioState();
  WriteRadioValue();
}

void CAdvancePage::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == RADIO_CHECK_TIMER_ID) FollowDriverRadio();
}

void CAdvancePage::OnPaint() {
  // CPaintDC validates the update region; without it Windows would keep sending WM_PAINT.
  CPaintDC dc(this);
  ShowRadioPicture();
}
