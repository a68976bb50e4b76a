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
// columns with, and the profile lists show too ("WEP" is the same in every language).
#define IDS_UNKNOWN 107
#define IDS_AD_HOC 120
#define IDS_INFRASTRUCTURE 121
#define IDS_AUTO 122
#define IDS_NONE 123
#define IDS_WEP 124

// The profile lists' columns and texts.
#define IDS_COLUMN_PROFILE_NAME 39
#define IDS_COLUMN_PROFILE_SSID 40
#define IDS_COLUMN_PROFILE_CHANNEL 41
#define IDS_COLUMN_PROFILE_AUTHENTICATION 42
#define IDS_COLUMN_PROFILE_ENCRYPTION 43
#define IDS_COLUMN_PROFILE_NETWORK_TYPE 44
#define IDS_AUTH_WPA 116
#define IDS_AUTH_WPA_PSK 117
#define IDS_AUTH_WPA_NONE 118
#define IDS_AUTH_OPEN 146
#define IDS_AUTH_SHARED 147
#define IDS_AUTH_BLANK 179
#define IDS_AUTH_LEAP 308

// Messages of the lists.
#define IDS_NO_SELECTED_ITEM 109
#define IDS_PROFILE_IN_USE 177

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

// Cipher and rate texts of the profile lists, the wizard and the configuration pages.
#define IDS_ENCRYPTION_TKIP 113
#define IDS_ENCRYPTION_AES 114
#define IDS_RATE_1M 215  // 215 to 226: the twelve fixed transfer rates in the lists' order
#define IDS_RATE_2M 216
#define IDS_RATE_5_5M 217
#define IDS_RATE_11M 218
#define IDS_RATE_6M 219
#define IDS_RATE_9M 220
#define IDS_RATE_12M 221
#define IDS_RATE_18M 222
#define IDS_RATE_24M 223
#define IDS_RATE_36M 224
#define IDS_RATE_48M 225
#define IDS_RATE_54M 226
