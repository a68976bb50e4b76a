// The Profile tab of the tabbed window: the station profiles of the driver key, with their edit sheet.
// Its list and buttons come with the profile pages; the sheet already asks it for its open edit sheet.
#pragma once

#include "afxdlgs.h"

class CProfilePage : public CPropertyPage {
 public:
  DECLARE_DYNCREATE(CProfilePage)
  CProfilePage();

  // The profile edit sheet while Add or Edit runs it, else none.
  CPropertySheet* m_pProfileSheet;
};
