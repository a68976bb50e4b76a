#include "ProfileDlg.h"

#include <vector>

#include "AdapterDiscovery.h"
#include "ConnectionWatch.h"
#include "DriverKeySettings.h"
#include "DriverKeyValues.h"
#include "LinkInfoDlg.h"
#include "MonitorDlg.h"
#include "MultiResCtrl.h"
#include "ProfileActivation.h"
#include "ProfileWizardDlg.h"
#include "SiteSurveyRow.h"
#include "SkinHelpers.h"
#include "SkinSiteSurveyDlg.h"
#include "StationProfile.h"
#include "SurveyHolds.h"
#include "WizardState.h"
#include "resource.h"

CProfileDlg GlobalProfileDlg;

namespace {

const int kFrameX = 179;
const int kFrameY = 82;
const int kFrameWidth = 396;
const int kFrameHeight = 272;
const DWORD kShapeKeyBlack = 0;

const ControlPlace kListLayout = {IDC_PROFILE_LIST, 8, 27, 189, 179};
const int kLabelIds[PROFILE_FRAME_VALUES] = {
    IDC_PROFILE_TYPE_LABEL,       IDC_PROFILE_CHANNEL_LABEL,     IDC_PROFILE_ENCRYPTION_LABEL,
    IDC_PROFILE_IP_SETTING_LABEL, IDC_PROFILE_IP_ADDRESS_LABEL,  IDC_PROFILE_SUBNET_MASK_LABEL,
    IDC_PROFILE_GATEWAY_LABEL,    IDC_PROFILE_DNS_LABEL};
// Each value field and the list column it shows.
struct ValueField {
  int id;
  int column;
};
const ValueField kValueFields[PROFILE_FRAME_VALUES] = {
    {IDC_PROFILE_TYPE, 5},        {IDC_PROFILE_CHANNEL, 2},     {IDC_PROFILE_ENCRYPTION, 4},
    {IDC_PROFILE_IP_SETTING, 7},  {IDC_PROFILE_IP_ADDRESS, 8},  {IDC_PROFILE_SUBNET_MASK, 9},
    {IDC_PROFILE_GATEWAY, 10},    {IDC_PROFILE_DNS, 11}};
const int kLabelX = 210, kValueX = 290, kFirstRowY = 45, kRowStep = 20;
const int kLabelWidth = 75, kValueWidth = 90, kFieldHeight = 18;
const int kButtonY = 225, kButtonWidth = 74, kButtonHeight = 27;

const UINT kColumnTitles[PROFILE_ROW_COLUMNS] = {
    IDS_COLUMN_PROFILE_NAME,       IDS_COLUMN_PROFILE_SSID,     IDS_COLUMN_PROFILE_CHANNEL,
    IDS_COLUMN_PROFILE_AUTHENTICATION, IDS_COLUMN_PROFILE_ENCRYPTION, IDS_COLUMN_PROFILE_NETWORK_TYPE,
    IDS_COLUMN_DHCP_STATUS,        IDS_COLUMN_IP_SETTING,       IDS_COLUMN_IP_ADDRESS,
    IDS_COLUMN_SUBNET_MASK,        IDS_COLUMN_DEFAULT_GATEWAY,  IDS_COLUMN_DNS,
    IDS_COLUMN_DNS2};

// A new profile starts as an infrastructure station without security.
const int kNewProfileNetworkType = 1;

const char kOpenFailedFormat[] = "RegOpenKeyEx '%hs' failed\n";

// A row's icon from its own network type and encryption, as the survey's rows take theirs.
int RowIcon(const CListCtrl& list, int row, BOOL connected) {
  return SurveyRowIconForTexts(list.GetItemText(row, 5), list.GetItemText(row, 4), connected);
}

CString StationKeyPath() { return CString(DriverKeyPath.c_str()) + "\\Profile\\Station"; }

}  // namespace

BEGIN_MESSAGE_MAP(CProfileDlg, CDialog)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_ERASEBKGND()
  ON_WM_TIMER()
  ON_WM_SHOWWINDOW()
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_PROFILE_LIST, OnItemChanged)
  ON_NOTIFY(NM_DBLCLK, IDC_PROFILE_LIST, OnDblClkList)
  ON_BN_CLICKED(IDC_PROFILE_NEW, OnNew)
  ON_BN_CLICKED(IDC_PROFILE_EDIT, OnEdit)
  ON_BN_CLICKED(IDC_PROFILE_DELETE, OnDelete)
  ON_BN_CLICKED(IDC_PROFILE_CONNECT, OnConnect)
END_MESSAGE_MAP()

CProfileDlg::CProfileDlg(CWnd* pParent)
    : CDialog(IDD_PROFILE, pParent) {}

CProfileDlg::~CProfileDlg() = default;

void CProfileDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PROFILE_LIST, m_ProfileList);
  for (int i = 0; i < PROFILE_FRAME_VALUES; ++i) {
    DDX_Control(pDX, kLabelIds[i], m_Labels[i]);
    DDX_Control(pDX, kValueFields[i].id, m_Values[i]);
  }
  DDX_Control(pDX, IDC_PROFILE_NEW, m_NewButton);
  DDX_Control(pDX, IDC_PROFILE_DELETE, m_DeleteButton);
  DDX_Control(pDX, IDC_PROFILE_EDIT, m_EditButton);
  DDX_Control(pDX, IDC_PROFILE_CONNECT, m_ConnectButton);
}

// ---- the window ----

int CProfileDlg::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CDialog::OnCreate(lpCreateStruct) == -1) return -1;
  m_Background.AttachShaped(this, g_MultiResCtrl.GetBitmap(SKIN_PROFILE_FRAME), kShapeKeyBlack);
  SetWindowPos(nullptr, kFrameX, kFrameY, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  CreateWizardHost();
  return 0;
}

void CProfileDlg::OnDestroy() {
  CDialog::OnDestroy();
  m_Background.Release();
}

BOOL CProfileDlg::OnEraseBkgnd(CDC* pDC) {
  m_Background.Paint(this, pDC);
  return FALSE;
}

BOOL CProfileDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  LayOutControls();
  m_NewButton.SetBitmap(g_MultiResCtrl.GetBitmap(SKIN_BTN_NEW));
  m_DeleteButton.SetBitmap(g_MultiResCtrl.GetBitmap(SKIN_BTN_DELETE));
  m_EditButton.SetBitmap(g_MultiResCtrl.GetBitmap(SKIN_BTN_EDIT));
  m_ConnectButton.SetBitmap(g_MultiResCtrl.GetBitmap(SKIN_BTN_CONNECT));
  for (CColorStatic& value : m_Values) value.SetTransparent(FALSE);
  m_ProfileList.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_FLATSB | LVS_EX_INFOTIP);
  InsertColumns();
  BuildImageList();
  LoadProfiles();
  return TRUE;
}

void CProfileDlg::LayOutControls() {
  // The template's size is in dialog units; the frame's is the skin's, in pixels.
  SetWindowPos(nullptr, 0, 0, kFrameWidth, kFrameHeight, SWP_NOMOVE | SWP_NOZORDER);
  m_ProfileList.SetWindowPos(nullptr, kListLayout.x, kListLayout.y, kListLayout.cx, kListLayout.cy, SWP_NOZORDER);
  for (int i = 0; i < PROFILE_FRAME_VALUES; ++i) {
    const int y = kFirstRowY + i * kRowStep;
    m_Labels[i].SetWindowPos(nullptr, kLabelX, y, kLabelWidth, kFieldHeight, SWP_NOZORDER);
    m_Values[i].SetWindowPos(nullptr, kValueX, y, kValueWidth, kFieldHeight, SWP_NOZORDER);
  }
  CSkinButton* buttons[] = {&m_NewButton, &m_DeleteButton, &m_EditButton, &m_ConnectButton};
  const int xs[] = {25, 115, 205, 295};
  for (int i = 0; i < 4; ++i)
    buttons[i]->SetWindowPos(nullptr, xs[i], kButtonY, kButtonWidth, kButtonHeight, SWP_NOZORDER);
}

void CProfileDlg::InsertColumns() {
  CRect window;
  m_ProfileList.GetWindowRect(&window);
  const int half = window.Width() / 2;
  for (int column = 0; column < PROFILE_ROW_COLUMNS; ++column) {
    CString title;
    title.LoadString(kColumnTitles[column]);
    m_ProfileList.InsertColumn(column, title, LVCFMT_LEFT, column < 2 ? half : 0);
  }
}

void CProfileDlg::BuildImageList() {
  m_ImageList.DeleteImageList();
  m_ImageList.Create(16, 16, ILC_COLOR4 | ILC_MASK, 1, 1);
  for (UINT id : SurveyRowIconIds) m_ImageList.Add(::LoadIconA(::AfxGetResourceHandle(), MAKEINTRESOURCEA(id)));
  m_ProfileList.SetImageList(&m_ImageList, LVSIL_SMALL);
}

// ---- the list ----

