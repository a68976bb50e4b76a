// CLinkStatusPage: the labels, the poll while the page is active, and one refresh.
#include "LinkStatusPage.h"

#include <cstring>
#include <string>

#include "AdapterReadings.h"
#include "DriverAccess.h"
#include "MainFrame.h"
#include "RadioTables.h"
#include "resource.h"

namespace {

struct LabelText {
  int control;
  UINT text;
};
const LabelText kLabels[] = {
    {IDC_LINKSTATUS_STATUS_LABEL, IDS_STATUS},         {IDC_LINKSTATUS_EXTRA_LABEL, IDS_EXTRA_INFO},
    {IDC_LINKSTATUS_CHANNEL_LABEL, IDS_CHANNEL_LABEL}, {IDC_LINKSTATUS_SPEED_LABEL, IDS_LINK_SPEED},
    {IDC_LINKSTATUS_TX_MBPS_LABEL, IDS_TX_MBPS},       {IDC_LINKSTATUS_RX_MBPS_LABEL, IDS_RX_MBPS},
    {IDC_LINKSTATUS_THROUGHPUT_LABEL, IDS_THROUGHPUT}, {IDC_LINKSTATUS_TX_KBPS_LABEL, IDS_TX_KBPS},
    {IDC_LINKSTATUS_RX_KBPS_LABEL, IDS_RX_KBPS},       {IDC_LINKSTATUS_QUALITY_LABEL, IDS_LINK_QUALITY},
    {IDC_LINKSTATUS_SIGNAL_LABEL, IDS_SIGNAL_STRENGTH}, {IDC_LINKSTATUS_NOISE_LABEL, IDS_NOISE_LEVEL},
    {IDC_LINKSTATUS_DBM_FORMAT, IDS_DBM},
};

const double kRxRates[] = {1, 2, 5.5, 11, 6, 9, 12, 18, 24, 36, 48, 54};
const ULONG kExtraInfoCodes = 11;  // codes 0 to 10

CString Loaded(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

// The level words of quality and signal: above 70 good, above 40 normal, else weak.
UINT LevelWord(int level) {
  if (level > 70) return IDS_LEVEL_GOOD;
  if (level > 40) return IDS_LEVEL_NORMAL;
  return IDS_LEVEL_WEAK;
}

CString Tenths(double value) {
  CString text;
  text.Format("%.1f", value);
  return text;
}

}  // namespace

long long NoiseDbm(ULONG raw) { return static_cast<long long>(raw) - 143; }

long long NoisePercent(long long dbm) { return (dbm + 100) * 10 / 3; }

double RxRateMbps(ULONG index) { return index < sizeof(kRxRates) / sizeof(kRxRates[0]) ? kRxRates[index] : 1.0; }

double ThroughputKbps(ULONG now, ULONG baseline) { return static_cast<ULONG>(now - baseline) / 250.0; }

IMPLEMENT_DYNCREATE(CLinkStatusPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CLinkStatusPage, CPropertyPage)
  ON_WM_TIMER()
END_MESSAGE_MAP()

CLinkStatusPage::CLinkStatusPage()
    : CPropertyPage(IDD_LINK_STATUS_PAGE, IDS_PAGE_LINK_STATUS), m_bDbmFormat(0), m_nPrevQuality(0),
      m_nPrevSignal(0), m_nTxBaseline(0), m_nRxBaseline(0), m_nTimer(0) {}

void CLinkStatusPage::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_LINKSTATUS_QUALITY_BAR, m_QualityBar);
  DDX_Control(pDX, IDC_LINKSTATUS_SIGNAL_BAR, m_SignalBar);
  DDX_Control(pDX, IDC_LINKSTATUS_NOISE_BAR, m_NoiseBar);
  DDX_Text(pDX, IDC_LINKSTATUS_STATUS, m_strStatus);
  DDX_Text(pDX, IDC_LINKSTATUS_CHANNEL, m_strChannel);
  DDX_Text(pDX, IDC_LINKSTATUS_EXTRA_INFO, m_strExtraInfo);
  DDX_Text(pDX, IDC_LINKSTATUS_TX_RATE, m_strTxRate);
  DDX_Text(pDX, IDC_LINKSTATUS_RX_RATE, m_strRxRate);
  DDX_Text(pDX, IDC_LINKSTATUS_TX_THROUGHPUT, m_strTxThroughput);
  DDX_Text(pDX, IDC_LINKSTATUS_RX_THROUGHPUT, m_strRxThroughput);
  DDX_Text(pDX, IDC_LINKSTATUS_QUALITY_WORD, m_strQualityWord);
  DDX_Text(pDX, IDC_LINKSTATUS_QUALITY_VALUE, m_strQualityValue);
  DDX_Text(pDX, IDC_LINKSTATUS_SIGNAL_WORD, m_strSignalWord);
  DDX_Text(pDX, IDC_LINKSTATUS_SIGNAL_VALUE, m_strSignalValue);
  DDX_Text(pDX, IDC_LINKSTATUS_NOISE_TEXT, m_strNoiseText);
  DDX_Check(pDX, IDC_LINKSTATUS_DBM_FORMAT, m_bDbmFormat);
}

