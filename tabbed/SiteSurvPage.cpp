// CSiteSurvPage: the list of networks, its copy of the scan list, the buttons and the watch.
#include "SiteSurvPage.h"

#include <cstring>

#include "AdapterDiscovery.h"
#include "ApplyRecord.h"
#include "ListRowSelection.h"
#include "MainFrame.h"
#include "MainFrameEngine.h"
#include "SiteSurveyRow.h"
#include "Supplicant.h"
#include "SurveyHolds.h"
#include "Wzc.h"
#include "ZePropSheet.h"
#include "resource.h"

namespace {

// A rescan every 30th tick while lost, the BSSID set again on the 5th, and the SSID kept from then on.
const ConnectionWatchCadence kPageWatchCadence = {30, 5, 5};

const DWORD kListExtendedStyle = LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_INFOTIP;

// A column: its title, the row text it shows, and its width in tenths of a tenth of the list's width.
struct PageColumn {
  UINT title;
  SiteSurveyColumn text;
  int width;
};
const PageColumn kColumns[SURVEY_PAGE_COLUMN_COUNT] = {
    {IDS_COLUMN_SSID, SURVEY_COLUMN_SSID, 23},
    {IDS_COLUMN_BSSID, SURVEY_COLUMN_BSSID, 22},
    {IDS_COLUMN_SIGNAL, SURVEY_COLUMN_SIGNAL, 8},
    {IDS_COLUMN_CHANNEL, SURVEY_COLUMN_CHANNEL, 7},
    {IDS_COLUMN_ENCRYPTION, SURVEY_COLUMN_ENCRYPTION, 11},
    {IDS_COLUMN_AUTHENTICATION, SURVEY_COLUMN_AUTHENTICATION, 13},
    {IDS_COLUMN_NETWORK_TYPE, SURVEY_COLUMN_NETWORK_TYPE, 16},
};

const int kConnectedImage = 0;

CString Loaded(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

}  // namespace

IMPLEMENT_DYNCREATE(CSiteSurvPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CSiteSurvPage, CPropertyPage)
  ON_WM_TIMER()
  ON_BN_CLICKED(IDC_SURVEYPAGE_RESCAN, OnRescan)
  ON_BN_CLICKED(IDC_SURVEYPAGE_CONNECT, OnConnect)
  ON_BN_CLICKED(IDC_SURVEYPAGE_ADD_PROFILE, OnAddProfile)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_SURVEYPAGE_LIST, OnItemChanged)
  ON_NOTIFY(NM_DBLCLK, IDC_SURVEYPAGE_LIST, OnDblClkList)
END_MESSAGE_MAP()

CSiteSurvPage::CSiteSurvPage()
    : CPropertyPage(IDD_SITE_SURVEY_PAGE, IDS_PAGE_SITE_SURVEY), m_Copy{},
      m_bRefillList(0), m_nMarkedRow(kMarkUnset), m_Watch(kPageWatchCadence),
      m_bKeepSsid(m_Watch.m_bKeepSsid), m_bKeepBssid(m_Watch.m_bKeepBssid) {
  RegisterSurveyWatch(&m_Watch);
}

CSiteSurvPage::~CSiteSurvPage() {
  UnregisterSurveyWatch(&m_Watch);
  // The SSID and BSSID commands still waiting point into this object; the queue must not send them later.
  if (MainFrameEngine != NULL) MainFrameEngine->RemoveCommandsWithData(this, sizeof(*this));
  FreeCopyBuffer();
}

void CSiteSurvPage::FreeCopyBuffer() { FreeBssidListCopy(&m_Copy); }

void CSiteSurvPage::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SURVEYPAGE_LIST, m_SurveyList);
}

