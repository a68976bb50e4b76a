#include "SkinSiteSurveyDlg.h"

#include <cstring>

#include "ApplyRecord.h"
#include "ListRowSelection.h"
#include "MainFrameEngine.h"
#include "MultiResCtrl.h"
#include "SiteSurveyRow.h"
#include "SkinHelpers.h"
#include "SurveyHolds.h"
#include "WizardState.h"
#include "resource.h"

CSkinSiteSurveyDlg GlobalSiteSurveyDlg;

namespace {

const int kFrameX = 179;
const int kFrameY = 82;
const int kFrameWidth = 396;
const int kFrameHeight = 272;

// A rescan every 12th tick while lost, the BSSID set again every 2nd until the count reaches 5.
const ConnectionWatchCadence kSurveyWatchCadence = {12, 2, 5};

const ControlPlace kLayout[] = {
    {IDC_SURVEY_LIST, 8, 27, 189, 179},
    {IDC_SURVEY_TYPE_LABEL, 210, 45, 75, 18},
    {IDC_SURVEY_CHANNEL_LABEL, 210, 82, 75, 18},
    {IDC_SURVEY_ENCRYPTION_LABEL, 210, 119, 75, 18},
    {IDC_SURVEY_BSSID_LABEL, 210, 156, 75, 18},
    {IDC_SURVEY_TYPE, 294, 45, 90, 18},
    {IDC_SURVEY_CHANNEL, 294, 82, 90, 18},
    {IDC_SURVEY_ENCRYPTION, 294, 119, 90, 18},
    {IDC_SURVEY_BSSID, 246, 182, 130, 18},
};

const DWORD kListExtendedStyle = LVS_EX_FULLROWSELECT | LVS_EX_FLATSB | LVS_EX_INFOTIP;  // 0x520

// Column titles, and widths in tenths of the list's width (integer steps; the hidden ones 0).
struct ColumnLayout {
  UINT title;
  int tenths;
};
const ColumnLayout kColumns[SURVEY_COLUMN_COUNT] = {
    {IDS_COLUMN_SSID, 8},       {IDS_COLUMN_SIGNAL, 3},         {IDS_COLUMN_BSSID, 0},
    {IDS_COLUMN_CHANNEL, 0},    {IDS_COLUMN_ENCRYPTION, 0},     {IDS_COLUMN_AUTHENTICATION, 0},
    {IDS_COLUMN_NETWORK_TYPE, 0},
};

}  // namespace

BEGIN_MESSAGE_MAP(CSkinSiteSurveyDlg, CDialog)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_ERASEBKGND()
  ON_WM_TIMER()
  ON_BN_CLICKED(IDC_SURVEY_RESCAN, OnRescan)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_SURVEY_LIST, OnItemChanged)
  ON_NOTIFY(NM_DBLCLK, IDC_SURVEY_LIST, OnDblClkList)
  ON_BN_CLICKED(IDC_SURVEY_CONNECT, OnConnect)
END_MESSAGE_MAP()

CSkinSiteSurveyDlg::CSkinSiteSurveyDlg(CWnd* pParent)
    : CDialog(IDD_SKIN_SITE_SURVEY, pParent),
      m_Copy{},
      m_bRefresh(0),
      m_nIconRow(kIconsUnset),
      m_Watch(kSurveyWatchCadence),
      m_CurrentEntry{},
      m_nCurrentAuthClass(AUTH_CLASS_NONE) {
  RegisterSurveyWatch(&m_Watch);
}

CSkinSiteSurveyDlg::~CSkinSiteSurveyDlg() {
  UnregisterSurveyWatch(&m_Watch);
  FreeCopyBuffer();
}

void CSkinSiteSurveyDlg::FreeCopyBuffer() { FreeBssidListCopy(&m_Copy); }

void CSkinSiteSurveyDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SURVEY_LIST, m_SurveyList);
  DDX_Control(pDX, IDC_SURVEY_TYPE_LABEL, m_TypeLabel);
  DDX_Control(pDX, IDC_SURVEY_CHANNEL_LABEL, m_ChannelLabel);
  DDX_Control(pDX, IDC_SURVEY_ENCRYPTION_LABEL, m_EncryptionLabel);
  DDX_Control(pDX, IDC_SURVEY_BSSID_LABEL, m_BssidLabel);
  DDX_Control(pDX, IDC_SURVEY_TYPE, m_Type);
  DDX_Control(pDX, IDC_SURVEY_CHANNEL, m_Channel);
  DDX_Control(pDX, IDC_SURVEY_ENCRYPTION, m_Encryption);
  DDX_Control(pDX, IDC_SURVEY_BSSID, m_Bssid);
  DDX_Control(pDX, IDC_SURVEY_RESCAN, m_RescanButton);
  DDX_Control(pDX, IDC_SURVEY_CONNECT, m_ConnectButton);
}

int CSkinSiteSurveyDlg::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CDialog::OnCreate(lpCreateStruct) == -1) return -1;
  m_Background.Attach(g_MultiResCtrl.GetBitmap(SKIN_SITESURVEY_FRAME));
  return 0;
}

void CSkinSiteSurveyDlg::OnDestroy() {
  CDialog::OnDestroy();
  // The Security steps shown for a protected network go with the monitor window (the adapter was lost):
  // their path is over.
  ProfileWizardMode = 0;
  m_Background.Release();
  // The rows point into the copy, so it goes with them; a new window makes a new one.
  FreeCopyBuffer();
}

BOOL CSkinSiteSurveyDlg::OnEraseBkgnd(CDC* pDC) {
  m_Background.Paint(this, pDC);
  return FALSE;
}

BOOL CSkinSiteSurveyDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  LayOutControls();
  SetUpColumns();
  SetUpImageList();
  m_Type.SetTransparent(FALSE);
  m_Channel.SetTransparent(FALSE);
  m_Encryption.SetTransparent(FALSE);
  m_Bssid.SetTransparent(FALSE);
  m_RescanButton.SetBitmap(g_MultiResCtrl.GetBitmap(SKIN_BTN_REFRESH));
  m_ConnectButton.SetBitmap(g_MultiResCtrl.GetBitmap(SKIN_BTN_SURVEY_CONNECT));
  StartWatch();
  m_bRefresh = 1;
  EnableButtons();
  SetTimer(SURVEY_TIMER_ID, SURVEY_TIMER_MS, nullptr);
  CString text;
  text.LoadString(IDS_RESCAN);
  m_RescanButton.SetWindowText(text);
  text.LoadString(IDS_CONNECT);
  m_ConnectButton.SetWindowText(text);
  FreeCopyBuffer();
  return TRUE;
}

void CSkinSiteSurveyDlg::LayOutControls() {
  SetWindowPos(nullptr, kFrameX, kFrameY, kFrameWidth, kFrameHeight, SWP_NOZORDER);
  PlaceControls(this, kLayout);
  m_RescanButton.SetWindowPos(nullptr, 14, 225, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
  m_ConnectButton.SetWindowPos(nullptr, 98, 225, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
}

void CSkinSiteSurveyDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == SURVEY_TIMER_ID) {
    WatchConnection();
    EnableButtons();
  }
  CDialog::OnTimer(nIDEvent);
}

void CSkinSiteSurveyDlg::WatchConnection() {
  if (m_bRefresh) {
    if (ScanPending) return;
    if (!BssidListCopyIsCurrent(m_Copy)) FillList();
    m_bRefresh = 0;
  }
  const ConnectionWatchTick tick = m_Watch.Tick(m_bRefresh, [this](const BYTE* bssid) { return RowOfBssid(bssid); });
  if (tick.connectedRow != m_nIconRow) UpdateIcons(tick.connectedRow);
}

void CSkinSiteSurveyDlg::SetUpColumns() {
  m_SurveyList.SetExtendedStyle(kListExtendedStyle);
  CRect list;
  m_SurveyList.GetWindowRect(&list);
  const int tenth = list.Width() / 10;
  for (int column = 0; column < SURVEY_COLUMN_COUNT; ++column) {
    CString title;
    title.LoadString(kColumns[column].title);
    m_SurveyList.InsertColumn(column, title, LVCFMT_LEFT, tenth * kColumns[column].tenths);
  }
}

