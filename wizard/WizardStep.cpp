#include "WizardStep.h"

#include "ProfileWizardDlg.h"
#include "SkinHelpers.h"
#include "resource.h"

namespace {

const char kAnimationErrorText[] = "Create Animation Error";
const char kAnimationErrorCaption[] = "TAVELIX";
const int kAnimationX = 25;
const int kAnimationY = 152;
const int kFootButtonWidth = 63;
const int kFootButtonHeight = 22;

}  // namespace

BEGIN_MESSAGE_MAP(CWizardStepDlg, CDialog)
  ON_WM_CREATE()
  ON_WM_ERASEBKGND()
  ON_BN_CLICKED(IDC_STEP_CANCEL, OnStepCancel)
END_MESSAGE_MAP()

CWizardStepDlg::CWizardStepDlg(UINT nIDTemplate, CProfileWizardDlg* pHost, BOOL bUsesBalloon)
    : CDialog(nIDTemplate, nullptr), m_pHost(pHost), m_nIDTemplate(nIDTemplate), m_bUsesBalloon(bUsesBalloon) {}

BOOL CWizardStepDlg::CreateStep(CWnd* pParent) { return Create(m_nIDTemplate, pParent); }

void CWizardStepDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_STEP_CANCEL, m_btnCancel);
  DDX_Control(pDX, IDC_STEP_BACK, m_btnBack);
  m_nThirdButtonId = GetDlgItem(IDC_STEP_FINISH) ? IDC_STEP_FINISH : IDC_STEP_NEXT;
  DDX_Control(pDX, static_cast<int>(m_nThirdButtonId), m_btnNext);
}

int CWizardStepDlg::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CDialog::OnCreate(lpCreateStruct) == -1) return -1;
  if (m_bUsesBalloon) m_Balloon.Create(this);
  return 0;
}

BOOL CWizardStepDlg::PreTranslateMessage(MSG* pMsg) {
  if (m_bUsesBalloon) m_Balloon.RelayEvent(pMsg);
  return CDialog::PreTranslateMessage(pMsg);
}

BOOL CWizardStepDlg::OnEraseBkgnd(CDC* pDC) {
  CRect rc;
  GetClientRect(&rc);
  pDC->FillSolidRect(&rc, RGB(0xFF, 0xFF, 0xFF));
  return TRUE;
}

void CWizardStepDlg::OnStepCancel() {
  ShowWindow(SW_HIDE);
  m_pHost->OnWizardCancel();
}

void CWizardStepDlg::PlaceStep() { SetWindowPos(nullptr, 0, 0, WIZARD_STEP_WIDTH, WIZARD_STEP_HEIGHT, SWP_NOZORDER); }

void CWizardStepDlg::PlaceFootButtons(int nThirdX, int nY, int nThirdBitmap) {
  const struct {
    CSkinButton& button;
    int x;
    int bitmap;
  } kButtons[] = {{m_btnCancel, 163, SKIN_BTN_CANCEL}, {m_btnBack, 243, SKIN_BTN_BACK}, {m_btnNext, nThirdX, nThirdBitmap}};
  for (const auto& b : kButtons) {
    b.button.MoveWindow(b.x, nY, kFootButtonWidth, kFootButtonHeight);
    b.button.SetBitmap(g_MultiResCtrl.GetBitmap(b.bitmap));
  }
}

void CWizardStepDlg::PlaceControl(UINT nID, int x, int y, int cx, int cy) {
  if (CWnd* pCtrl = GetDlgItem(static_cast<int>(nID))) pCtrl->MoveWindow(x, y, cx, cy);
}

void CWizardStepDlg::ShowControl(UINT nID, BOOL bShow) {
  if (CWnd* pCtrl = GetDlgItem(static_cast<int>(nID))) pCtrl->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

void CWizardStepDlg::EnableControl(UINT nID, BOOL bEnable) {
  if (CWnd* pCtrl = GetDlgItem(static_cast<int>(nID))) pCtrl->EnableWindow(bEnable);
}

void CWizardStepDlg::ShowBalloon(UINT nID, LPCSTR lpszText) {
  CWnd* pCtrl = GetDlgItem(static_cast<int>(nID));
  if (!pCtrl) return;
  CRect rc;
  pCtrl->GetWindowRect(&rc);
  m_Balloon.Show(lpszText, rc.left, rc.top, WIZARD_BALLOON_MS);
  pCtrl->SetFocus();
}

void CWizardStepDlg::CreateAnimation(CStepAnimation& anim, LPCSTR lpszStem, int cx, int cy, BOOL bVisible) {
  CString file;
  file.Format("\\AVI\\%s.avi", lpszStem);
  g_MultiResCtrl.GetResFilePath(file, anim.m_szPath, SKIN_PATH_SIZE);
  anim.m_hWnd = AviCreate(m_hWnd, anim.m_szPath);
  if (!anim.m_hWnd) {
    ::MessageBoxA(m_hWnd, kAnimationErrorText, kAnimationErrorCaption, MB_OK);
    return;
  }
  ::MoveWindow(anim.m_hWnd, kAnimationX, kAnimationY, cx, cy, TRUE);
  if (!bVisible) ::ShowWindow(anim.m_hWnd, SW_HIDE);
}

void CWizardStepDlg::PlayAnimation(CStepAnimation& anim, BOOL bShow) {
  if (!anim.m_hWnd) return;
  if (bShow) {
    ::ShowWindow(anim.m_hWnd, SW_SHOW);
    AviPlayLoop(anim.m_hWnd);
  } else {
    AviStop(anim.m_hWnd);
    ::ShowWindow(anim.m_hWnd, SW_HIDE);
  }
}

void CWizardStepDlg::StopAnimation(CStepAnimation& anim) {
  if (anim.m_hWnd) AviStop(anim.m_hWnd);
}

void CWizardStepDlg::DestroyAnimation(CStepAnimation& anim) {
  if (!anim.m_hWnd) return;
  AviClose(anim.m_hWnd);
  AviDestroy(anim.m_hWnd);
  anim.m_hWnd = nullptr;
}
