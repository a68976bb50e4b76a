// CSysConfigPage: the SSIDs in range, the channel list of the region and wireless mode, and the rules
// that tie the controls to the network type and the threshold boxes.
#include "SysConfigPage.h"

#include "AdapterDiscovery.h"
#include "ApplyRecord.h"
#include "ChannelValidation.h"
#include "ProfileSheet.h"
#include "RadioTables.h"
#include "StationProfile.h"
#include "resource.h"

namespace {

// The first driver version that reports the power source (NDIS 5.1).
const WORD kNdisVersionWithPowerSource = 0x0501;
const int kRtsMin = 0;
const int kThresholdLine = 32;
const int kThresholdPage = 256;

CString Loaded(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

void FillList(CComboBox& list, std::initializer_list<UINT> ids) {
  list.ResetContent();
  for (UINT id : ids) list.AddString(Loaded(id));
}

}  // namespace

IMPLEMENT_DYNCREATE(CSysConfigPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CSysConfigPage, CPropertyPage)
  ON_CBN_SELCHANGE(IDC_SYSCONFIG_NETWORK_TYPE, OnSelchangeNetworkType)
  ON_BN_CLICKED(IDC_SYSCONFIG_RTS_CHECK, OnRtsCheck)
  ON_BN_CLICKED(IDC_SYSCONFIG_FRAG_CHECK, OnFragCheck)
  ON_WM_HSCROLL()
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CSysConfigPage::CSysConfigPage()
    : CPropertyPage(IDD_SYS_CONFIG_PAGE, IDS_PAGE_CONFIGURATION), m_nPowerMode(0), m_nPreamble(0), m_nNetworkType(1),
      m_nRtsThreshold(PROFILE_THRESHOLD_MAX), m_nFragThreshold(PROFILE_THRESHOLD_MAX), m_bAcPowerCam(0),
      m_bFragEnabled(0), m_bRtsEnabled(0), m_nTxPower(0), m_strChannel("-1") {}

void CSysConfigPage::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SYSCONFIG_SSID, m_SsidList);
  DDX_Control(pDX, IDC_SYSCONFIG_CHANNEL, m_ChannelList);
  DDX_Control(pDX, IDC_SYSCONFIG_TX_POWER, m_TxPowerList);
  DDX_Control(pDX, IDC_SYSCONFIG_PREAMBLE, m_PreambleList);
  DDX_Control(pDX, IDC_SYSCONFIG_NETWORK_TYPE, m_NetworkTypeList);
  DDX_Control(pDX, IDC_SYSCONFIG_AC_POWER_CAM, m_AcPowerCamBox);
  DDX_Control(pDX, IDC_SYSCONFIG_RTS_EDIT, m_RtsEdit);
  DDX_Control(pDX, IDC_SYSCONFIG_FRAG_EDIT, m_FragEdit);
  DDX_Control(pDX, IDC_SYSCONFIG_RTS_SLIDER, m_RtsSlider);
  DDX_Control(pDX, IDC_SYSCONFIG_FRAG_SLIDER, m_FragSlider);
  if (pDX->m_bSaveAndValidate) {
    // A number typed into an edit reaches its slider when the edit loses the focus; OK by Enter takes
    // the values without that.
    if (m_bRtsEnabled && m_RtsEdit.IsWindowEnabled()) m_RtsEdit.CommitToSlider();
    if (m_bFragEnabled && m_FragEdit.IsWindowEnabled()) m_FragEdit.CommitToSlider();
  }
  DDX_Radio(pDX, IDC_SYSCONFIG_CAM, m_nPowerMode);
  DDX_CBIndex(pDX, IDC_SYSCONFIG_PREAMBLE, m_nPreamble);
  DDX_CBIndex(pDX, IDC_SYSCONFIG_NETWORK_TYPE, m_nNetworkType);
  DDX_Slider(pDX, IDC_SYSCONFIG_RTS_SLIDER, m_nRtsThreshold);
  DDX_Slider(pDX, IDC_SYSCONFIG_FRAG_SLIDER, m_nFragThreshold);
  DDX_Check(pDX, IDC_SYSCONFIG_AC_POWER_CAM, m_bAcPowerCam);
  DDX_Check(pDX, IDC_SYSCONFIG_FRAG_CHECK, m_bFragEnabled);
  DDX_Check(pDX, IDC_SYSCONFIG_RTS_CHECK, m_bRtsEnabled);
  DDX_CBIndex(pDX, IDC_SYSCONFIG_TX_POWER, m_nTxPower);
  DDX_Text(pDX, IDC_SYSCONFIG_NAME, m_strProfileName);
  DDV_MaxChars(pDX, m_strProfileName, PROFILE_NAME_MAX_CHARS);
  DDX_Text(pDX, IDC_SYSCONFIG_NETWORK_TYPE_LABEL, m_strNetworkTypeLabel);
  DDX_Text(pDX, IDC_SYSCONFIG_PREAMBLE_LABEL, m_strPreambleLabel);
  DDX_Text(pDX, IDC_SYSCONFIG_TX_POWER_LABEL, m_strTxPowerLabel);
  DDX_Text(pDX, IDC_SYSCONFIG_CHANNEL_LABEL, m_strChannelLabel);
  DDX_Text(pDX, IDC_SYSCONFIG_SSID, m_strSsid);
  DDV_MaxChars(pDX, m_strSsid, PROFILE_SSID_MAX_CHARS);
  DDX_Text(pDX, IDC_SYSCONFIG_NAME_LABEL, m_strNameLabel);
  DDX_Text(pDX, IDC_SYSCONFIG_SSID_LABEL, m_strSsidLabel);
}

