#include "SkinAboutDlg.h"

#include "AdapterDiscovery.h"
#include "AdapterInfoText.h"
#include "BlankDlg.h"
#include "MultiResCtrl.h"
#include "resource.h"

CSkinAboutDlg GlobalAboutDlg;
// Made and gone with the about frame's object, the one beside it in the program.
CBlankDlg GlobalBlankDlg;

namespace {

const int kFrameX = 179;
const int kFrameY = 82;
const int kFrameWidth = 396;
const int kFrameHeight = 272;
const DWORD kShapeKeyBlack = 0;

const int kLabelIds[ABOUT_FIELD_COUNT] = {IDC_ABOUT_UTILITY_VERSION_LABEL, IDC_ABOUT_UTILITY_DATE_LABEL,
                                          IDC_ABOUT_DRIVER_VERSION_LABEL,  IDC_ABOUT_DRIVER_DATE_LABEL,
                                          IDC_ABOUT_FIRMWARE_LABEL,        IDC_ABOUT_MAC_LABEL};
const int kValueIds[ABOUT_FIELD_COUNT] = {IDC_ABOUT_UTILITY_VERSION, IDC_ABOUT_UTILITY_DATE,
                                          IDC_ABOUT_DRIVER_VERSION,  IDC_ABOUT_DRIVER_DATE,
                                          IDC_ABOUT_FIRMWARE,        IDC_ABOUT_MAC};
// Rows 19 pixels apart from y 73; labels at x 44 (98 wide), values at x 163 (173 wide), 19 high.
const int kFirstRowY = 73;
const int kRowStep = 19;

}  // namespace

BEGIN_MESSAGE_MAP(CSkinAboutDlg, CDialog)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_ERASEBKGND()
  ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CSkinAboutDlg::CSkinAboutDlg(CWnd* pParent) : CDialog(IDD_SKIN_ABOUT, pParent), m_MacAddress{} {}

void CSkinAboutDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  for (int i = 0; i < ABOUT_FIELD_COUNT; ++i) {
    DDX_Control(pDX, kLabelIds[i], m_Labels[i]);
    DDX_Control(pDX, kValueIds[i], m_Values[i]);
  }
}

int CSkinAboutDlg::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CDialog::OnCreate(lpCreateStruct) == -1) return -1;
  m_Background.AttachShaped(this, g_MultiResCtrl.GetBitmap(SKIN_ABOUT_FRAME), kShapeKeyBlack);
  return 0;
}

void CSkinAboutDlg::OnDestroy() {
  CDialog::OnDestroy();
  m_Background.Release();
}

BOOL CSkinAboutDlg::OnEraseBkgnd(CDC* pDC) {
  m_Background.Paint(this, pDC);
  return FALSE;
}

void CSkinAboutDlg::OnShowWindow(BOOL bShow, UINT nStatus) { CDialog::OnShowWindow(bShow, nStatus); }

BOOL CSkinAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  LayOutControls();
  FillValues();
  return TRUE;
}

void CSkinAboutDlg::LayOutControls() {
  SetWindowPos(nullptr, kFrameX, kFrameY, kFrameWidth, kFrameHeight, SWP_NOZORDER);
  for (int i = 0; i < ABOUT_FIELD_COUNT; ++i) {
    const int y = kFirstRowY + i * kRowStep;
    m_Labels[i].SetWindowPos(nullptr, 44, y, 98, 19, SWP_NOZORDER);
    m_Values[i].SetWindowPos(nullptr, 163, y, 173, 19, SWP_NOZORDER);
  }
}

void CSkinAboutDlg::FillValues() {
  ShowFileVersion(ProgramFilePath(), ABOUT_UTILITY_VERSION, ABOUT_UTILITY_DATE);
  // A Windows the adapter's driver has no file for keeps the driver rows as they are.
  const CString driver = DriverFilePath(OsCode);
  if (!driver.IsEmpty()) ShowFileVersion(driver, ABOUT_DRIVER_VERSION, ABOUT_DRIVER_DATE);
  m_Values[ABOUT_FIRMWARE].SetWindowText(EepromVersionText());
  QueryMacAddress(m_MacAddress);
  m_Values[ABOUT_MAC_ADDRESS].SetWindowText(MacAddressText(m_MacAddress));
}

void CSkinAboutDlg::ShowFileVersion(LPCSTR path, int versionField, int dateField) {
  CString version;
  if (!ReadFileVersionText(path, &version)) return;
  m_Values[versionField].SetWindowText(version);
  CString date;
  if (ReadFileDateText(path, &date)) m_Values[dateField].SetWindowText(date);
}
