// Resource ids of the strings several of TAVELIX's windows share (res/common.rc).
#pragma once

// The site survey list's texts, which the profile store compares the chosen row's columns with.
#define IDS_UNKNOWN 107
#define IDS_INFRASTRUCTURE 121
#define IDS_NONE 123

// Buttons of the small dialogs.
#define IDS_OK 132
#define IDS_CANCEL 133

// The certificate lists' columns.
#define IDS_CERT_ISSUED_TO 255
#define IDS_CERT_ISSUED_BY 256
#define IDS_CERT_EXPIRED_ON 257
#define IDS_CERT_FRIENDLY_NAME 258
