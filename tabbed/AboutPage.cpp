// CAboutPage: the version rows, the adapter's addresses and the web button.
#include "AboutPage.h"

#include <cstring>

#include "AdapterDiscovery.h"
#include "AdapterInfoText.h"
#include "AdapterReadings.h"
#include "resource.h"
#include "shellapi.h"

namespace {

const struct {
  int control;
  UINT text;
} kLabels[] = {
    {IDC_ABOUTPAGE_UTILITY_VERSION_LABEL, IDS_UTILITY_VERSION}, {IDC_ABOUTPAGE_UTILITY_DATE_LABEL, IDS_DATE},
    {IDC_ABOUTPAGE_DRIVER_VERSION_LABEL, IDS_DRIVER_VERSION},   {IDC_ABOUTPAGE_DRIVER_DATE_LABEL, IDS_DATE},
    {IDC_ABOUTPAGE_EEPROM_LABEL, IDS_EEPROM_VERSION},           {IDC_ABOUTPAGE_MAC_LABEL, IDS_NIC_MAC_ADDRESS},
    {IDC_ABOUTPAGE_IP_LABEL, IDS_IP_ADDRESS},                   {IDC_ABOUTPAGE_MASK_LABEL, IDS_SUB_MASK},
    {IDC_ABOUTPAGE_GATEWAY_LABEL, IDS_DEFAULT_GATEWAY},
};

// IP Helper's "0.0.0.0" for an interface without an address shows as no address.
CString AddressText(const CString& address) { return address == "0.0.0.0" ? CString() : address; }

// A file's version as "%d.%d.%d.%d" and its date, as the monitor's About frame shows them; without
// version information both stay empty.
BOOL ReadFileVersion(LPCSTR path, CString* version, CString* date) {
  if (!ReadFileVersionText(path, version)) return FALSE;
  ReadFileDateText(path, date);
  return TRUE;
}

}  // namespace

IMPLEMENT_DYNCREATE(CAboutPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CAboutPage, CPropertyPage)
  ON_BN_CLICKED(IDC_ABOUTPAGE_WEB_SITE, OnWebSite)
END_MESSAGE_MAP()

CAboutPage::CAboutPage() : CPropertyPage(IDD_ABOUT_PAGE, IDS_PAGE_ABOUT) {
  std::memset(m_MacAddress, 0, sizeof(m_MacAddress));
  m_strWebAddress.LoadString(IDS_WEB_ADDRESS);
}

void CAboutPage::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_ABOUTPAGE_WEB_SITE, m_strWebAddress);
  DDX_Text(pDX, IDC_ABOUTPAGE_COPYRIGHT, m_strCopyright);
  DDX_Text(pDX, IDC_ABOUTPAGE_UTILITY_VERSION, m_strUtilityVersion);
  DDX_Text(pDX, IDC_ABOUTPAGE_UTILITY_DATE, m_strUtilityDate);
  DDX_Text(pDX, IDC_ABOUTPAGE_DRIVER_VERSION, m_strDriverVersion);
  DDX_Text(pDX, IDC_ABOUTPAGE_DRIVER_DATE, m_strDriverDate);
  DDX_Text(pDX, IDC_ABOUTPAGE_EEPROM_VALUE, m_strEepromVersion);
  DDX_Text(pDX, IDC_ABOUTPAGE_MAC, m_strMacAddress);
  DDX_Text(pDX, IDC_ABOUTPAGE_IP, m_strIpAddress);
  DDX_Text(pDX, IDC_ABOUTPAGE_MASK, m_strSubMask);
  DDX_Text(pDX, IDC_ABOUTPAGE_GATEWAY, m_strGateway);
}

BOOL CAboutPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  CString program = ProgramFilePath();
  if (!program.IsEmpty() && ReadFileVersion(program, &m_strUtilityVersion, &m_strUtilityDate))
    m_strCopyright = FileCopyrightText(program);
  // Where no driver file is known (an unrecognised Windows version) the driver rows stay empty.
  CString driver = DriverFilePath(OsCode);
  if (!driver.IsEmpty()) ReadFileVersion(driver, &m_strDriverVersion, &m_strDriverDate);
  BYTE eeprom[2] = {0, 0};
  if (QueryEepromVersion(eeprom)) m_strEepromVersion.Format("%d.%d", eeprom[0], eeprom[1]);
  QueryMacAddress(m_MacAddress);
  m_strMacAddress = MacAddressText(m_MacAddress);
  for (const auto& label : kLabels) {
    CString text;
    text.LoadString(label.text);
    SetDlgItemText(label.control, text);
  }
  UpdateData(FALSE);
  return TRUE;
}

void CAboutPage::RefreshIpValues() {
  m_strIpAddress.Empty();
  m_strSubMask.Empty();
  m_strGateway.Empty();
  AdapterIpConfig config;
  if (!ReadAdapterIpConfig(m_MacAddress, &config)) return;
  m_strIpAddress = AddressText(config.address);
  m_strSubMask = AddressText(config.mask);
  m_strGateway = AddressText(config.gateway);
}

BOOL CAboutPage::OnSetActive() {
  RefreshIpValues();
  UpdateData(FALSE);
  return CPropertyPage::OnSetActive();
}

void CAboutPage::OnWebSite() {
  ShellExecuteA(m_hWnd, "open", m_strWebAddress, NULL, NULL, SW_SHOWNORMAL);
}