BOOL CSiteSurvPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  SetUpColumns();
  SetUpImageLists();
  StartWatch();
  m_bRefillList = 1;
  UpdateButtons();
  SetTimer(SURVEY_PAGE_TIMER_ID, SURVEY_PAGE_TIMER_MS, NULL);
  SetDlgItemText(IDC_SURVEYPAGE_RESCAN, Loaded(IDS_RESCAN));
  SetDlgItemText(IDC_SURVEYPAGE_CONNECT, Loaded(IDS_CONNECT));
  SetDlgItemText(IDC_SURVEYPAGE_ADD_PROFILE, Loaded(IDS_ADD_TO_PROFILE));
  FreeCopyBuffer();
  return TRUE;
}

void CSiteSurvPage::SetUpColumns() {
  m_SurveyList.SetExtendedStyle(kListExtendedStyle);
  CRect list;
  m_SurveyList.GetWindowRect(&list);
  const int tenth = list.Width() / 10;
  for (int column = 0; column < SURVEY_PAGE_COLUMN_COUNT; ++column)
    m_SurveyList.InsertColumn(column, Loaded(kColumns[column].title), LVCFMT_LEFT, tenth * kColumns[column].width / 10);
}

void CSiteSurvPage::SetUpImageLists() {
  HICON connected = ::LoadIconA(::AfxGetResourceHandle(), MAKEINTRESOURCEA(IDI_SURVEY_CONNECTED));
  m_LargeImages.DeleteImageList();
  m_LargeImages.Create(32, 32, ILC_COLOR4 | ILC_MASK, 1, 1);
  m_LargeImages.Add(connected);
  m_SmallImages.DeleteImageList();
  m_SmallImages.Create(16, 16, ILC_COLOR4 | ILC_MASK, 1, 1);
  m_SmallImages.Add(connected);
  m_SurveyList.SetImageList(&m_LargeImages, LVSIL_NORMAL);
  m_SurveyList.SetImageList(&m_SmallImages, LVSIL_SMALL);
}

void CSiteSurvPage::StartWatch() {
  const CZePropSheet* sheet = dynamic_cast<const CZePropSheet*>(Sheet());
  if (sheet != NULL && sheet->m_ProfilePage.GetSafeHwnd() != NULL && !sheet->m_ProfilePage.m_strCurProfile.IsEmpty())
    return;
  KeepDriverKeySsid(m_Watch);
}

void CSiteSurvPage::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == SURVEY_PAGE_TIMER_ID) {
    WatchConnection();
    UpdateButtons();
  }
  CPropertyPage::OnTimer(nIDEvent);
}

// The rows follow the copy's entries in order; the list ends at the count or at the first entry that
// does not hold together, and the rows before it stay.
void CSiteSurvPage::FillList() {
  const CString chosenBssid = ChosenRowText(m_SurveyList, SURVEY_PAGE_COLUMN_BSSID);
  m_SurveyList.DeleteAllItems();
  m_nMarkedRow = kMarkUnset;
  if (!RefreshBssidListCopy(&m_Copy)) return;
  CBssidListWalker walker(m_Copy.bytes, m_Copy.size);
  for (int row = 0; const NDIS_WLAN_BSSID_EX* entry = walker.Next(); ++row) {
    const SiteSurveyRow texts = DescribeBssidEntry(*entry);
    m_SurveyList.InsertItem(row, texts.texts[kColumns[0].text], I_IMAGENONE);
    for (int column = 1; column < SURVEY_PAGE_COLUMN_COUNT; ++column)
      m_SurveyList.SetItemText(row, column, texts.texts[kColumns[column].text]);
  }
  SelectRowWithText(m_SurveyList, SURVEY_PAGE_COLUMN_BSSID, chosenBssid);
}

