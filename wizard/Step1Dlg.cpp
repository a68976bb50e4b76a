#include "Step1Dlg.h"

#include "ProfileWizardDlg.h"
#include "resource.h"

namespace {

const char kEmptyName[] = "Please enter a profile name";
const char kBackslashInName[] = "A profile name cannot contain a backslash.";

}  // namespace

BEGIN_MESSAGE_MAP(CStep1Dlg, CWizardStepDlg)
  ON_BN_CLICKED(IDC_STEP_NEXT, OnNext)
  ON_WM_SHOWWINDOW()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CStep1Dlg::CStep1Dlg(CProfileWizardDlg* pHost) : CWizardStepDlg(IDD_STEP1_NAME, pHost, TRUE) {}

void CStep1Dlg::DoDataExchange(CDataExchange* pDX) {
  CWizardStepDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_STEP_LABEL1, m_Label);
  DDX_Control(pDX, IDC_PROFILE_NAME, m_Name);
}

BOOL CStep1Dlg::OnInitDialog() {
  CWizardStepDlg::OnInitDialog();
  PlaceStep();
  PlaceControl(IDC_STEP_LABEL1, 33, 24, 89, 19);
  PlaceControl(IDC_PROFILE_NAME, 138, 23, 180, 23);
  m_Name.LimitText(PROFILE_NAME_MAX);
  PlaceFootButtons();
  CreateAnimation(m_Animation, "Step1_Name", 327, 71, TRUE);
  m_Name.SetWindowText(m_pHost->m_Profile.ProfileName);
  return TRUE;
}

void CStep1Dlg::SetProfileName(LPCSTR lpszName) { m_Name.SetWindowText(lpszName); }

BOOL CStep1Dlg::Validate() {
  CString name;
  m_Name.GetWindowText(name);
  if (name.IsEmpty()) {
    ShowBalloon(IDC_PROFILE_NAME, kEmptyName);
    return FALSE;
  }
  if (name.Find('\\') >= 0) {
    ShowBalloon(IDC_PROFILE_NAME, kBackslashInName);
    return FALSE;
  }
  return TRUE;
}

void CStep1Dlg::OnNext() {
  if (!Validate()) return;
  m_Name.GetWindowText(m_pHost->m_Profile.ProfileName);
  ShowWindow(SW_HIDE);
  m_pHost->ShowStep2();
}

void CStep1Dlg::OnShowWindow(BOOL bShow, UINT nStatus) {
  CWizardStepDlg::OnShowWindow(bShow, nStatus);
  if (bShow) {
    m_Name.SetFocus();
    PlayAnimation(m_Animation, TRUE);
  } else {
    StopAnimation(m_Animation);
  }
}

void CStep1Dlg::OnDestroy() {
  DestroyAnimation(m_Animation);
  CWizardStepDlg::OnDestroy();
}