BOOL CSysConfigPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  m_RtsEdit.SetCharMask(MASK_DIGIT);
  m_FragEdit.SetCharMask(MASK_DIGIT);
  FillSsidList();
  if (DriverNdisVersion < kNdisVersionWithPowerSource) m_AcPowerCamBox.ShowWindow(SW_HIDE);
  m_RtsEdit.AttachSlider(this, IDC_SYSCONFIG_RTS_SLIDER);
  m_RtsEdit.SetRange(kRtsMin, PROFILE_THRESHOLD_MAX, kThresholdLine, kThresholdPage);
  m_RtsEdit.ShowNumber(m_nRtsThreshold);
  m_RtsSlider.SetPos(m_nRtsThreshold);
  m_FragEdit.AttachSlider(this, IDC_SYSCONFIG_FRAG_SLIDER);
  m_FragEdit.SetRange(PROFILE_FRAG_MIN, PROFILE_THRESHOLD_MAX, kThresholdLine, kThresholdPage);
  m_FragEdit.ShowNumber(m_nFragThreshold);
  m_FragSlider.SetPos(m_nFragThreshold);
  SetTexts();
  FillFixedLists();
  UpdateData(FALSE);
  FillChannelList();
  OnSelchangeNetworkType();
  OnRtsCheck();
  OnFragCheck();
  return TRUE;
}

void CSysConfigPage::SetTexts() {
  static const struct {
    int control;
    UINT text;
  } kTexts[] = {{IDC_SYSCONFIG_PSM_GROUP, IDS_PSM_GROUP},      {IDC_SYSCONFIG_CAM, IDS_CAM_MODE},
                {IDC_SYSCONFIG_AC_POWER_CAM, IDS_AC_POWER_CAM}, {IDC_SYSCONFIG_PSM, IDS_PSM_MODE},
                {IDC_SYSCONFIG_RTS_CHECK, IDS_RTS_THRESHOLD},   {IDC_SYSCONFIG_FRAG_CHECK, IDS_FRAG_THRESHOLD}};
  for (const auto& t : kTexts) SetDlgItemText(t.control, Loaded(t.text));
  m_strNetworkTypeLabel = Loaded(IDS_NETWORK_TYPE_LABEL);
  m_strPreambleLabel = Loaded(IDS_PREAMBLE);
  m_strTxPowerLabel = Loaded(IDS_TX_POWER);
  m_strChannelLabel = Loaded(IDS_COLUMN_CHANNEL);
  m_strNameLabel = Loaded(IDS_COLUMN_PROFILE_NAME);
  m_strSsidLabel = Loaded(IDS_COLUMN_PROFILE_SSID);
}

void CSysConfigPage::FillFixedLists() {
  FillList(m_NetworkTypeList, {IDS_AD_HOC, IDS_INFRASTRUCTURE});
  FillList(m_PreambleList, {IDS_PREAMBLE_AUTO, IDS_PREAMBLE_LONG});
  FillList(m_TxPowerList,
           {IDS_AUTO, IDS_TX_POWER_100, IDS_TX_POWER_75, IDS_TX_POWER_50, IDS_TX_POWER_25, IDS_TX_POWER_LOWEST});
}

namespace {

// Whether the list holds this SSID byte for byte: names that differ in case only, or of which one begins
// with the other, are different networks.
BOOL ListsSsid(CComboBox& list, const CString& ssid) {
  for (int i = 0; i < list.GetCount(); ++i) {
    CString listed;
    list.GetLBText(i, listed);
    if (listed == ssid) return TRUE;
  }
  return FALSE;
}

}  // namespace

