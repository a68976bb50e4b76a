// CSelectCardDlg: one combo item per collected adapter, the details of the selected one, and the chosen
// member index on OK.
#include "SelectCardDlg.h"

#include "resource.h"

namespace {
const DWORD kPropertyBufferSize = 256;
}

BEGIN_MESSAGE_MAP(CSelectCardDlg, CDialog)
  ON_CBN_SELCHANGE(IDC_CARD_LIST, OnSelchangeAdapterList)
END_MESSAGE_MAP()

CSelectCardDlg::CSelectCardDlg(CWnd* pParent)
    : CDialog(IDD_SELECT_CARD, pParent), m_nChosenIndex(0), m_hDeviceInfoSet(INVALID_HANDLE_VALUE) {}

void CSelectCardDlg::SetDeviceInfoSet(HDEVINFO deviceInfoSet) { m_hDeviceInfoSet = deviceInfoSet; }

void CSelectCardDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_CARD_LIST, m_AdapterList);
  DDX_Text(pDX, IDC_CARD_DESCRIPTION, m_strDescription);
  DDX_Text(pDX, IDC_CARD_HARDWARE_ID, m_strHardwareId);
  DDX_Text(pDX, IDC_CARD_LOCATION, m_strLocation);
  DDX_Text(pDX, IDC_CARD_MANUFACTURER, m_strManufacturer);
}

CString CSelectCardDlg::DeviceProperty(DWORD memberIndex, DWORD property) const {
  SP_DEVINFO_DATA device;
  device.cbSize = sizeof(device);
  if (!SetupDiEnumDeviceInfo(m_hDeviceInfoSet, memberIndex, &device)) return CString();
  BYTE buffer[kPropertyBufferSize + 1] = {0};
  if (!SetupDiGetDeviceRegistryPropertyA(m_hDeviceInfoSet, &device, property, NULL, buffer, kPropertyBufferSize, NULL))
    return CString();
  // A multi-string (the hardware id) shows its first string.
  return CString(reinterpret_cast<const char*>(buffer));
}

void CSelectCardDlg::ShowAdapter(int item) {
  if (item < 0 || static_cast<size_t>(item) >= m_AdapterIndexes.size()) return;
  DWORD index = m_AdapterIndexes[static_cast<size_t>(item)];
  m_strDescription = DeviceProperty(index, SPDRP_DEVICEDESC);
  m_strHardwareId = DeviceProperty(index, SPDRP_HARDWAREID);
  m_strLocation = DeviceProperty(index, SPDRP_LOCATION_INFORMATION);
  m_strManufacturer = DeviceProperty(index, SPDRP_MFG);
  UpdateData(FALSE);
}

BOOL CSelectCardDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (m_hDeviceInfoSet == INVALID_HANDLE_VALUE || m_hDeviceInfoSet == NULL) return TRUE;
  for (DWORD index : m_AdapterIndexes) {
    CString name = DeviceProperty(index, SPDRP_FRIENDLYNAME);
    if (name.IsEmpty()) name = DeviceProperty(index, SPDRP_DEVICEDESC);
    m_AdapterList.AddString(name);
  }
  ShowAdapter(0);
  m_AdapterList.SetCurSel(0);
  return TRUE;
}

void CSelectCardDlg::OnSelchangeAdapterList() { ShowAdapter(m_AdapterList.GetCurSel()); }

void CSelectCardDlg::OnOK() {
  int item = m_AdapterList.GetCurSel();
  if (item >= 0 && static_cast<size_t>(item) < m_AdapterIndexes.size())
    m_nChosenIndex = m_AdapterIndexes[static_cast<size_t>(item)];
  CDialog::OnOK();
}
