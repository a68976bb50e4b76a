// Resource ids of the strings several of TAVELIX's windows share (res/common.rc).
#pragma once

// The site survey's buttons (the tabbed window's survey page has them too).
#define IDS_RESCAN 13
#define IDS_CONNECT 14

// The site survey lists' column titles.
#define IDS_COLUMN_SSID 16
#define IDS_COLUMN_SIGNAL 17
#define IDS_COLUMN_BSSID 18
#define IDS_COLUMN_CHANNEL 19
#define IDS_COLUMN_ENCRYPTION 20
#define IDS_COLUMN_AUTHENTICATION 21
#define IDS_COLUMN_NETWORK_TYPE 22

// The site survey list's texts, which the profile store and the row icons compare the chosen row's
// columns with ("WEP" is the same in every language).
#define IDS_UNKNOWN 107
#define IDS_AD_HOC 120
#define IDS_INFRASTRUCTURE 121
#define IDS_AUTO 122
#define IDS_NONE 123
#define IDS_WEP 124

// Buttons of the small dialogs.
#define IDS_OK 132
#define IDS_CANCEL 133

// The certificate lists' columns.
#define IDS_CERT_ISSUED_TO 255
#define IDS_CERT_ISSUED_BY 256
#define IDS_CERT_EXPIRED_ON 257
#define IDS_CERT_FRIENDLY_NAME 258

// The open access point and the open station of the network icons (drawn by
// tools/iconart/common_icons.py), which the site survey, the profile list and the wizard show.
#define IDI_AP 289
#define IDI_STATION 293
