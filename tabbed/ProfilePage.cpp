// CProfilePage: the list of station profiles, its connected mark, Delete and Activate.
#include "ProfilePage.h"

#include <cctype>
#include <memory>
#include <climits>
#include <cstdlib>
#include <vector>

#include "AdapterDiscovery.h"
#include "DriverKeySettings.h"
#include "DriverKeyValues.h"
#include "ProfileActivation.h"
#include "ProfileRow.h"
#include "ProfileSheet.h"
#include "Supplicant.h"
#include "StationProfile.h"
#include "SurveyHolds.h"
#include "ZePropSheet.h"
#include "resource.h"
#include "win32/registry.h"

namespace {

struct ColumnSpec {
  UINT title;
  double factor;  // of a tenth of the list's width
};
const ColumnSpec kColumns[] = {{IDS_COLUMN_PROFILE_NAME, 1.7},           {IDS_COLUMN_PROFILE_SSID, 2.0},
                               {IDS_COLUMN_PROFILE_CHANNEL, 1.2},        {IDS_COLUMN_PROFILE_AUTHENTICATION, 1.8},
                               {IDS_COLUMN_PROFILE_ENCRYPTION, 1.5},     {IDS_COLUMN_PROFILE_NETWORK_TYPE, 1.9}};
const int kColumnCount = sizeof(kColumns) / sizeof(kColumns[0]);
const int kProfileButtons[] = {IDC_PROFILEPAGE_DELETE, IDC_PROFILEPAGE_EDIT, IDC_PROFILEPAGE_ACTIVATE};
const char kOpenFailedFormat[] = "RegOpenKeyEx '%hs' failed\n";
// Numbers after "PROF" are read up to this; a greater one counts as it, so one more still fits.
const long long kProfileNumberLimit = 1000000000000000000LL;

CString Loaded(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

CString StationKeyPath() { return CString(DriverKeyPath.c_str()) + "\\Profile\\Station"; }

// The number that follows the prefix as the C library reads one: leading blanks, a sign, the digits
// up to the first other character; none gives 0.
long long NumberAfterPrefix(const char* text) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  long long value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text)
    value = value < kProfileNumberLimit / 10 ? value * 10 + (*text - '0') : kProfileNumberLimit;
  return negative ? -value : value;
}

}  // namespace

// Counts a modal loop of the page, on the page and on its sheet, for as long as the object lives.
class CPageModalLoop {
 public:
  explicit CPageModalLoop(CProfilePage* page) : m_pPage(page), m_SheetLoop(page) { ++m_pPage->m_nModalLoops; }
  ~CPageModalLoop() { --m_pPage->m_nModalLoops; }
  CPageModalLoop(const CPageModalLoop&) = delete;
  CPageModalLoop& operator=(const CPageModalLoop&) = delete;

 private:
  CProfilePage* m_pPage;
  CSheetModalLoop m_SheetLoop;
};

IMPLEMENT_DYNCREATE(CProfilePage, CPropertyPage)

BEGIN_MESSAGE_MAP(CProfilePage, CPropertyPage)
  ON_WM_TIMER()
  ON_WM_DESTROY()
  ON_BN_CLICKED(IDC_PROFILEPAGE_ADD, OnAdd)
  ON_BN_CLICKED(IDC_PROFILEPAGE_EDIT, OnEdit)
  ON_NOTIFY(NM_DBLCLK, IDC_PROFILEPAGE_LIST, OnDblClkList)
  ON_BN_CLICKED(IDC_PROFILEPAGE_DELETE, OnDelete)
  ON_BN_CLICKED(IDC_PROFILEPAGE_ACTIVATE, OnActivate)
END_MESSAGE_MAP()

CProfilePage::CProfilePage()
    : CPropertyPage(IDD_PROFILE_PAGE, IDS_PAGE_PROFILE), m_pProfileSheet(NULL), m_nModalLoops(0) {}

void CProfilePage::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PROFILEPAGE_LIST, m_ProfileList);
}

BOOL CProfilePage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  m_ProfileList.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP);
  InsertColumns();
  BuildImageLists();
  LoadProfileList();
  SetTexts();
  return TRUE;
}