BOOL CLinkStatusPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  for (const LabelText& label : kLabels) SetDlgItemText(label.control, Loaded(label.text));
  m_strQualityWord = Loaded(IDS_LEVEL_GOOD);
  m_strSignalWord = Loaded(IDS_LEVEL_GOOD);
  m_QualityBar.SetRange(0, 100);
  m_SignalBar.SetRange(0, 100);
  m_NoiseBar.SetRange(0, 100);
  UpdateData(FALSE);
  return TRUE;
}

void CLinkStatusPage::ReadBaselines() {
  LinkCounters counters;
  std::memset(&counters, 0, sizeof(counters));
  DWORD returned = 0;
  QueryOid(OID_PRIV_COUNTERS, &counters, sizeof(counters), &returned);
  m_nTxBaseline = counters.TxCount;
  m_nRxBaseline = counters.RxCount;
}

BOOL CLinkStatusPage::OnSetActive() {
  ReadBaselines();
  m_nTimer = SetTimer(LINK_STATUS_TIMER_ID, LINK_STATUS_INTERVAL_MS, NULL);
  return CPropertyPage::OnSetActive();
}

BOOL CLinkStatusPage::OnKillActive() {
  KillTimer(LINK_STATUS_TIMER_ID);
  m_nTimer = 0;
  return CPropertyPage::OnKillActive();
}

void CLinkStatusPage::OnTimer(UINT_PTR) { Refresh(); }

void CLinkStatusPage::ShowNoise() {
  ULONG raw = 0;
  DWORD returned = 0;
  QueryOid(OID_PRIV_NOISE, &raw, sizeof(raw), &returned);
  long long dbm = NoiseDbm(raw);
  long long percent = NoisePercent(dbm);
  CString word = Loaded(percent > 90 ? IDS_NOISE_STRONG : percent > 50 ? IDS_NOISE_NORMAL : IDS_NOISE_LOW);
  // The bar takes its range's ends for values beyond them.
  m_NoiseBar.SetPos(percent < 0 ? 0 : percent > 100 ? 100 : static_cast<int>(percent));
  if (m_bDbmFormat) m_strNoiseText.Format("%s         %lld dBm", static_cast<LPCSTR>(word), dbm);
  else
    m_strNoiseText.Format("%s         %lld%%", static_cast<LPCSTR>(word), percent);
}

void CLinkStatusPage::ShowExtraInfo() {
  ULONG code = 0;
  DWORD returned = 0;
  if (!QueryOid(OID_PRIV_EXTRA_INFO, &code, sizeof(code), &returned) || code >= kExtraInfoCodes) {
    m_strExtraInfo.Empty();
    return;
  }
  m_strExtraInfo = Loaded(IDS_EXTRA_LINK_UP + code);
}

void CLinkStatusPage::ShowNotConnected(BOOL answered) {
  if (!answered) {
    m_strStatus = Loaded(IDS_NIC_NOT_READY);
  } else if (RadioState) {
    PhySettingsBlock phy;
    std::memset(&phy, 0, sizeof(phy));
    DWORD returned = 0;
    QueryOid(OID_PRIV_PHY_SETTINGS, &phy, sizeof(phy), &returned);
    m_strStatus = Loaded(phy.RfActive != 0 ? IDS_DISCONNECTED : IDS_RF_OFF);
  } else {
    m_strStatus = Loaded(IDS_RF_OFF);
  }
  m_strChannel.Empty();
  m_strTxRate.Empty();
  m_strRxRate.Empty();
  m_strTxThroughput.Empty();
  m_strRxThroughput.Empty();
  m_strQualityValue.Empty();
  m_strSignalValue.Empty();
  m_QualityBar.SetPos(0);
  m_SignalBar.SetPos(0);
}

