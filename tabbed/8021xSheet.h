// The 802.1X settings sheet: one Config8021x edited on two pages, the EAP method with the identities,
// passwords, inner protocol and client certificate (Certification), and how the server is verified (CA
// Server). The holder fills m_Config8021x and m_bWpa, calls LoadPages, runs the sheet modally and, after
// IDOK, takes m_Config8021x back.
#pragma once

#include "afxdlgs.h"

#include "8021xAuthPage.h"
#include "8021xCaServerPage.h"
#include "Config8021x.h"

class C8021xSheet : public CPropertySheet {
 public:
  DECLARE_DYNAMIC(C8021xSheet)
  explicit C8021xSheet(UINT nIDCaption, CWnd* pParentWnd = NULL, UINT iSelectPage = 0);
  explicit C8021xSheet(LPCTSTR pszCaption, CWnd* pParentWnd = NULL, UINT iSelectPage = 0);
  ~C8021xSheet() override;

  // Copies the record into both pages' records.
  void LoadPages();
  // Called by both pages' OnApply: collects the pages into the record and checks it; TRUE when the sheet
  // may close. A failed check has shown its message and made the page of the field active.
  BOOL CollectAndValidate();
  // The page to show after a failed check of the record (0 Certification, 1 CA Server), -1 when it passes.
  int Validate();

  BOOL m_bServerValidationAllowed;  // set by the Certification page: FALSE for MD5-Challenge
  BOOL m_bWpa;                      // the profile uses WPA: MD5-Challenge is not offered
  C8021xAuthPage m_AuthPage;
  C8021xCaServerPage m_CaServerPage;
  Config8021x m_Config8021x;

  BOOL OnInitDialog() override;

 private:
  void AddPages();
};