void CSiteSurvPage::WatchConnection() {
  if (m_bRefillList) {
    if (ScanPending) return;
    if (!BssidListCopyIsCurrent(m_Copy)) FillList();
    m_bRefillList = 0;
  }
  const ConnectionWatchTick tick =
      m_Watch.Tick(m_bRefillList, [this](const BYTE* bssid) { return RowOfBssid(bssid); });
  if (tick.link == WATCH_LINK_CONNECTED) {
    const CString ssid(reinterpret_cast<const char*>(tick.currentSsid.Ssid), static_cast<int>(tick.currentSsid.SsidLength));
    CString status;
    status.Format("%s <--> %s", static_cast<LPCSTR>(Loaded(IDS_CONNECTED)), static_cast<LPCSTR>(ssid));
    SetDlgItemText(IDC_SURVEYPAGE_STATUS, status);
  } else {
    // A media state that could not be read counts as no connection.
    SetStatus(RadioState == 0 ? IDS_RF_OFF : IDS_DISCONNECTED);
  }
  const int connectedRow = tick.link == WATCH_LINK_CONNECTED ? tick.connectedRow : -1;
  if (connectedRow != m_nMarkedRow) MarkConnectedRow(connectedRow);
}

void CSiteSurvPage::MarkConnectedRow(int connectedRow) {
  const int rows = m_SurveyList.GetItemCount();
  for (int row = 0; row < rows; ++row)
    m_SurveyList.SetItem(row, 0, LVIF_IMAGE, NULL, row == connectedRow ? kConnectedImage : I_IMAGENONE, 0, 0, 0);
  if (rows > 0) m_SurveyList.RedrawItems(0, rows - 1);
  m_nMarkedRow = connectedRow;
}

void CSiteSurvPage::SetStatus(UINT textId) { SetDlgItemText(IDC_SURVEYPAGE_STATUS, Loaded(textId)); }

void CSiteSurvPage::UpdateButtons() {
  if (PageGone()) return;
  const BOOL radioOn = RadioState != 0;
  GetDlgItem(IDC_SURVEYPAGE_RESCAN)->EnableWindow(radioOn && !m_bRefillList);
  // A row that needs 802.1X cannot be joined while the library is not ready.
  const BOOL joinable = WzcMode != WZC_MODE_MANAGED && !m_bRefillList && radioOn && m_SurveyList.GetItemCount() > 0 &&
                        (SupplicantReady || GetAuthClass() == AUTH_CLASS_NONE);
  GetDlgItem(IDC_SURVEYPAGE_CONNECT)->EnableWindow(joinable);
  GetDlgItem(IDC_SURVEYPAGE_ADD_PROFILE)->EnableWindow(joinable && UserIsAdmin);
}

void CSiteSurvPage::OnRescan() {
  GetDlgItem(IDC_SURVEYPAGE_RESCAN)->EnableWindow(FALSE);
  GetDlgItem(IDC_SURVEYPAGE_CONNECT)->EnableWindow(FALSE);
  GetDlgItem(IDC_SURVEYPAGE_ADD_PROFILE)->EnableWindow(FALSE);
  SetStatus(IDS_RESCANNING);
  RequestRescan();
  m_bRefillList = 1;
}

void CSiteSurvPage::OnItemChanged(NMHDR*, LRESULT* pResult) {
  UpdateButtons();
  *pResult = 0;
}

void CSiteSurvPage::OnDblClkList(NMHDR*, LRESULT* pResult) {
  OnConnect();
  *pResult = 0;
}

int CSiteSurvPage::SelectedRow() const { return m_SurveyList.GetNextItem(-1, LVNI_SELECTED); }

int CSiteSurvPage::GetAuthClass() const {
  const int row = SelectedRow();
  if (row < 0) return AUTH_CLASS_NONE;
  return AuthClassOfText(m_SurveyList.GetItemText(row, SURVEY_PAGE_COLUMN_AUTHENTICATION));
}

int CSiteSurvPage::RowOfBssid(const BYTE* bssid) const {
  for (int row = 0; row < m_SurveyList.GetItemCount(); ++row)
    if (BssidTextMatches(m_SurveyList.GetItemText(row, SURVEY_PAGE_COLUMN_BSSID), bssid)) return row;
  return -1;
}