void CProfileDlg::LoadProfiles() {
  m_ProfileList.DeleteAllItems();
  ClearLinkInfoProfiles();
  ReadCurrentProfileName(m_strCurProfile);
  std::vector<CString> names;
  if (!ListStationProfiles(names)) return;
  BOOL any = FALSE;
  for (const CString& name : names) {
    ProfileRowTexts row;
    if (!ReadProfileRow(name, row)) continue;
    AddRow(row);
    any = TRUE;
  }
  EnableProfileButtons(any);
  if (!any) return;
  RedrawIcons(0, TRUE);
  // While the site survey keeps a BSSID, or nothing, the adapter is on a network of its choosing.
  const CConnectionWatch& survey = GlobalSiteSurveyDlg.m_Watch;
  if (GlobalMonitorDlg.GetSafeHwnd() == nullptr || (!survey.m_bKeepBssid && survey.m_bKeepSsid))
    SetTimer(PROFILE_WATCH_TIMER_ID, PROFILE_WATCH_TIMER_MS, nullptr);
  m_ProfileList.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CProfileDlg::AddRow(const ProfileRowTexts& row) {
  const int index = row.Name() == m_strCurProfile ? 0 : m_ProfileList.GetItemCount();
  const int icon = SurveyRowIconForTexts(row.NetworkType(), row.Encryption(), FALSE);
  m_ProfileList.InsertItem(index, row.Name(), icon);
  AddLinkInfoProfile(index, row.Name(), icon);
  for (int column = 1; column < PROFILE_ROW_COLUMNS; ++column)
    m_ProfileList.SetItemText(index, column, row.Columns[column]);
}

// The Link Info frame's combo box mirrors the list, item for row.
void CProfileDlg::ClearLinkInfoProfiles() {
  CComboBoxEx& combo = GlobalLinkInfoDlg.m_ProfileCombo;
  if (combo.GetSafeHwnd() != nullptr) combo.ResetContent();
}

void CProfileDlg::AddLinkInfoProfile(int index, const CString& name, int icon) {
  CComboBoxEx& combo = GlobalLinkInfoDlg.m_ProfileCombo;
  if (combo.GetSafeHwnd() == nullptr) return;
  COMBOBOXEXITEMA item = {};
  item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_OVERLAY;
  item.iItem = index;
  item.pszText = const_cast<LPSTR>(static_cast<LPCSTR>(name));
  item.iImage = icon;
  item.iSelectedImage = icon;
  item.iOverlay = icon;
  combo.InsertItem(&item);
  combo.SetCurSel(0);
}

int CProfileDlg::FindActiveRow() const {
  if (m_strCurProfile.IsEmpty()) return -1;
  for (int row = 0; row < m_ProfileList.GetItemCount(); ++row)
    if (m_ProfileList.GetItemText(row, 0).CompareNoCase(m_strCurProfile) == 0) return row;
  return -1;
}

void CProfileDlg::RedrawIcons(int activeRow, BOOL notConnected) {
  const int count = m_ProfileList.GetItemCount();
  for (int row = 0; row < count; ++row) {
    const BOOL connected = row == activeRow && !notConnected;
    m_ProfileList.SetItem(row, 0, LVIF_IMAGE, nullptr, RowIcon(m_ProfileList, row, connected), 0, 0, 0);
  }
  if (count > 0) m_ProfileList.RedrawItems(0, count - 1);
}

BOOL CProfileDlg::ActiveRowConnected(int activeRow) const {
  return activeRow >= 0 && IsConnectedToProfile(m_ProfileList.GetItemText(activeRow, 1));
}

BOOL CProfileDlg::MarkDisconnected() {
  KillTimer(PROFILE_WATCH_TIMER_ID);
  const int active = FindActiveRow();
  if (active >= 0) RedrawIcons(active, TRUE);
  return TRUE;
}

void CProfileDlg::ForgetActiveProfile() {
  MarkDisconnected();
  m_strCurProfile.Empty();
}

void CProfileDlg::EnableProfileButtons(BOOL enable) {
  m_DeleteButton.EnableWindow(enable);
  m_EditButton.EnableWindow(enable);
  m_ConnectButton.EnableWindow(enable);
}

void CProfileDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == PROFILE_REACTIVATE_TIMER_ID) {
    Reactivate();
    return;
  }
  const int active = FindActiveRow();
  if (active >= 0) RedrawIcons(active, !ActiveRowConnected(active));
  CDialog::OnTimer(nIDEvent);
}

void CProfileDlg::OnShowWindow(BOOL bShow, UINT nStatus) {
  CDialog::OnShowWindow(bShow, nStatus);
  const int active = FindActiveRow();
  if (active >= 0) RedrawIcons(active, !ActiveRowConnected(active));
}

void CProfileDlg::OnItemChanged(NMHDR*, LRESULT* pResult) {
  const int focused = m_ProfileList.GetNextItem(-1, LVNI_FOCUSED);
  for (int i = 0; i < PROFILE_FRAME_VALUES; ++i)
    m_Values[i].SetWindowText(focused >= 0 ? m_ProfileList.GetItemText(focused, kValueFields[i].column) : CString());
  *pResult = 0;
}

void CProfileDlg::OnDblClkList(NMHDR*, LRESULT* pResult) {
  OnConnect();
  *pResult = 0;
}

