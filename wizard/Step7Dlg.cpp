#include "Step7Dlg.h"

#include "ProfileWizardDlg.h"
#include "resource.h"

namespace {

enum { ROW_NAME, ROW_SSID, ROW_NETWORK_TYPE, ROW_CHANNEL, ROW_SECURITY, ROW_IP_SETTING, ROW_IP_ADDRESS, ROW_SUBNET,
       ROW_GATEWAY, ROW_DNS };

const int kLabelY[STEP7_ROWS] = {36, 53, 69, 86, 103, 120, 137, 154, 171, 188};
const int kValueY[STEP7_ROWS] = {36, 53, 68, 84, 101, 118, 137, 154, 171, 188};

CSize BitmapSize(HBITMAP hBitmap) {
  BITMAP bm{};
  if (!hBitmap || !::GetObjectA(hBitmap, sizeof bm, &bm)) return CSize(0, 0);
  return CSize(bm.bmWidth, bm.bmHeight);
}

CString LoadText(UINT nID) {
  CString text;
  text.LoadString(nID);
  return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CStep7Dlg, CWizardStepDlg)
  ON_WM_CREATE()
  ON_WM_ERASEBKGND()
  ON_WM_DESTROY()
  ON_BN_CLICKED(IDC_STEP_BACK, OnBack)
  ON_BN_CLICKED(IDC_STEP_FINISH, OnFinish)
END_MESSAGE_MAP()

CStep7Dlg::CStep7Dlg(CProfileWizardDlg* pHost) : CWizardStepDlg(IDD_STEP7_SUMMARY, pHost, FALSE) {}

void CStep7Dlg::DoDataExchange(CDataExchange* pDX) {
  CWizardStepDlg::DoDataExchange(pDX);
  for (int i = 0; i < STEP7_ROWS; ++i) {
    DDX_Control(pDX, IDC_STEP_LABEL1 + i, m_Labels[i]);
    DDX_Control(pDX, IDC_SUMMARY_NAME + i, m_Values[i]);
  }
}

int CStep7Dlg::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWizardStepDlg::OnCreate(lpCreateStruct) == -1) return -1;
  m_BackgroundSize = BitmapSize(g_MultiResCtrl.GetBitmap(SKIN_MONITOR_MAIN_FRAME));
  m_dcPreview.CreateCompatibleDC(nullptr);
  if (HBITMAP hPreview = g_MultiResCtrl.GetBitmap(SKIN_PREVIEW_FRAME))
    m_hOldBitmap = ::SelectObject(m_dcPreview.GetSafeHdc(), hPreview);
  SetWindowPos(nullptr, 0, 0, 395, 267, SWP_NOMOVE | SWP_NOZORDER);
  return 0;
}

BOOL CStep7Dlg::OnInitDialog() {
  CWizardStepDlg::OnInitDialog();
  for (int i = 0; i < STEP7_ROWS; ++i) {
    PlaceControl(IDC_STEP_LABEL1 + static_cast<UINT>(i), 23, kLabelY[i], 89, 15);
    PlaceControl(IDC_SUMMARY_NAME + static_cast<UINT>(i), 119, kValueY[i], 252, 15);
  }
  PlaceFootButtons(324, 236, SKIN_BTN_FINISH);
  PlaceStep();
  return TRUE;
}

// The preview frame, as far as it reaches, is the background; a skin without it leaves the page white.
BOOL CStep7Dlg::OnEraseBkgnd(CDC* pDC) {
  if (!m_hOldBitmap) return CWizardStepDlg::OnEraseBkgnd(pDC);
  pDC->BitBlt(0, 0, m_BackgroundSize.cx, m_BackgroundSize.cy, &m_dcPreview, 0, 0, SRCCOPY);
  return TRUE;
}

void CStep7Dlg::OnDestroy() {
  if (m_hOldBitmap) ::SelectObject(m_dcPreview.GetSafeHdc(), m_hOldBitmap);
  m_hOldBitmap = nullptr;
  m_dcPreview.DeleteDC();
  CWizardStepDlg::OnDestroy();
}

void CStep7Dlg::SetValue(int nRow, LPCSTR lpszText) { m_Values[nRow].SetWindowText(lpszText); }

void CStep7Dlg::FillSummary() {
  const StationProfile& p = m_pHost->m_Profile;
  SetValue(ROW_NAME, p.ProfileName);
  SetValue(ROW_SSID, p.SSID);
  SetValue(ROW_NETWORK_TYPE, LoadText(p.NetworkType == 0 ? IDS_PEER_TO_PEER : IDS_ACCESS_POINT));
  SetValue(ROW_CHANNEL, p.NetworkType == 1 ? CString("Auto") : p.Channel);
  if (p.KeyLength == "64 bits" || p.KeyLength == "128 bits") {
    m_Labels[ROW_SECURITY].SetWindowText("WEP");
    SetValue(ROW_SECURITY, p.KeyLength);
  } else if (p.KeyLength == "WPA") {
    m_Labels[ROW_SECURITY].SetWindowText("WPA");
    SetValue(ROW_SECURITY, LoadText(p.Encryption == 0 ? IDS_ENCRYPTION_TKIP : IDS_ENCRYPTION_AES));
  } else {
    SetValue(ROW_SECURITY, p.KeyLength);
  }
  SetValue(ROW_IP_SETTING, p.IPSetting == 1 ? "On" : "Off");
  SetValue(ROW_IP_ADDRESS, p.IPAddress);
  SetValue(ROW_SUBNET, p.SubMask);
  SetValue(ROW_GATEWAY, p.DefaultGateway);
  SetValue(ROW_DNS, p.DNS1);
}

void CStep7Dlg::OnBack() {
  ShowWindow(SW_HIDE);
  if (m_pHost->m_Profile.IPSetting == 1)
    m_pHost->ShowStep6();
  else
    m_pHost->ShowStep5();
}

void CStep7Dlg::OnFinish() {
  ShowWindow(SW_HIDE);
  m_pHost->OnWizardFinish();
}
