// The wizard host's window: a run from its start to its end, and the routes between the steps.
#include "ProfileWizardDlg.h"
#include "WizardState.h"
#include "resource.h"

namespace {

const char kAppCaption[] = "TAVELIX";

}  // namespace

BEGIN_MESSAGE_MAP(CProfileWizardDlg, CDialog)
  ON_WM_CREATE()
  ON_WM_PAINT()
  ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

BOOL CProfileWizardDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  return TRUE;
}

int CProfileWizardDlg::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CDialog::OnCreate(lpCreateStruct) == -1) return -1;
  SetWindowPos(nullptr, WIZARD_HOST_X, WIZARD_HOST_Y, WIZARD_STEP_WIDTH, WIZARD_STEP_HEIGHT, SWP_NOZORDER);
  m_Step3.CreateStep(this);
  m_Step4.CreateStep(this);
  return 0;
}

void CProfileWizardDlg::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  dc.FillSolidRect(&rc, RGB(0xFF, 0xFF, 0xFF));
}

// A run starts at step 1. A host going away takes step 1 down with it rather than up: a step shown in a
// hidden host would play its movie unseen for the rest of the program.
void CProfileWizardDlg::OnShowWindow(BOOL bShow, UINT nStatus) {
  CDialog::OnShowWindow(bShow, nStatus);
  if (bShow)
    ShowStep1();
  else if (m_Step1.GetSafeHwnd())
    m_Step1.ShowWindow(SW_HIDE);
}

void CProfileWizardDlg::StartWizard(LPCSTR lpszName, int nEncryption, int nAuthMode, BOOL bNew, int nNetworkType) {
  StationProfile& p = m_Profile;
  p.ProfileName = lpszName;
  m_bNewProfile = bNew;
  if (bNew) {
    p.NetworkType = nNetworkType;
    p.Encryption = nEncryption == PROFILE_ENCRYPTION_WEP || nEncryption == PROFILE_ENCRYPTION_AES ? 1 : 0;
    p.AuthenType = nAuthMode;
    if (nAuthMode == PROFILE_AUTH_WPA_NONE) p.SecurityIndex = 2;
    if (nAuthMode == PROFILE_AUTH_WPA) p.SecurityIndex = 3;
    if (nAuthMode == PROFILE_AUTH_WPA_PSK) p.SecurityIndex = 4;
    ResetProfile();
    m_strLoadedName.Empty();
  } else {
    LoadProfile();
    m_strLoadedName = lpszName;
  }
  CreateSteps();
}

void CProfileWizardDlg::CreateSteps() {
  CWizardStepDlg* const steps[] = {&m_Step1, &m_Step2, &m_EncryptStep, &m_Step5, &m_Step6, &m_Step7};
  for (CWizardStepDlg* step : steps)
    if (!step->GetSafeHwnd()) step->CreateStep(this);
  m_Step1.SetProfileName(m_Profile.ProfileName);
  m_Step2.LoadFromProfile();
  m_EncryptStep.LoadFromProfile();
  m_Step3.LoadSecurity();
  m_Step4.LoadCredentials();
  m_Step5.LoadFromProfile();
  m_Step6.LoadFromProfile();
}

void CProfileWizardDlg::ShowStep1() { m_Step1.ShowWindow(SW_SHOW); }
void CProfileWizardDlg::ShowStep2() { m_Step2.ShowWindow(SW_SHOW); }
void CProfileWizardDlg::ShowStep3() { m_Step3.ShowWindow(SW_SHOW); }
void CProfileWizardDlg::ShowStep4() { m_Step4.ShowWindow(SW_SHOW); }
void CProfileWizardDlg::ShowStep5() { m_Step5.ShowWindow(SW_SHOW); }
void CProfileWizardDlg::ShowStep6() { m_Step6.ShowWindow(SW_SHOW); }

void CProfileWizardDlg::ShowStep7() {
  RefreshSummary();
  m_Step7.ShowWindow(SW_SHOW);
}

void CProfileWizardDlg::RefreshSummary() { m_Step7.FillSummary(); }

void CProfileWizardDlg::ShowFrame(BOOL bShow) {
  if (m_pOwner) m_pOwner->ShowFrame(bShow);
}

void CProfileWizardDlg::OnWizardCancel() {
  EndDialog(IDCANCEL);
  if (m_pOwner) m_pOwner->EnableFrameTabs();
  ShowFrame(TRUE);
}

BOOL CProfileWizardDlg::ConfirmReplace() const {
  const CString& name = m_Profile.ProfileName;
  if (!m_bNewProfile && name.CompareNoCase(m_strLoadedName) == 0) return TRUE;
  if (!ProfileKeyExists(name)) return TRUE;
  CString prompt;
  prompt.Format(IDS_REPLACE_PROFILE, static_cast<LPCSTR>(name));
  return Ask(prompt) == IDYES;
}

void CProfileWizardDlg::ReportNotSaved() const {
  CString text;
  text.LoadString(IDS_PROFILE_NOT_SAVED);
  ::MessageBoxA(GetSafeHwnd(), text, kAppCaption, MB_OK | MB_ICONWARNING);
}

BOOL CProfileWizardDlg::OnWizardFinish() {
  // The site survey's Security path returns to the survey, whatever the save did.
  if (ProfileWizardMode == 1) {
    if (GetSafeHwnd()) EndDialog(IDOK);
    const BOOL saved = SaveProfile();
    if (!saved && !m_bSaveDeclined) ReportNotSaved();
    if (m_pOwner) m_pOwner->OnSettingsClosed();
    ShowFrame(FALSE);
    return saved;
  }
  if (!ConfirmReplace()) {
    ShowStep7();
    return FALSE;
  }
  if (!SaveProfile()) {
    ShowStep7();
    ReportNotSaved();
    return FALSE;
  }
  EndDialog(IDOK);
  if (m_pOwner) m_pOwner->OnSettingsClosed();
  ShowFrame(TRUE);
  return TRUE;
}
