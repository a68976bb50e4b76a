#include "Step2Dlg.h"

#include "ChannelValidation.h"
#include "MainFrameEngine.h"
#include "ProfileWizardDlg.h"
#include "WizardLists.h"
#include "resource.h"

namespace {

const char kEmptySsid[] = "Please enter SSID.";
const int kRateCount = PROFILE_TRANS_RATE_MAX + 1;

}  // namespace

BEGIN_MESSAGE_MAP(CStep2Dlg, CWizardStepDlg)
  ON_BN_CLICKED(IDC_STEP_NEXT, OnNext)
  ON_BN_CLICKED(IDC_STEP_BACK, OnBack)
  ON_CBN_SELCHANGE(IDC_NETWORK_TYPE, OnSelchangeNetworkType)
  ON_WM_SHOWWINDOW()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CStep2Dlg::CStep2Dlg(CProfileWizardDlg* pHost) : CWizardStepDlg(IDD_STEP2_NETWORK, pHost, TRUE) {}

void CStep2Dlg::DoDataExchange(CDataExchange* pDX) {
  CWizardStepDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_STEP_LABEL1, m_Labels[0]);
  DDX_Control(pDX, IDC_STEP_LABEL2, m_Labels[1]);
  DDX_Control(pDX, IDC_STEP_LABEL4, m_Labels[2]);
  DDX_Control(pDX, IDC_STEP_LABEL3, m_Labels[3]);
  DDX_Control(pDX, IDC_SSID, m_Ssid);
  DDX_Control(pDX, IDC_NETWORK_TYPE, m_NetworkType);
  DDX_Control(pDX, IDC_TRANSFER_RATE, m_TransRate);
  DDX_Control(pDX, IDC_CHANNEL, m_Channel);
}

BOOL CStep2Dlg::OnInitDialog() {
  CWizardStepDlg::OnInitDialog();
  PlaceStep();
  PlaceControl(IDC_STEP_LABEL1, 37, 25, 95, 19);
  PlaceControl(IDC_STEP_LABEL2, 37, 55, 95, 19);
  PlaceControl(IDC_STEP_LABEL4, 37, 85, 95, 19);
  PlaceControl(IDC_STEP_LABEL3, 37, 115, 95, 19);
  PlaceControl(IDC_SSID, 138, 23, 180, 24);
  PlaceControl(IDC_NETWORK_TYPE, 138, 53, 180, 24);
  PlaceControl(IDC_TRANSFER_RATE, 138, 83, 180, 24);
  PlaceControl(IDC_CHANNEL, 138, 113, 180, 24);
  m_Ssid.LimitText(SSID_MAX_BYTES);
  MakeIconList(m_NetworkTypeImages, {IDI_STATION, IDI_AP});
  MakeIconList(m_RateImages, {IDI_LIST_BULLET});
  MakeIconList(m_ChannelImages, {IDI_LIST_BULLET});
  FillLists();
  PlaceFootButtons();
  CreateAnimation(m_InfraAnimation, "Step2_Infra", 326, 67, TRUE);
  CreateAnimation(m_AdhocAnimation, "Step2_Adhoc", 326, 67, FALSE);
  return TRUE;
}

void CStep2Dlg::FillLists() {
  m_NetworkType.SetImageList(&m_NetworkTypeImages);
  AddComboItem(m_NetworkType, IDS_PEER_TO_PEER, 0);
  AddComboItem(m_NetworkType, IDS_ACCESS_POINT, 1);
  m_NetworkType.SetCurSel(1);

  m_TransRate.SetImageList(&m_RateImages);
  AddComboItem(m_TransRate, IDS_AUTO, 0);
  for (int i = 1; i < kRateCount; ++i) AddComboItem(m_TransRate, static_cast<UINT>(IDS_RATE_1M + i - 1), 0);
  m_TransRate.SetCurSel(0);

  m_Channel.SetImageList(&m_ChannelImages);
  m_nChannels = BuildChannelList();
  for (int i = 0; i < m_nChannels; ++i) {
    CString text;
    text.Format("%d", m_Channels[i]);
    AddComboItem(m_Channel, text, 0);
  }
  m_Channel.SetCurSel(0);
}

int CStep2Dlg::BuildChannelList() { return BuildAllowedChannels(RegionCode, PhyMode, m_Channels); }

void CStep2Dlg::LoadFromProfile() {
  const StationProfile& p = m_pHost->m_Profile;
  m_Ssid.SetWindowText(p.SSID);
  m_NetworkType.SetCurSel(p.NetworkType);
  OnSelchangeNetworkType();
  m_TransRate.SetCurSel(p.TransRate);
  for (int i = 0; i < m_nChannels; ++i) {
    CString text;
    text.Format("%d", m_Channels[i]);
    if (text == p.Channel) {
      m_Channel.SetCurSel(i);
      break;
    }
  }
}

void CStep2Dlg::StoreToProfile() {
  StationProfile& p = m_pHost->m_Profile;
  m_Ssid.GetWindowText(p.SSID);
  p.NetworkType = m_NetworkType.GetCurSel();
  p.TransRate = m_TransRate.GetCurSel();
  const int channel = m_Channel.GetCurSel();
  if (channel >= 0 && channel < m_nChannels) p.Channel.Format("%d", m_Channels[channel]);
}

BOOL CStep2Dlg::Validate() {
  if (m_Ssid.GetWindowTextLength() == 0) {
    ShowBalloon(IDC_SSID, kEmptySsid);
    return FALSE;
  }
  return TRUE;
}

void CStep2Dlg::OnNext() {
  if (!Validate()) return;
  StoreToProfile();
  ShowWindow(SW_HIDE);
  m_pHost->ShowStep3();
}

void CStep2Dlg::OnBack() {
  ShowWindow(SW_HIDE);
  m_pHost->ShowStep1();
}

void CStep2Dlg::OnSelchangeNetworkType() {
  const BOOL adhoc = m_NetworkType.GetCurSel() == 0;
  PlayAnimation(adhoc ? m_InfraAnimation : m_AdhocAnimation, FALSE);
  // A step loaded while hidden plays nothing; its show starts the movie of the type then chosen.
  if (IsWindowVisible()) PlayAnimation(adhoc ? m_AdhocAnimation : m_InfraAnimation, TRUE);
  ShowControl(IDC_STEP_LABEL3, adhoc);
  ShowControl(IDC_CHANNEL, adhoc);
}

void CStep2Dlg::OnShowWindow(BOOL bShow, UINT nStatus) {
  CWizardStepDlg::OnShowWindow(bShow, nStatus);
  if (bShow) {
    m_Ssid.SetFocus();
    PlayAnimation(m_NetworkType.GetCurSel() == 0 ? m_AdhocAnimation : m_InfraAnimation, TRUE);
  } else {
    StopAnimation(m_InfraAnimation);
    StopAnimation(m_AdhocAnimation);
  }
}

void CStep2Dlg::OnDestroy() {
  DestroyAnimation(m_InfraAnimation);
  DestroyAnimation(m_AdhocAnimation);
  CWizardStepDlg::OnDestroy();
}
