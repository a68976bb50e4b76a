#include "Step6Dlg.h"

#include "ProfileWizardDlg.h"
#include "WizardLists.h"
#include "resource.h"

namespace {

const char kInvalidAddress[] = "Invalid IP Address!\nPlease try again.";
const char kInvalidMask[] = "Invalid Subnet Mask!\nPlease try again.";
const char kNoAddress[] = "0.0.0.0";

const UINT kAddressIds[STEP6_ADDRESS_COUNT] = {IDC_IP_ADDRESS, IDC_SUB_MASK, IDC_DEFAULT_GATEWAY, IDC_DNS1, IDC_DNS2};
const UINT kLabelIds[STEP6_ADDRESS_COUNT + 1] = {IDC_STEP_LABEL1, IDC_STEP_LABEL2, IDC_STEP_LABEL3,
                                                 IDC_STEP_LABEL4, IDC_STEP_LABEL5, IDC_STEP_LABEL6};
const int kLabelY[STEP6_ADDRESS_COUNT + 1] = {8, 32, 54, 79, 101, 126};
const int kControlY[STEP6_ADDRESS_COUNT + 1] = {6, 30, 53, 75, 98, 120};

enum { ADDRESS_IP, ADDRESS_MASK, ADDRESS_GATEWAY, ADDRESS_DNS1, ADDRESS_DNS2 };

}  // namespace

StaticAddressFault CheckStaticAddress(DWORD dwAddress, DWORD dwMask) {
  if (FIRST_IPADDRESS(dwAddress) == 0 || FOURTH_IPADDRESS(dwAddress) == 0) return STATIC_ADDRESS_BAD_HOST;
  // A mask with holes in it cannot be set on an interface at all.
  const DWORD hostBits = ~dwMask;
  if (FIRST_IPADDRESS(dwMask) == 0 || (hostBits & (hostBits + 1)) != 0) return STATIC_ADDRESS_BAD_MASK;
  return STATIC_ADDRESS_OK;
}

BEGIN_MESSAGE_MAP(CStep6Dlg, CWizardStepDlg)
  ON_BN_CLICKED(IDC_STEP_NEXT, OnNext)
  ON_BN_CLICKED(IDC_STEP_BACK, OnBack)
  ON_CBN_SELCHANGE(IDC_DHCP_STATUS, OnSelchangeDhcp)
  ON_WM_SHOWWINDOW()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CStep6Dlg::CStep6Dlg(CProfileWizardDlg* pHost) : CWizardStepDlg(IDD_STEP6_IP_ADDRESS, pHost, TRUE) {}

void CStep6Dlg::DoDataExchange(CDataExchange* pDX) {
  CWizardStepDlg::DoDataExchange(pDX);
  for (int i = 0; i <= STEP6_ADDRESS_COUNT; ++i) DDX_Control(pDX, static_cast<int>(kLabelIds[i]), m_Labels[i]);
  DDX_Control(pDX, IDC_DHCP_STATUS, m_Dhcp);
  for (int i = 0; i < STEP6_ADDRESS_COUNT; ++i) DDX_Control(pDX, static_cast<int>(kAddressIds[i]), m_Addresses[i]);
}

BOOL CStep6Dlg::OnInitDialog() {
  CWizardStepDlg::OnInitDialog();
  PlaceStep();
  for (int i = 0; i <= STEP6_ADDRESS_COUNT; ++i) {
    PlaceControl(kLabelIds[i], 25, kLabelY[i], 109, 19);
    PlaceControl(i == 0 ? IDC_DHCP_STATUS : kAddressIds[i - 1], 144, kControlY[i], 180, 23);
  }
  PlaceFootButtons(324);
  CreateAnimation(m_Animation, "Step6_SetIP", 326, 67, TRUE);
  MakeIconList(m_Images, {IDI_DHCP_OFF, IDI_DHCP_ON});
  m_Dhcp.SetImageList(&m_Images);
  AddComboItem(m_Dhcp, IDS_DISABLE, 0);
  AddComboItem(m_Dhcp, IDS_ENABLE, 1);
  m_Dhcp.SetCurSel(0);
  return TRUE;
}

void CStep6Dlg::LoadFromProfile() {
  const StationProfile& p = m_pHost->m_Profile;
  m_Dhcp.SetCurSel(p.DHCPStatus != 0 ? 1 : 0);
  const CString* texts[STEP6_ADDRESS_COUNT] = {&p.IPAddress, &p.SubMask, &p.DefaultGateway, &p.DNS1, &p.DNS2};
  for (int i = 0; i < STEP6_ADDRESS_COUNT; ++i) m_Addresses[i].SetWindowText(*texts[i]);
  OnSelchangeDhcp();
}

void CStep6Dlg::OnSelchangeDhcp() {
  const BOOL dhcp = m_Dhcp.GetCurSel() == 1;
  for (CIPAddressCtrl& control : m_Addresses) {
    control.EnableWindow(!dhcp);
    control.Invalidate();
  }
}

BOOL CStep6Dlg::Validate() {
  if (m_Dhcp.GetCurSel() != 0) return TRUE;
  DWORD address = 0;
  DWORD mask = 0;
  m_Addresses[ADDRESS_IP].GetAddress(address);
  m_Addresses[ADDRESS_MASK].GetAddress(mask);
  switch (CheckStaticAddress(address, mask)) {
    case STATIC_ADDRESS_BAD_HOST: ShowBalloon(IDC_IP_ADDRESS, kInvalidAddress); return FALSE;
    case STATIC_ADDRESS_BAD_MASK: ShowBalloon(IDC_SUB_MASK, kInvalidMask); return FALSE;
    default: return TRUE;
  }
}

CString CStep6Dlg::AddressText(CIPAddressCtrl& control) const {
  CString text;
  control.GetWindowText(text);
  if (text == kNoAddress) text.Empty();
  return text;
}

void CStep6Dlg::StoreToProfile() {
  StationProfile& p = m_pHost->m_Profile;
  const BOOL dhcp = m_Dhcp.GetCurSel() == 1;
  p.DHCPStatus = dhcp ? 1 : 0;
  CString* fields[STEP6_ADDRESS_COUNT] = {&p.IPAddress, &p.SubMask, &p.DefaultGateway, &p.DNS1, &p.DNS2};
  for (int i = 0; i < STEP6_ADDRESS_COUNT; ++i) *fields[i] = dhcp ? CString() : AddressText(m_Addresses[i]);
  // A single name server goes first, whichever field it was typed into.
  if (p.DNS1.IsEmpty()) {
    p.DNS1 = p.DNS2;
    p.DNS2.Empty();
  }
}

void CStep6Dlg::OnNext() {
  if (!Validate()) return;
  StoreToProfile();
  ShowWindow(SW_HIDE);
  m_pHost->ShowStep7();
}

void CStep6Dlg::OnBack() {
  ShowWindow(SW_HIDE);
  m_pHost->ShowStep5();
}

void CStep6Dlg::OnShowWindow(BOOL bShow, UINT nStatus) {
  CWizardStepDlg::OnShowWindow(bShow, nStatus);
  if (bShow) {
    m_Dhcp.SetFocus();
    PlayAnimation(m_Animation, TRUE);
  } else {
    StopAnimation(m_Animation);
  }
}

void CStep6Dlg::OnDestroy() {
  DestroyAnimation(m_Animation);
  CWizardStepDlg::OnDestroy();
}
