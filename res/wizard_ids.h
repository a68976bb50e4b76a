// Resource ids of TAVELIX's profile wizard (res/wizard.rc).
#pragma once

// Dialog templates.
#define IDD_PROFILE_WIZARD 269

// Strings.
#define IDS_REPLACE_PROFILE 4001  // asked before a network added from the site survey replaces a profile
#define IDS_CERT_SELECTION 280

// The certificate chooser.
#define IDD_SELECT_CERT 201
#define IDC_CERT_LIST 1143
