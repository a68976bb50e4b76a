#include "SkinSiteSurveyDlg.h"

#include <cstring>

#include "ApplyRecord.h"
#include "MainFrameEngine.h"
#include "MultiResCtrl.h"
#include "resource.h"

CSkinSiteSurveyDlg GlobalSiteSurveyDlg;

namespace {

const int kFrameX = 179;
const int kFrameY = 82;
const int kFrameWidth = 396;
const int kFrameHeight = 272;

struct ControlLayout {
  int id;
  int x, y, cx, cy;
};
const ControlLayout kLayout[] = {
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

}  // namespace

BEGIN_MESSAGE_MAP(CSkinSiteSurveyDlg, CDialog)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_ERASEBKGND()
  ON_WM_TIMER()
  ON_BN_CLICKED(IDC_SURVEY_RESCAN, OnRescan)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_SURVEY_LIST, OnItemChanged)
END_MESSAGE_MAP()

CSkinSiteSurveyDlg::CSkinSiteSurveyDlg(CWnd* pParent)
    : CDialog(IDD_SKIN_SITE_SURVEY, pParent),
      m_hCopyBuffer(nullptr),
      m_pCopyBuffer(nullptr),
      m_bRefresh(0),
      m_DesiredSsid{},
      m_DesiredBssid{},
      m_bKeepSsid(0),
      m_bKeepBssid(0),
      m_bTypedSsid(0),
      m_nTickCount(0),
      m_pCurrentEntry(nullptr) {}

CSkinSiteSurveyDlg::~CSkinSiteSurveyDlg() { FreeCopyBuffer(); }

void CSkinSiteSurveyDlg::FreeCopyBuffer() {
  if (m_hCopyBuffer != nullptr) {
    ::GlobalUnlock(m_hCopyBuffer);
    ::GlobalFree(m_hCopyBuffer);
  }
  m_hCopyBuffer = nullptr;
  m_pCopyBuffer = nullptr;
  m_pCurrentEntry = nullptr;
}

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
  m_Type.SetTransparent(FALSE);
  m_Channel.SetTransparent(FALSE);
  m_Encryption.SetTransparent(FALSE);
  m_Bssid.SetTransparent(FALSE);
  m_RescanButton.SetBitmap(g_MultiResCtrl.GetBitmap(SKIN_BTN_REFRESH));
  m_ConnectButton.SetBitmap(g_MultiResCtrl.GetBitmap(SKIN_BTN_SURVEY_CONNECT));
  m_bRefresh = 1;
  EnableButtons();
  SetTimer(SURVEY_TIMER_ID, SURVEY_TIMER_MS, nullptr);
  CString text;
  text.LoadString(IDS_RESCAN);
  m_RescanButton.SetWindowText(text);
  text.LoadString(IDS_CONNECT);
  m_ConnectButton.SetWindowText(text);
  FreeCopyBuffer();
  m_hCopyBuffer = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, BSSID_LIST_BUFFER_SIZE);
  m_pCopyBuffer = m_hCopyBuffer ? static_cast<BYTE*>(::GlobalLock(m_hCopyBuffer)) : nullptr;
  return TRUE;
}

void CSkinSiteSurveyDlg::LayOutControls() {
  SetWindowPos(nullptr, kFrameX, kFrameY, kFrameWidth, kFrameHeight, SWP_NOZORDER);
  for (const ControlLayout& layout : kLayout)
    if (CWnd* control = GetDlgItem(layout.id))
      control->SetWindowPos(nullptr, layout.x, layout.y, layout.cx, layout.cy, SWP_NOZORDER);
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
    FillList();
    m_bRefresh = 0;
  }
  UpdateIcons(-1);
}

void CSkinSiteSurveyDlg::FillList() {}

void CSkinSiteSurveyDlg::UpdateIcons(int) {}

void CSkinSiteSurveyDlg::EnableButtons() {
  m_RescanButton.EnableWindow(TRUE);
  m_ConnectButton.EnableWindow(TRUE);
}

void CSkinSiteSurveyDlg::OnRescan() {
  RequestRescan();
  m_bRefresh = 1;
}

void CSkinSiteSurveyDlg::OnItemChanged(NMHDR*, LRESULT* pResult) { *pResult = 0; }
