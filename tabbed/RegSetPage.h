// The register page: reads and writes the adapter chip's MAC, baseband and RF registers and the
// driver's automatic tuning of baseband register R17. The main sheet builds it but does not add it as
// a tab.
#pragma once

#include "afxdlgs.h"

#include "MaskEdit.h"

class CRegSetPage : public CPropertyPage {
 public:
  DECLARE_DYNCREATE(CRegSetPage)
  CRegSetPage();

  BOOL OnInitDialog() override;

  CString m_strMacOffset;
  CString m_strMacValue;
  CString m_strBbpValue;
  CString m_strRfValue;
  CString m_strR17Max;
  int m_nBbpId;
  int m_nR17Low;    // byte 0: the false-CCA count at or below which R17 is lowered
  int m_nR17High;   // byte 1: the count at or above which it is raised
  int m_nR17Step;   // byte 2

  CMaskEdit m_MacOffsetEdit;
  CMaskEdit m_MacValueEdit;
  CMaskEdit m_BbpValueEdit;
  CMaskEdit m_RfValueEdit;
  CMaskEdit m_R17MaxEdit;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnMacQuery();
  afx_msg void OnMacSet();
  afx_msg void OnBbpQuery();
  afx_msg void OnBbpSet();
  afx_msg void OnRfSet();
  afx_msg void OnR17Query();
  afx_msg void OnR17Set();
  DECLARE_MESSAGE_MAP()

 private:
  // Reads the controls into the members; FALSE when a decimal field was refused (its message shown).
  BOOL ReadControls();
  BOOL QueryRegister(ULONG kind, ULONG address, ULONG* value);
  void SetRegister(ULONG kind, ULONG address, ULONG value);
};

// An unsigned hexadecimal text: leading blanks and an optional 0x are skipped, and the number ends at
// the first character that is no hexadecimal digit (an empty text is 0). Digits beyond 32 bits keep the
// low 32 bits.
ULONG HexTextValue(LPCSTR text);
