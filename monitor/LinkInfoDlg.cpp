#include "LinkInfoDlg.h"

#include "MultiResCtrl.h"
#include "ProfileDlg.h"
#include "SkinHelpers.h"
#include "resource.h"

CLinkInfoDlg GlobalLinkInfoDlg;

namespace {

const int kFrameX = 179;
const int kFrameY = 82;
const int kFrameWidth = 396;
const int kFrameHeight = 272;
const DWORD kShapeKeyBlack = 0;

const char kAnimationFile[] = "\\AVI\\Marvono_new.avi";
const char kAnimationErrorText[] = "Create Animation Error";
const char kAnimationErrorCaption[] = "TAVELIX";
const int kAnimationX = 17;
const int kAnimationY = 71;
const int kAnimationWidth = 300;
const int kAnimationHeight = 180;

}  // namespace

BEGIN_MESSAGE_MAP(CLinkInfoDlg, CDialog)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_ERASEBKGND()
  ON_WM_SHOWWINDOW()
  ON_CBN_SELCHANGE(IDC_LINKINFO_PROFILE, OnSelchangeProfile)
  ON_BN_CLICKED(IDC_LINKINFO_MORE, OnMore)
END_MESSAGE_MAP()

CLinkInfoDlg::CLinkInfoDlg(CWnd* pParent)
    : CDialog(IDD_LINK_INFO, pParent), m_hAnimation(nullptr) {}

CLinkInfoDlg::~CLinkInfoDlg() = default;

void CLinkInfoDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_LINKINFO_PROFILE_LABEL, m_ProfileLabel);
  DDX_Control(pDX, IDC_LINKINFO_PROFILE, m_ProfileCombo);
  DDX_Control(pDX, IDC_LINKINFO_MORE, m_MoreButton);
}

// ---- the window ----

int CLinkInfoDlg::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CDialog::OnCreate(lpCreateStruct) == -1) return -1;
  m_Background.AttachShaped(this, g_MultiResCtrl.GetBitmap(SKIN_LINKINFO_FRAME), kShapeKeyBlack);
  SetWindowPos(nullptr, kFrameX, kFrameY, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  return 0;
}

void CLinkInfoDlg::OnDestroy() {
  CDialog::OnDestroy();
  if (m_hAnimation != nullptr) {
    AviClose(m_hAnimation);
    AviDestroy(m_hAnimation);
    m_hAnimation = nullptr;
  }
  m_Background.Release();
}

BOOL CLinkInfoDlg::OnEraseBkgnd(CDC* pDC) {
  m_Background.Paint(this, pDC);
  return FALSE;
}

BOOL CLinkInfoDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  LayOutControls();
  m_MoreButton.SetBitmap(g_MultiResCtrl.GetBitmap(SKIN_BTN_MORE));
  CreateAnimation();
  return TRUE;
}

void CLinkInfoDlg::LayOutControls() {
  // The template's size is in dialog units; the frame's is the skin's, in pixels.
  SetWindowPos(nullptr, 0, 0, kFrameWidth, kFrameHeight, SWP_NOMOVE | SWP_NOZORDER);
  m_ProfileLabel.SetWindowPos(nullptr, 35, 35, 86, 18, SWP_NOZORDER);
  m_ProfileCombo.SetWindowPos(nullptr, 137, 30, 205, 21, SWP_NOZORDER);
  m_MoreButton.SetWindowPos(nullptr, 318, 225, 74, 27, SWP_NOZORDER);
}

// Without the movie the frame works on, with a word to say so.
void CLinkInfoDlg::CreateAnimation() {
  char path[SKIN_PATH_SIZE] = "";
  g_MultiResCtrl.GetResFilePath(kAnimationFile, path, SKIN_PATH_SIZE);
  m_hAnimation = AviCreate(m_hWnd, path);
  if (m_hAnimation == nullptr) {
    ::MessageBoxA(m_hWnd, kAnimationErrorText, kAnimationErrorCaption, MB_OK);
    return;
  }
  ::MoveWindow(m_hAnimation, kAnimationX, kAnimationY, kAnimationWidth, kAnimationHeight, TRUE);
}

void CLinkInfoDlg::OnShowWindow(BOOL bShow, UINT nStatus) {
  CDialog::OnShowWindow(bShow, nStatus);
  if (m_hAnimation == nullptr) return;
  if (bShow)
    AviPlayLoop(m_hAnimation);
  else
    AviStop(m_hAnimation);
}

// ---- commands ----

void CLinkInfoDlg::OnSelchangeProfile() {
  const int index = m_ProfileCombo.GetCurSel();
  if (index < 0 || index >= GlobalProfileDlg.m_ProfileList.GetItemCount()) return;
  GlobalProfileDlg.m_strCurProfile = GlobalProfileDlg.m_ProfileList.GetItemText(index, 0);
  GlobalProfileDlg.ConnectProfile();
}

void CLinkInfoDlg::OnMore() {
  if (m_SignalStatusDlg.GetSafeHwnd() == nullptr) m_SignalStatusDlg.Create(IDD_SIGNAL_STATUS, GetParent());
  m_SignalStatusDlg.ShowWindow(SW_SHOW);
}