void CProfilePage::InsertColumns() {
  CRect window;
  m_ProfileList.GetWindowRect(&window);
  const int tenth = window.Width() / 10;
  for (int column = 0; column < kColumnCount; ++column)
    m_ProfileList.InsertColumn(column, Loaded(kColumns[column].title), LVCFMT_LEFT,
                               static_cast<int>(tenth * kColumns[column].factor));
}

void CProfilePage::BuildImageLists() {
  const UINT icons[] = {IDI_PROFILE_CONNECTED, IDI_PROFILE_NOT_CONNECTED};
  m_LargeImages.DeleteImageList();
  m_SmallImages.DeleteImageList();
  m_LargeImages.Create(32, 32, ILC_COLOR8 | ILC_MASK, 2, 1);
  m_SmallImages.Create(16, 16, ILC_COLOR8 | ILC_MASK, 2, 1);
  for (UINT id : icons) {
    HICON icon = AfxGetApp()->LoadIcon(id);
    m_LargeImages.Add(icon);
    m_SmallImages.Add(icon);
  }
  m_ProfileList.SetImageList(&m_LargeImages, LVSIL_NORMAL);
  m_ProfileList.SetImageList(&m_SmallImages, LVSIL_SMALL);
}

void CProfilePage::SetTexts() {
  static const struct {
    int control;
    UINT text;
  } kTexts[] = {{IDC_PROFILEPAGE_GROUP, IDS_PROFILE_LIST},   {IDC_PROFILEPAGE_ADD, IDS_PROFILE_ADD},
                {IDC_PROFILEPAGE_DELETE, IDS_PROFILE_DELETE}, {IDC_PROFILEPAGE_EDIT, IDS_PROFILE_EDIT},
                {IDC_PROFILEPAGE_ACTIVATE, IDS_PROFILE_ACTIVATE}};
  for (const auto& t : kTexts) SetDlgItemText(t.control, Loaded(t.text));
}

void CProfilePage::EnableProfileButtons(BOOL enable) {
  for (int id : kProfileButtons) GetDlgItem(id)->EnableWindow(enable);
}

// ---- the list ----

void CProfilePage::LoadProfileList() {
  m_ProfileList.DeleteAllItems();
  ReadCurrentProfileName(m_strCurProfile);
  std::vector<CString> names;
  if (!ListStationProfiles(names)) return;
  const CString suffix = Loaded(IDS_PROFILE_8021X_SUFFIX);
  for (const CString& name : names) {
    ProfileRowTexts row;
    if (!ReadProfileRow(name, row, suffix)) continue;
    const int index = m_ProfileList.InsertItem(m_ProfileList.GetItemCount(), row.Name());
    for (int column = 1; column < kColumnCount; ++column) m_ProfileList.SetItemText(index, column, row.Columns[column]);
  }
  if (m_ProfileList.GetItemCount() == 0) {
    EnableProfileButtons(FALSE);
    return;
  }
  EnableProfileButtons(TRUE);
  const int active = FindActiveRow();
  if (active < 0) {
    m_strCurProfile.Empty();
    return;
  }
  SetRowImage(active, PROFILE_IMAGE_NOT_CONNECTED);
  if (!SurveyHoldsNetwork()) SetTimer(PROFILE_PAGE_TIMER_ID, PROFILE_PAGE_TIMER_MS, NULL);
  SelectRow(active);
}

int CProfilePage::FindActiveRow() const {
  if (m_strCurProfile.IsEmpty()) return -1;
  for (int row = 0; row < m_ProfileList.GetItemCount(); ++row)
    if (m_ProfileList.GetItemText(row, 0).CompareNoCase(m_strCurProfile) == 0) return row;
  return -1;
}

void CProfilePage::SetRowImage(int row, int image) {
  const int count = m_ProfileList.GetItemCount();
  for (int i = 0; i < count; ++i)
    m_ProfileList.SetItem(i, 0, LVIF_IMAGE, NULL, i == row ? image : I_IMAGENONE, 0, 0, 0);
  if (count > 0) m_ProfileList.RedrawItems(0, count - 1);
}

int CProfilePage::SelectedRow() const { return m_ProfileList.GetNextItem(-1, LVNI_SELECTED); }