void CSkinSiteSurveyDlg::SetUpImageList() {
  m_ImageList.DeleteImageList();
  m_ImageList.Create(16, 16, ILC_COLOR8 | ILC_MASK, 1, 1);
  for (UINT id : SurveyRowIconIds) m_ImageList.Add(::LoadIconA(::AfxGetResourceHandle(), MAKEINTRESOURCEA(id)));
  m_SurveyList.SetImageList(&m_ImageList, LVSIL_SMALL);
}

// The rows follow the copy's entries in order; the list ends at the count or at the first entry that
// does not hold together, and the rows before it stay.
void CSkinSiteSurveyDlg::FillList() {
  const CString chosenBssid = ChosenRowText(m_SurveyList, SURVEY_COLUMN_BSSID);
  m_SurveyList.DeleteAllItems();
  m_nIconRow = kIconsUnset;
  RefreshBssidListCopy(&m_Copy);  // without memory for a copy, no rows
  CBssidListWalker walker(m_Copy.bytes, m_Copy.size);
  for (int row = 0; const NDIS_WLAN_BSSID_EX* entry = walker.Next(); ++row) {
    const SiteSurveyRow texts = DescribeBssidEntry(*entry);
    const BOOL adHoc = entry->InfrastructureMode == Ndis802_11IBSS;
    m_SurveyList.InsertItem(row, texts.texts[SURVEY_COLUMN_SSID], SurveyRowIcon(adHoc, entry->Privacy == 0, FALSE));
    for (int column = SURVEY_COLUMN_SIGNAL; column < SURVEY_COLUMN_COUNT; ++column)
      m_SurveyList.SetItemText(row, column, texts.texts[column]);
  }
  SelectRowWithText(m_SurveyList, SURVEY_COLUMN_BSSID, chosenBssid);
  if (m_SurveyList.GetItemCount() == 0) ShowDetails(-1);  // no row left to tell
}

void CSkinSiteSurveyDlg::UpdateIcons(int connectedRow) {
  const int rows = m_SurveyList.GetItemCount();
  for (int row = 0; row < rows; ++row) {
    const int icon = SurveyRowIconForTexts(m_SurveyList.GetItemText(row, SURVEY_COLUMN_NETWORK_TYPE),
                                           m_SurveyList.GetItemText(row, SURVEY_COLUMN_ENCRYPTION), row == connectedRow);
    m_SurveyList.SetItem(row, 0, LVIF_IMAGE, nullptr, icon, 0, 0, 0);
  }
  if (rows > 0) m_SurveyList.RedrawItems(0, rows - 1);
  m_nIconRow = connectedRow;
}

void CSkinSiteSurveyDlg::EnableButtons() {
  m_RescanButton.EnableWindow(TRUE);
  m_ConnectButton.EnableWindow(TRUE);
}

void CSkinSiteSurveyDlg::OnRescan() {
  RequestRescan();
  m_bRefresh = 1;
}

void CSkinSiteSurveyDlg::OnItemChanged(NMHDR*, LRESULT* pResult) {
  ShowDetails(m_SurveyList.GetNextItem(-1, LVNI_FOCUSED));
  EnableButtons();
  *pResult = 0;
}

// The row's network type, channel, encryption and BSSID beside the list; empty fields for no row.
void CSkinSiteSurveyDlg::ShowDetails(int row) {
  const auto text = [&](int column) { return row < 0 ? CString() : m_SurveyList.GetItemText(row, column); };
  m_Type.SetWindowText(text(SURVEY_COLUMN_NETWORK_TYPE));
  m_Channel.SetWindowText(text(SURVEY_COLUMN_CHANNEL));
  m_Encryption.SetWindowText(text(SURVEY_COLUMN_ENCRYPTION));
  m_Bssid.SetWindowText(text(SURVEY_COLUMN_BSSID));
}
