// CSysConfigPage: the page on its template.
#include "SysConfigPage.h"

#include "resource.h"

IMPLEMENT_DYNCREATE(CSysConfigPage, CPropertyPage)

CSysConfigPage::CSysConfigPage() : CPropertyPage(IDD_SYS_CONFIG_PAGE, IDS_PAGE_CONFIGURATION) {}