void CProfilePage::SelectRow(int row) {
  m_ProfileList.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

BOOL CProfilePage::SurveyHoldsNetwork() const {
  const CZePropSheet* sheet = dynamic_cast<const CZePropSheet*>(Sheet());
  if (sheet == NULL || sheet->m_SiteSurvPage.GetSafeHwnd() == NULL) return FALSE;
  return sheet->m_SiteSurvPage.m_bKeepSsid || sheet->m_SiteSurvPage.m_bKeepBssid;
}

void CProfilePage::OnTimer(UINT_PTR nIDEvent) {
  const int active = FindActiveRow();
  if (active >= 0)
    SetRowImage(active, IsConnectedToProfile(m_ProfileList.GetItemText(active, 1)) ? PROFILE_IMAGE_CONNECTED
                                                                                     : PROFILE_IMAGE_NOT_CONNECTED);
  CPropertyPage::OnTimer(nIDEvent);
}

void CProfilePage::OnDestroy() {
  KillTimer(PROFILE_PAGE_TIMER_ID);
  CPropertyPage::OnDestroy();
}

BOOL CProfilePage::RefreshActiveIcon() {
  if (m_hWnd == NULL) return TRUE;
  KillTimer(PROFILE_PAGE_TIMER_ID);
  const int active = FindActiveRow();
  if (active >= 0) SetRowImage(active, PROFILE_IMAGE_NOT_CONNECTED);
  return TRUE;
}

CString CProfilePage::MakeNewProfileName() const {
  const CString prefix = Loaded(IDS_PROFILE_NAME_PREFIX);
  long long greatest = 0;
  for (int row = 0; row < m_ProfileList.GetItemCount(); ++row) {
    CString name = m_ProfileList.GetItemText(row, 0);
    name.MakeUpper();
    if (name.Left(prefix.GetLength()) != prefix) continue;
    const long long number = NumberAfterPrefix(static_cast<LPCSTR>(name) + prefix.GetLength());
    if (number > greatest) greatest = number;
  }
  CString made;
  made.Format("%s%lld", static_cast<LPCSTR>(prefix), greatest + 1);
  return made;
}

int CProfilePage::ShowMessage(UINT nIDPrompt, UINT nType) {
  CPageModalLoop loop(this);
  return SheetMessageBox(this, nIDPrompt, nType);
}

void CProfilePage::SetRowTexts(int row, const CString* columns) {
  for (int column = 1; column < kColumnCount; ++column) m_ProfileList.SetItemText(row, column, columns[column]);
}

// ---- Add and Edit ----

BOOL CProfilePage::RunEditSheet(CProfileSheet& sheet) {
  m_pProfileSheet = &sheet;
  INT_PTR result = IDCANCEL;
  {
    CPageModalLoop loop(this);
    result = sheet.DoModal();
  }
  m_pProfileSheet = NULL;
  // Ended from outside (Exit, adapter loss, Zero Configuration): the page may be going.
  return result == IDOK && sheet.m_bSaved && !sheet.Ended() && Alive();
}

BOOL CProfilePage::SavedRowTexts(const CProfileSheet& sheet, CString* columns) {
  ProfileRowTexts row;
  if (!ReadProfileRow(sheet.m_strSavedName, row, Loaded(IDS_PROFILE_8021X_SUFFIX))) return FALSE;
  const int authenType = sheet.m_AuthSecuPage.m_nAuthenType;
  // The row reader adds the suffix only while the 802.1X library is ready; a row just saved has it always.
  if (!SupplicantReady && sheet.m_AuthSecuPage.m_bUse8021x &&
      (authenType == PROFILE_AUTH_OPEN || authenType == PROFILE_AUTH_SHARED))
    row.Columns[3] += Loaded(IDS_PROFILE_8021X_SUFFIX);
  for (int column = 0; column < kColumnCount; ++column) columns[column] = row.Columns[column];
  return TRUE;
}

void CProfilePage::OnAdd() { AddProfile("", PROFILE_ENCRYPTION_DISABLED, PROFILE_AUTH_OPEN, 1, 1); }

BOOL CProfilePage::AddProfile(LPCTSTR ssid, int encryption, int authenType, int networkType, int channel) {
  if (!Alive()) return FALSE;
  auto sheet = std::make_unique<CProfileSheet>(IDS_ADD_PROFILE, Sheet());
  sheet->InitProfile(MakeNewProfileName(), ssid, encryption, authenType, TRUE, networkType, channel);
  if (!RunEditSheet(*sheet)) return FALSE;
  CString columns[kColumnCount];
  if (!SavedRowTexts(*sheet, columns)) return TRUE;
  const int row = m_ProfileList.InsertItem(m_ProfileList.GetItemCount(), columns[0]);
  SetRowTexts(row, columns);
  SelectRow(m_ProfileList.GetItemCount() - 1);
  EnableProfileButtons(TRUE);
  return TRUE;
}

void CProfilePage::OnEdit() {
  const int row = SelectedRow();
  if (row < 0) {
    ShowMessage(IDS_NO_SELECTED_ITEM, MB_OK);
    return;
  }
  // The key by its stored name: a name with blanks at its ends is a key of its own.
  const CString name = m_ProfileList.GetItemText(row, 0);
  auto sheet = std::make_unique<CProfileSheet>(IDS_EDIT_PROFILE, Sheet());
  sheet->InitProfile(name, "", PROFILE_ENCRYPTION_DISABLED, PROFILE_AUTH_OPEN, FALSE, 1, 1);
  if (!RunEditSheet(*sheet)) return;
  CString columns[kColumnCount];
  if (!SavedRowTexts(*sheet, columns)) return;
  if (sheet->m_strSavedName.CompareNoCase(name) != 0) {
    const int added = m_ProfileList.InsertItem(m_ProfileList.GetItemCount(), columns[0]);
    SetRowTexts(added, columns);
    return;
  }
  SetRowTexts(row, columns);
  if (row == FindActiveRow()) ActivateProfile(row);
}

void CProfilePage::OnDblClkList(NMHDR*, LRESULT* pResult) {
  OnEdit();
  *pResult = 0;
}

void CProfilePage::EndProfileEdit() {
  if (m_pProfileSheet != NULL) m_pProfileSheet->EndEdit();
}

// ---- Delete ----

void CProfilePage::OnDelete() {
  const int row = SelectedRow();
  if (row < 0) {
    ShowMessage(IDS_NO_SELECTED_ITEM, MB_OK);
    return;
  }
  const CString name = m_ProfileList.GetItemText(row, 0);
  if (row == FindActiveRow()) {
    const int answer = ShowMessage(IDS_PROFILE_IN_USE, MB_OKCANCEL | MB_ICONQUESTION);
    // The main frame may have closed the sheet while the question was up.
    if (answer != IDOK || !Alive()) return;
    RestoreDefaultSettings();
  }
  m_ProfileList.DeleteItem(row);
  DeleteProfileKey(name);
  if (!Alive()) return;
  const int count = m_ProfileList.GetItemCount();
  if (count == 0) {
    EnableProfileButtons(FALSE);
    return;
  }
  SelectRow(row < count ? row : count - 1);
}

BOOL CProfilePage::DeleteProfileKey(const CString& name) {
  const CString path = StationKeyPath();
  HKEY station = NULL;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, &station) != ERROR_SUCCESS) {
    CString text;
    text.Format(kOpenFailedFormat, static_cast<LPCSTR>(path));
    CWnd* sheet = Sheet();
    CPageModalLoop loop(this);
    ::MessageBoxA(sheet != NULL ? sheet->GetSafeHwnd() : GetSafeHwnd(), text, AfxGetAppName(), MB_ICONHAND);
    return FALSE;
  }
  // A name that cannot be a key's names no profile key (and never the store itself).
  const BOOL deleted = IsStorableProfileName(name) && SHDeleteKeyA(station, name) == ERROR_SUCCESS;
  RegCloseKey(station);
  return deleted;
}

// ---- activation ----

void CProfilePage::OnActivate() {
  const int row = SelectedRow();
  if (row < 0) {
    ShowMessage(IDS_NO_SELECTED_ITEM, MB_OK);
    return;
  }
  m_strCurProfile = m_ProfileList.GetItemText(row, 0);
  ActivateProfile(row);
}

BOOL CProfilePage::ActivateProfile(int) {
  return ActivateStationProfile(
      m_strCurProfile,
      [this] {
        ReleaseSurveyHolds();  // both survey views' holds, so no watch sets its network back
        SetTimer(PROFILE_PAGE_TIMER_ID, PROFILE_PAGE_TIMER_MS, NULL);
      },
      [] { ApplyDriverKeySettings(FALSE); });
}

BOOL CProfilePage::RestoreDefaultSettings() {
  KillTimer(PROFILE_PAGE_TIMER_ID);
  m_strCurProfile.Empty();
  return RestoreDriverKeyDefaults();
}
