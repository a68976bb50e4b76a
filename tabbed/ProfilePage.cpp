// CProfilePage: the page on its template.
#include "ProfilePage.h"

#include "resource.h"

IMPLEMENT_DYNCREATE(CProfilePage, CPropertyPage)

CProfilePage::CProfilePage() : CPropertyPage(IDD_PROFILE_PAGE, IDS_PAGE_PROFILE), m_pProfileSheet(NULL) {}