void CSysConfigPage::FillSsidList() {
  m_SsidList.ResetContent();
  if (!m_strSsid.IsEmpty()) m_SsidList.AddString(m_strSsid);
  if (BssidListBuffer != NULL) {
    CBssidListWalker walker(BssidListBuffer, BssidListBufferSize);
    while (const NDIS_WLAN_BSSID_EX* entry = walker.Next()) {
      const ULONG length = entry->Ssid.SsidLength < NDIS_802_11_LENGTH_SSID ? entry->Ssid.SsidLength
                                                                            : NDIS_802_11_LENGTH_SSID;
      const CString ssid(reinterpret_cast<const char*>(entry->Ssid.Ssid), static_cast<int>(length));
      if (!ListsSsid(m_SsidList, ssid)) m_SsidList.AddString(ssid);
    }
  }
  UpdateData(FALSE);
}

std::vector<CString> CSysConfigPage::ChannelTexts() {
  BYTE channels[ALLOWED_CHANNELS_MAX];
  const int count = BuildAllowedChannels(RegionCode, PhyMode, channels);
  std::vector<CString> texts;
  for (int i = 0; i < count; ++i) {
    CString text;
    text.Format("%d", channels[i]);
    texts.push_back(text);
  }
  return texts;
}

void CSysConfigPage::FillChannelList() {
  m_ChannelList.ResetContent();
  for (const CString& text : ChannelTexts()) m_ChannelList.AddString(text);
  if (m_ChannelList.SelectString(-1, m_strChannel) == CB_ERR) m_ChannelList.SetCurSel(0);
}

void CSysConfigPage::OnSelchangeNetworkType() {
  UpdateData(TRUE);
  const BOOL infrastructure = m_nNetworkType == 1;
  static const int kPowerControls[] = {IDC_SYSCONFIG_CAM, IDC_SYSCONFIG_PSM, IDC_SYSCONFIG_AC_POWER_CAM};
  for (int id : kPowerControls) GetDlgItem(id)->EnableWindow(infrastructure);
  GetDlgItem(IDC_SYSCONFIG_CHANNEL)->ShowWindow(infrastructure ? SW_HIDE : SW_SHOW);
  GetDlgItem(IDC_SYSCONFIG_CHANNEL_LABEL)->ShowWindow(infrastructure ? SW_HIDE : SW_SHOW);
  GetDlgItem(IDC_SYSCONFIG_PREAMBLE)->EnableWindow(!infrastructure);
  GetDlgItem(IDC_SYSCONFIG_PREAMBLE_LABEL)->EnableWindow(!infrastructure);
  if (infrastructure) m_nPreamble = 0;
  if (CProfileSheet* sheet = dynamic_cast<CProfileSheet*>(Sheet())) sheet->SetInfrastructure(infrastructure);
  UpdateData(FALSE);
}

void CSysConfigPage::ShowThreshold(BOOL enabled, CMaskEdit& edit, CBuddySlider& slider) {
  edit.EnableWindow(enabled);
  slider.EnableWindow(enabled);
  if (enabled) return;
  edit.ShowNumber(PROFILE_THRESHOLD_MAX);
  slider.SetPos(PROFILE_THRESHOLD_MAX);
}

void CSysConfigPage::OnRtsCheck() {
  UpdateData(TRUE);
  ShowThreshold(m_bRtsEnabled, m_RtsEdit, m_RtsSlider);
}

void CSysConfigPage::OnFragCheck() {
  UpdateData(TRUE);
  ShowThreshold(m_bFragEnabled, m_FragEdit, m_FragSlider);
}

void CSysConfigPage::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  // The slider that sent it takes it back and updates its edit.
  CPropertyPage::OnHScroll(nSBCode, nPos, pScrollBar);
}

BOOL CSysConfigPage::OnHelpInfo(HELPINFO*) { return TRUE; }

void CSysConfigPage::OnOK() {}

BOOL CSysConfigPage::OnApply() {
  CProfileSheet* sheet = dynamic_cast<CProfileSheet*>(Sheet());
  if (sheet != NULL && !sheet->OnProfileOK()) return FALSE;
  return CPropertyPage::OnApply();
}

void CSysConfigPage::SaveChannel() {
  if (GetSafeHwnd() == NULL) {
    // The entry the list would have selected: the first that begins with the text, else the first.
    const std::vector<CString> texts = ChannelTexts();
    if (texts.empty()) return;
    const CString wanted = m_nNetworkType == 1 ? CString() : m_strChannel;
    CString chosen = texts.front();
    for (const CString& text : texts)
      if (text.Left(wanted.GetLength()).CompareNoCase(wanted) == 0) {
        chosen = text;
        break;
      }
    m_strChannel = chosen;
    return;
  }
  if (m_nNetworkType == 1) m_ChannelList.SetCurSel(0);
  const int selected = m_ChannelList.GetCurSel();
  if (selected != CB_ERR) m_ChannelList.GetLBText(selected, m_strChannel);
}
