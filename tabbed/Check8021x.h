// The checks an 802.1X record must pass before a profile or a connection uses it: the identities and
// passwords its EAP method needs, a chosen client certificate, and the server name its server validation
// needs. The security page, the security dialog and the 802.1X sheet all check with these.
#pragma once

#include <afxwin.h>

#include "Config8021x.h"

// The sheet page that edits the field a check found missing.
#define CHECK8021X_PAGE_CERTIFICATION 0
#define CHECK8021X_PAGE_CA_SERVER 1

struct Check8021xFault {
  UINT nMessage;  // string id of the message, 0 when the record passes
  int nPage;      // CHECK8021X_PAGE_...
};

// The first check the record fails, in the order the user is told about them.
Check8021xFault Find8021xFault(const Config8021x& record);

// TRUE when the server name can be a domain suffix: a '.' that is neither its first nor its last
// character at the place of its first '.'.
BOOL IsDomainSuffix(const CString& serverName);

// Checks the record and, for a failure, shows its message with the stop icon over `owner` and returns
// FALSE (and the page in *pPage when asked).
BOOL Check8021xRecord(const Config8021x& record, CWnd* owner, int* pPage = nullptr);