void CLinkStatusPage::ShowAssociation() {
  NDIS_802_11_SSID ssid;
  std::memset(&ssid, 0, sizeof(ssid));
  BYTE bssid[6] = {0, 0, 0, 0, 0, 0};
  NDIS_802_11_CONFIGURATION config;
  std::memset(&config, 0, sizeof(config));
  DWORD returned = 0;
  QueryOid(OID_802_11_SSID, &ssid, sizeof(ssid), &returned);
  QueryOid(OID_802_11_BSSID, bssid, sizeof(bssid), &returned);
  QueryOid(OID_802_11_CONFIGURATION, &config, sizeof(config), &returned);
  // A length beyond the field counts as the whole field.
  ULONG length = ssid.SsidLength <= sizeof(ssid.Ssid) ? ssid.SsidLength : sizeof(ssid.Ssid);
  std::string text(reinterpret_cast<const char*>(ssid.Ssid), length);
  DWORD channel = 0;
  if (FrequencyToChannel(config.DSConfig, &channel)) m_strChannel.Format("%u <--> %d KHz", channel, config.DSConfig);
  m_strStatus.Format("%s <--> %02X-%02X-%02X-%02X-%02X-%02X", text.c_str(), bssid[0], bssid[1], bssid[2], bssid[3],
                     bssid[4], bssid[5]);
}

void CLinkStatusPage::ShowRatesAndQuality() {
  ULONG rxIndex = 0;
  DWORD returned = 0;
  QueryOid(OID_PRIV_RX_RATE, &rxIndex, sizeof(rxIndex), &returned);
  m_strRxRate = Tenths(RxRateMbps(rxIndex));

  LinkCounters counters;
  std::memset(&counters, 0, sizeof(counters));
  QueryOid(OID_PRIV_COUNTERS, &counters, sizeof(counters), &returned);
  m_strTxRate = Tenths(counters.TxRate / 2.0);
  m_strTxThroughput = Tenths(ThroughputKbps(counters.TxCount, m_nTxBaseline));
  m_nTxBaseline = counters.TxCount;
  m_strRxThroughput = Tenths(ThroughputKbps(counters.RxCount, m_nRxBaseline));
  m_nRxBaseline = counters.RxCount;

  int quality = AverageLevel(m_nPrevQuality, ScaleLinkQuality(counters.LinkQuality));
  m_nPrevQuality = quality;
  m_strQualityWord = Loaded(LevelWord(quality));
  m_strQualityValue.Format("%d%%", quality);
  m_QualityBar.SetPos(quality);
}

void CLinkStatusPage::ShowSignal() {
  LONG rssi = 0;
  DWORD returned = 0;
  QueryOid(OID_802_11_RSSI, &rssi, sizeof(rssi), &returned);
  int signal = AverageLevel(m_nPrevSignal, RssiToPercent(rssi));
  m_nPrevSignal = signal;
  m_strSignalWord = Loaded(LevelWord(signal));
  if (m_bDbmFormat) m_strSignalValue.Format("%d dBm", static_cast<int>(rssi));
  else
    m_strSignalValue.Format("%d%%", signal);
  m_SignalBar.SetPos(signal);
}

void CLinkStatusPage::Refresh() {
  UpdateData(TRUE);
  ShowNoise();
  ShowExtraInfo();
  ULONG media = 0x01010101;
  DWORD returned = 0;
  BOOL answered = QueryOid(OID_GEN_MEDIA_CONNECT_STATUS, &media, sizeof(media), &returned);
  if (!answered || media != NdisMediaStateConnected) {
    ShowNotConnected(answered);
    UpdateData(FALSE);
    return;
  }
  ShowAssociation();
  ShowRatesAndQuality();
  ShowSignal();
  UpdateData(FALSE);
}
