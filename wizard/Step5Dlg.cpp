#include "Step5Dlg.h"

#include "ProfileWizardDlg.h"
#include "WizardLists.h"
#include "resource.h"

BEGIN_MESSAGE_MAP(CStep5Dlg, CWizardStepDlg)
  ON_BN_CLICKED(IDC_STEP_NEXT, OnNext)
  ON_BN_CLICKED(IDC_STEP_BACK, OnBack)
  ON_CBN_SELCHANGE(IDC_IP_SETTING, OnSelchangeIpSetting)
  ON_WM_SHOWWINDOW()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CStep5Dlg::CStep5Dlg(CProfileWizardDlg* pHost) : CWizardStepDlg(IDD_STEP5_IP_SETTING, pHost, FALSE) {}

void CStep5Dlg::DoDataExchange(CDataExchange* pDX) {
  CWizardStepDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_STEP_LABEL1, m_Label);
  DDX_Control(pDX, IDC_IP_SETTING, m_IpSetting);
}

BOOL CStep5Dlg::OnInitDialog() {
  CWizardStepDlg::OnInitDialog();
  PlaceStep();
  PlaceControl(IDC_STEP_LABEL1, 54, 26, 77, 19);
  PlaceControl(IDC_IP_SETTING, 140, 24, 177, 24);
  MakeIconList(m_Images, {IDI_IP_SETTING_OFF, IDI_IP_SETTING_ON});
  m_IpSetting.SetImageList(&m_Images);
  AddComboItem(m_IpSetting, IDS_DISABLE, 0);
  AddComboItem(m_IpSetting, IDS_ENABLE, 1);
  m_IpSetting.SetCurSel(0);
  PlaceFootButtons();
  CreateAnimation(m_NoSetIpAnimation, "Step5_NoSetIP", 326, 67, TRUE);
  CreateAnimation(m_SetIpAnimation, "Step5_SetIP", 326, 67, FALSE);
  return TRUE;
}

void CStep5Dlg::LoadFromProfile() { m_IpSetting.SetCurSel(m_pHost->m_Profile.IPSetting != 0 ? 1 : 0); }

void CStep5Dlg::StoreToProfile() {
  StationProfile& p = m_pHost->m_Profile;
  p.IPSetting = m_IpSetting.GetCurSel() == 1 ? 1 : 0;
  if (p.IPSetting) return;
  p.DHCPStatus = 1;
  p.IPAddress.Empty();
  p.SubMask.Empty();
  p.DefaultGateway.Empty();
  p.DNS1.Empty();
  p.DNS2.Empty();
}

void CStep5Dlg::OnNext() {
  ShowWindow(SW_HIDE);
  StoreToProfile();
  if (m_pHost->m_Profile.IPSetting)
    m_pHost->ShowStep6();
  else
    m_pHost->ShowStep7();
}

void CStep5Dlg::OnBack() {
  ShowWindow(SW_HIDE);
  m_pHost->ShowStep3();
}

void CStep5Dlg::OnSelchangeIpSetting() {
  const BOOL enable = m_IpSetting.GetCurSel() == 1;
  PlayAnimation(enable ? m_NoSetIpAnimation : m_SetIpAnimation, FALSE);
  PlayAnimation(enable ? m_SetIpAnimation : m_NoSetIpAnimation, TRUE);
}

void CStep5Dlg::OnShowWindow(BOOL bShow, UINT nStatus) {
  CWizardStepDlg::OnShowWindow(bShow, nStatus);
  if (bShow) {
    OnSelchangeIpSetting();
    m_IpSetting.SetFocus();
  } else {
    StopAnimation(m_NoSetIpAnimation);
    StopAnimation(m_SetIpAnimation);
  }
}

void CStep5Dlg::OnDestroy() {
  DestroyAnimation(m_NoSetIpAnimation);
  DestroyAnimation(m_SetIpAnimation);
  CWizardStepDlg::OnDestroy();
}
