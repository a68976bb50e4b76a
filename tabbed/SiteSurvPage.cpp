// CSiteSurvPage: the page on its template.
#include "SiteSurvPage.h"

#include "resource.h"

IMPLEMENT_DYNCREATE(CSiteSurvPage, CPropertyPage)

CSiteSurvPage::CSiteSurvPage()
    : CPropertyPage(IDD_SITE_SURVEY_PAGE, IDS_PAGE_SITE_SURVEY), m_bKeepSsid(FALSE), m_bKeepBssid(FALSE),
      m_bRefillList(FALSE) {}