// ---- New and Edit: the wizard ----

// The wizard lies over the frame area of the monitor window, beside this frame; it goes with that
// window and comes again with it.
void CProfileDlg::CreateWizardHost() {
  GlobalProfileWizardDlg.SetOwnerFrame(this);
  if (GlobalProfileWizardDlg.GetSafeHwnd() == nullptr) GlobalProfileWizardDlg.Create(IDD_PROFILE_WIZARD, GetParent());
}

void CProfileDlg::RunWizard(LPCSTR lpszName, BOOL bNew) {
  GlobalMonitorDlg.EnableFrameButtons(FALSE);
  GlobalProfileWizardDlg.StartWizard(lpszName, PROFILE_ENCRYPTION_DISABLED, PROFILE_AUTH_OPEN, bNew,
                                     kNewProfileNetworkType);
  GlobalProfileWizardDlg.ShowWindow(SW_SHOW);
  ShowWindow(SW_HIDE);
}

void CProfileDlg::OnNew() { RunWizard("", TRUE); }

// The profile is opened by its key's name as stored: blanks at its ends are part of it.
void CProfileDlg::OnEdit() {
  const int focused = m_ProfileList.GetNextItem(-1, LVNI_FOCUSED);
  if (focused < 0) {
    AfxMessageBox(IDS_NO_SELECTED_ITEM, MB_OK);
    return;
  }
  RunWizard(m_ProfileList.GetItemText(focused, 0), FALSE);
}

void CProfileDlg::EnableFrameTabs() { GlobalMonitorDlg.EnableFrameButtons(TRUE); }

void CProfileDlg::OnSettingsClosed() {
  GlobalMonitorDlg.EnableFrameButtons(TRUE);
  LoadProfiles();
}

void CProfileDlg::ShowFrame(BOOL bShow) { ShowWindow(bShow ? SW_SHOW : SW_HIDE); }

// ---- Delete ----

void CProfileDlg::OnDelete() {
  const int focused = m_ProfileList.GetNextItem(-1, LVNI_FOCUSED);
  if (focused < 0) {
    AfxMessageBox(IDS_NO_SELECTED_ITEM, MB_OK);
    return;
  }
  const CString name = m_ProfileList.GetItemText(focused, 0);
  if (name.CompareNoCase(m_strCurProfile) == 0) {
    if (AfxMessageBox(IDS_PROFILE_IN_USE, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    RestoreDefault();
  }
  m_ProfileList.DeleteItem(focused);
  DeleteProfileKey(name);
  const int count = m_ProfileList.GetItemCount();
  if (count > 0) {
    const int next = focused < count ? focused : count - 1;
    m_ProfileList.SetItemState(next, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  } else {
    EnableProfileButtons(FALSE);
  }
  LoadProfiles();
}

BOOL CProfileDlg::DeleteProfileKey(const CString& name) {
  const CString path = StationKeyPath();
  HKEY station = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, &station) != ERROR_SUCCESS) {
    CString text;
    text.Format(kOpenFailedFormat, static_cast<LPCSTR>(path));
    AfxMessageBox(text, MB_ICONHAND);
    return FALSE;
  }
  // A name that cannot be a key's names no profile key (and never this key itself).
  const BOOL deleted = IsStorableProfileName(name) && SHDeleteKeyA(station, name) == ERROR_SUCCESS;
  RegCloseKey(station);
  return deleted;
}

// ---- activation ----

BOOL CProfileDlg::ActivateProfile() {
  const BOOL activated = ActivateStationProfile(
      m_strCurProfile,
      [this] {
        ReleaseSurveyHolds();
        SetTimer(PROFILE_WATCH_TIMER_ID, PROFILE_WATCH_TIMER_MS, nullptr);
      },
      [] { ApplyDriverKeySettingsSkinned(); });
  if (activated) ApplyActiveRowIpSettings();
  return activated;
}

void CProfileDlg::OnConnect() {
  const int focused = m_ProfileList.GetNextItem(-1, LVNI_FOCUSED);
  if (focused < 0 && ProfileWizardMode != 1) {
    AfxMessageBox(IDS_NO_SELECTED_ITEM, MB_OK);
    return;
  }
  // The Security path saved the profile under the survey row's SSID, or the one typed for a hidden
  // network.
  m_strCurProfile = ProfileWizardMode == 1 ? GlobalProfileWizardDlg.SurveyRow().SSID
                                           : m_ProfileList.GetItemText(focused, 0);
  ActivateProfile();
  LoadProfiles();
}

void CProfileDlg::ConnectProfile() {
  ActivateProfile();
  LoadProfiles();
}

BOOL CProfileDlg::RestoreDefault() {
  KillTimer(PROFILE_WATCH_TIMER_ID);
  m_strCurProfile.Empty();
  return RestoreDriverKeyDefaults();
}
