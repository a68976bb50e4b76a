// The adapter selection dialog: with several supported adapters present, the user picks the one the
// engine works with, seeing its friendly name, description, hardware id, location and manufacturer.
#pragma once

#include "afxwin.h"

#include "win32/setupapi.h"

#include <vector>

class CSelectCardDlg : public CDialog {
 public:
  explicit CSelectCardDlg(CWnd* pParent = NULL);

  // The "Net" device list whose member indexes m_AdapterIndexes names; set before the dialog runs.
  void SetDeviceInfoSet(HDEVINFO deviceInfoSet);

  DWORD m_nChosenIndex;                  // the member index chosen with OK
  HDEVINFO m_hDeviceInfoSet;
  std::vector<DWORD> m_AdapterIndexes;   // one combo item per index, in this order
  CComboBox m_AdapterList;
  CString m_strDescription;
  CString m_strHardwareId;
  CString m_strLocation;
  CString m_strManufacturer;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnSelchangeAdapterList();
  DECLARE_MESSAGE_MAP()

 private:
  // A text property of the adapter with that member index ("" when it has none).
  CString DeviceProperty(DWORD memberIndex, DWORD property) const;
  // The four fields for the adapter of combo item `item`.
  void ShowAdapter(int item);
};
