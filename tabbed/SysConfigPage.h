// The Configuration page: the first page of the profile edit sheet. The main sheet builds one but
// never shows it; its controls come with the profile edit sheet.
#pragma once

#include "afxdlgs.h"

class CSysConfigPage : public CPropertyPage {
 public:
  DECLARE_DYNCREATE(CSysConfigPage)
  CSysConfigPage();
};
