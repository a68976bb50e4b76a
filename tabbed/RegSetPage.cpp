// CRegSetPage: the register and R17 requests of its seven buttons.
#include "RegSetPage.h"

#include <cctype>
#include <cstring>

#include "DriverAccess.h"
#include "ZePropSheet.h"
#include "resource.h"

namespace {
const WORD kHexMask = 0x40;
}  // namespace

ULONG HexTextValue(LPCSTR text) {
  if (text == NULL) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (std::isspace(*p)) ++p;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(p[2])) p += 2;
  ULONG value = 0;
  for (; std::isxdigit(*p); ++p) {
    int digit = std::isdigit(*p) ? *p - '0' : std::toupper(*p) - 'A' + 10;
    value = (value << 4) | static_cast<ULONG>(digit);
  }
  return value;
}

IMPLEMENT_DYNCREATE(CRegSetPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CRegSetPage, CPropertyPage)
  ON_BN_CLICKED(IDC_REGSET_MAC_QUERY, OnMacQuery)
  ON_BN_CLICKED(IDC_REGSET_MAC_SET, OnMacSet)
  ON_BN_CLICKED(IDC_REGSET_BBP_QUERY, OnBbpQuery)
  ON_BN_CLICKED(IDC_REGSET_BBP_SET, OnBbpSet)
  ON_BN_CLICKED(IDC_REGSET_RF_SET, OnRfSet)
  ON_BN_CLICKED(IDC_REGSET_R17_QUERY, OnR17Query)
  ON_BN_CLICKED(IDC_REGSET_R17_SET, OnR17Set)
END_MESSAGE_MAP()

CRegSetPage::CRegSetPage()
    : CPropertyPage(IDD_REG_SET_PAGE), m_strMacOffset("00000000"), m_strMacValue("00000000"), m_strBbpValue("00"),
      m_strRfValue("00000000"), m_strR17Max("00"), m_nBbpId(0), m_nR17Low(0), m_nR17High(0), m_nR17Step(0) {}

void CRegSetPage::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_REGSET_MAC_OFFSET, m_MacOffsetEdit);
  DDX_Control(pDX, IDC_REGSET_MAC_VALUE, m_MacValueEdit);
  DDX_Control(pDX, IDC_REGSET_BBP_VALUE, m_BbpValueEdit);
  DDX_Control(pDX, IDC_REGSET_RF_VALUE, m_RfValueEdit);
  DDX_Control(pDX, IDC_REGSET_R17_MAX, m_R17MaxEdit);
  DDX_Text(pDX, IDC_REGSET_MAC_OFFSET, m_strMacOffset);
  DDV_MaxChars(pDX, m_strMacOffset, 8);
  DDX_Text(pDX, IDC_REGSET_MAC_VALUE, m_strMacValue);
  DDV_MaxChars(pDX, m_strMacValue, 8);
  DDX_Text(pDX, IDC_REGSET_BBP_ID, m_nBbpId);
  DDV_MinMaxInt(pDX, m_nBbpId, 0, 255);
  DDX_Text(pDX, IDC_REGSET_BBP_VALUE, m_strBbpValue);
  DDV_MaxChars(pDX, m_strBbpValue, 2);
  DDX_Text(pDX, IDC_REGSET_RF_VALUE, m_strRfValue);
  DDV_MaxChars(pDX, m_strRfValue, 8);
  DDX_Text(pDX, IDC_REGSET_R17_STEP, m_nR17Step);
  DDV_MinMaxInt(pDX, m_nR17Step, 0, 255);
  DDX_Text(pDX, IDC_REGSET_R17_HIGH, m_nR17High);
  DDV_MinMaxInt(pDX, m_nR17High, 0, 255);
  DDX_Text(pDX, IDC_REGSET_R17_LOW, m_nR17Low);
  DDV_MinMaxInt(pDX, m_nR17Low, 0, 255);
  DDX_Text(pDX, IDC_REGSET_R17_MAX, m_strR17Max);
  DDV_MaxChars(pDX, m_strR17Max, 2);
}

BOOL CRegSetPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  CMaskEdit* edits[] = {&m_MacOffsetEdit, &m_MacValueEdit, &m_BbpValueEdit, &m_RfValueEdit, &m_R17MaxEdit};
  for (CMaskEdit* edit : edits) edit->SetCharMask(kHexMask);
  return TRUE;
}

BOOL CRegSetPage::ReadControls() {
  // A refused field's message is a modal loop of the page.
  CSheetModalLoop loop(this);
  // The exchange stops at the first refused field and shows its message; no request is sent then.
  return UpdateData(TRUE) && m_hWnd != NULL && ::IsWindow(m_hWnd);
}

BOOL CRegSetPage::QueryRegister(ULONG kind, ULONG address, ULONG* value) {
  RegAccessRecord record;
  std::memset(&record, 0, sizeof(record));
  record.Kind = kind;
  record.Address = address;
  DWORD returned = 0;
  BOOL answered = QueryOid(OID_PRIV_REGISTER_ACCESS, &record, sizeof(record), &returned);
  *value = record.Value;
  return answered;
}

void CRegSetPage::SetRegister(ULONG kind, ULONG address, ULONG value) {
  RegAccessRecord record;
  record.Kind = kind;
  record.Address = address;
  record.Value = value;
  DWORD returned = 0;
  SetOid(OID_PRIV_REGISTER_ACCESS, &record, sizeof(record), &returned, SET_OID_ATTEMPTS);
}

void CRegSetPage::OnMacQuery() {
  if (!ReadControls()) return;
  ULONG value = 0;
  QueryRegister(ZX_REG_KIND_MAC, HexTextValue(m_strMacOffset), &value);
  m_strMacValue.Format("%08X", value);
  UpdateData(FALSE);
}

void CRegSetPage::OnMacSet() {
  if (!ReadControls()) return;
  SetRegister(ZX_REG_KIND_MAC, HexTextValue(m_strMacOffset), HexTextValue(m_strMacValue));
}

void CRegSetPage::OnBbpQuery() {
  if (!ReadControls()) return;
  ULONG value = 0;
  QueryRegister(ZX_REG_KIND_BBP, static_cast<ULONG>(m_nBbpId), &value);
  m_strBbpValue.Format("%02X", value & 0xFF);
  UpdateData(FALSE);
}

void CRegSetPage::OnBbpSet() {
  if (!ReadControls()) return;
  SetRegister(ZX_REG_KIND_BBP, static_cast<ULONG>(m_nBbpId), HexTextValue(m_strBbpValue));
}

void CRegSetPage::OnRfSet() {
  if (!ReadControls()) return;
  SetRegister(ZX_REG_KIND_RF, 0, HexTextValue(m_strRfValue));
}

void CRegSetPage::OnR17Query() {
  BYTE tuning[4] = {0, 0, 0, 0};
  DWORD returned = 0;
  QueryOid(OID_PRIV_R17_TUNING, tuning, sizeof(tuning), &returned);
  m_nR17Low = tuning[0];
  m_nR17High = tuning[1];
  m_nR17Step = tuning[2];
  m_strR17Max.Format("%02x", tuning[3]);
  UpdateData(FALSE);
}

void CRegSetPage::OnR17Set() {
  if (!ReadControls()) return;
  BYTE tuning[4] = {static_cast<BYTE>(m_nR17Low), static_cast<BYTE>(m_nR17High), static_cast<BYTE>(m_nR17Step),
                    static_cast<BYTE>(HexTextValue(m_strR17Max))};
  DWORD returned = 0;
  SetOid(OID_PRIV_R17_TUNING, tuning, sizeof(tuning), &returned, SET_OID_ATTEMPTS);
}
