// CStatisticPage: the row labels, the refresh while the page is active, and the reset.
#include "StatisticPage.h"

#include <cstring>

#include "DriverAccess.h"
#include "resource.h"

namespace {

struct Row {
  int label;
  UINT text;
  int value;
};
// In the order of CStatisticPage::m_strValues.
const Row kRows[STATISTIC_ROWS] = {
    {IDC_STATISTIC_TX_OK_LABEL, IDS_TX_OK, IDC_STATISTIC_TX_OK},
    {IDC_STATISTIC_TX_NO_RETRY_LABEL, IDS_TX_NO_RETRY, IDC_STATISTIC_TX_NO_RETRY},
    {IDC_STATISTIC_TX_RETRY_LABEL, IDS_TX_RETRY, IDC_STATISTIC_TX_RETRY},
    {IDC_STATISTIC_TX_FAIL_LABEL, IDS_TX_FAIL, IDC_STATISTIC_TX_FAIL},
    {IDC_STATISTIC_RTS_OK_LABEL, IDS_RTS_OK, IDC_STATISTIC_RTS_OK},
    {IDC_STATISTIC_RTS_FAIL_LABEL, IDS_RTS_FAIL, IDC_STATISTIC_RTS_FAIL},
    {IDC_STATISTIC_RX_OK_LABEL, IDS_RX_OK, IDC_STATISTIC_RX_OK},
    {IDC_STATISTIC_RX_CRC_LABEL, IDS_RX_CRC, IDC_STATISTIC_RX_CRC},
    {IDC_STATISTIC_RX_NO_BUFFER_LABEL, IDS_RX_NO_BUFFER, IDC_STATISTIC_RX_NO_BUFFER},
    {IDC_STATISTIC_RX_DUPLICATE_LABEL, IDS_RX_DUPLICATE, IDC_STATISTIC_RX_DUPLICATE},
};

CString Loaded(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

CString Count64(LONGLONG value) {
  CString text;
  text.Format("%I64d", value);
  return text;
}

CString Count32(ULONG value) {
  CString text;
  text.Format("%u", value);
  return text;
}

// A 4-byte NDIS counter, 0 when the driver does not answer.
ULONG QueryCounter(DWORD oid) {
  ULONG value = 0;
  DWORD returned = 0;
  QueryOid(oid, &value, sizeof(value), &returned);
  return value;
}

}  // namespace

IMPLEMENT_DYNCREATE(CStatisticPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CStatisticPage, CPropertyPage)
  ON_WM_TIMER()
  ON_BN_CLICKED(IDC_STATISTIC_RESET, OnResetCounter)
END_MESSAGE_MAP()

CStatisticPage::CStatisticPage() : CPropertyPage(IDD_STATISTIC_PAGE, IDS_PAGE_STATISTICS), m_nTimer(0) {}

void CStatisticPage::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  for (int i = 0; i < STATISTIC_ROWS; ++i) DDX_Text(pDX, kRows[i].value, m_strValues[i]);
}

BOOL CStatisticPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  SetDlgItemText(IDC_STATISTIC_TX_GROUP, Loaded(IDS_TX_STATISTICS));
  SetDlgItemText(IDC_STATISTIC_RX_GROUP, Loaded(IDS_RX_STATISTICS));
  SetDlgItemText(IDC_STATISTIC_RESET, Loaded(IDS_RESET_COUNTER));
  for (const Row& row : kRows) SetDlgItemText(row.label, Loaded(row.text));
  UpdateData(FALSE);
  return TRUE;
}

BOOL CStatisticPage::OnSetActive() {
  m_nTimer = SetTimer(STATISTIC_TIMER_ID, STATISTIC_INTERVAL_MS, NULL);
  return CPropertyPage::OnSetActive();
}

BOOL CStatisticPage::OnKillActive() {
  KillTimer(STATISTIC_TIMER_ID);
  m_nTimer = 0;
  return CPropertyPage::OnKillActive();
}

void CStatisticPage::OnTimer(UINT_PTR) { Refresh(); }

void CStatisticPage::Refresh() {
  NDIS_802_11_STATISTICS stats;
  std::memset(&stats, 0, sizeof(stats));
  DWORD returned = 0;
  QueryOid(OID_802_11_STATISTICS, &stats, sizeof(stats), &returned);
  const LONGLONG sent = stats.TransmittedFragmentCount.QuadPart;
  const LONGLONG retried = stats.RetryCount.QuadPart;
  m_strValues[0] = Count64(sent);
  // Computed without overflow for any pair of counts: the difference wraps as two's complement does.
  m_strValues[1] = Count64(static_cast<LONGLONG>(static_cast<ULONGLONG>(sent) - static_cast<ULONGLONG>(retried)));
  m_strValues[2] = Count64(retried);
  m_strValues[3] = Count64(stats.FailedCount.QuadPart);
  m_strValues[4] = Count64(stats.RTSSuccessCount.QuadPart);
  m_strValues[5] = Count64(stats.RTSFailureCount.QuadPart);
  m_strValues[6] = Count32(QueryCounter(OID_GEN_RCV_OK));
  m_strValues[7] = Count64(stats.FCSErrorCount.QuadPart);
  m_strValues[8] = Count32(QueryCounter(OID_GEN_RCV_NO_BUFFER));
  m_strValues[9] = Count64(stats.FrameDuplicateCount.QuadPart);
  UpdateData(FALSE);
}

void CStatisticPage::OnResetCounter() {
  for (CString& value : m_strValues) value = "0";
  UpdateData(FALSE);
  DWORD returned = 0;
  SetOid(OID_PRIV_RESET_COUNTERS, NULL, 0, &returned, SET_OID_ATTEMPTS);
}
