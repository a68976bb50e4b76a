// Resource ids of TAVELIX's skinned monitor window and its dialogs (res/monitor.rc).
#pragma once

// ----- dialogs -----

#define IDD_MONITOR 237
#define IDD_SKIN_ABOUT 238
#define IDD_SKIN_SITE_SURVEY 239
#define IDD_HIDDEN_SSID 197
#define IDD_PROFILE 240

// The monitor window's pictures: Leave, Min and the four frame tabs.
#define IDC_MONITOR_PROFILE 1061
#define IDC_MONITOR_LEAVE 1219
#define IDC_MONITOR_MIN 1220
#define IDC_MONITOR_SITE_SURVEY 1223
#define IDC_MONITOR_LINK_INFO 1225
#define IDC_MONITOR_ABOUT 1226

// The site survey frame: the list, its labels, the focused row's details and the two buttons.
#define IDC_SURVEY_CONNECT 1062
#define IDC_SURVEY_RESCAN 1239
#define IDC_SURVEY_LIST 1241
#define IDC_SURVEY_TYPE_LABEL 1242
#define IDC_SURVEY_CHANNEL_LABEL 1243
#define IDC_SURVEY_ENCRYPTION_LABEL 1244
#define IDC_SURVEY_BSSID_LABEL 1245
#define IDC_SURVEY_TYPE 1246
#define IDC_SURVEY_CHANNEL 1247
#define IDC_SURVEY_ENCRYPTION 1248
#define IDC_SURVEY_BSSID 1249

// The about frame: six labels and their values.
#define IDC_ABOUT_UTILITY_VERSION_LABEL 1229
#define IDC_ABOUT_UTILITY_DATE_LABEL 1230
#define IDC_ABOUT_DRIVER_VERSION_LABEL 1231
#define IDC_ABOUT_DRIVER_DATE_LABEL 1232
#define IDC_ABOUT_FIRMWARE_LABEL 1233
#define IDC_ABOUT_MAC_LABEL 1234
#define IDC_ABOUT_UTILITY_VERSION 1241
#define IDC_ABOUT_UTILITY_DATE 1242
#define IDC_ABOUT_DRIVER_VERSION 1243
#define IDC_ABOUT_DRIVER_DATE 1244
#define IDC_ABOUT_FIRMWARE 1245
#define IDC_ABOUT_MAC 1246

// The hidden-SSID prompt.
#define IDC_HIDDEN_SSID_PROMPT 1211
#define IDC_HIDDEN_SSID 1062

// The profile frame: the list, its labels, the focused profile's details and the four buttons.
#define IDC_PROFILE_LIST 1255
#define IDC_PROFILE_TYPE_LABEL 1256
#define IDC_PROFILE_CHANNEL_LABEL 1257
#define IDC_PROFILE_ENCRYPTION_LABEL 1258
#define IDC_PROFILE_IP_SETTING_LABEL 1259
#define IDC_PROFILE_IP_ADDRESS_LABEL 1260
#define IDC_PROFILE_SUBNET_MASK_LABEL 1261
#define IDC_PROFILE_GATEWAY_LABEL 1262
#define IDC_PROFILE_DNS_LABEL 1263
#define IDC_PROFILE_NEW 1264
#define IDC_PROFILE_TYPE 1265
#define IDC_PROFILE_CHANNEL 1266
#define IDC_PROFILE_ENCRYPTION 1267
#define IDC_PROFILE_DELETE 1268
#define IDC_PROFILE_EDIT 1269
#define IDC_PROFILE_CONNECT 1270
#define IDC_PROFILE_IP_SETTING 1271
#define IDC_PROFILE_IP_ADDRESS 1272
#define IDC_PROFILE_SUBNET_MASK 1273
#define IDC_PROFILE_GATEWAY 1274
#define IDC_PROFILE_DNS 1275

// ----- strings -----

#define IDS_ENTER_SSID 131
// The profile list's hidden columns of the IP settings.
#define IDS_COLUMN_DHCP_STATUS 325
#define IDS_COLUMN_IP_SETTING 326
#define IDS_COLUMN_IP_ADDRESS 327
#define IDS_COLUMN_SUBNET_MASK 328
#define IDS_COLUMN_DEFAULT_GATEWAY 329
#define IDS_COLUMN_DNS 330
#define IDS_COLUMN_DNS2 331

// ----- icons -----

// The site survey list's network icons (289 and 293 are in common_ids.h).
#define IDI_AP_CONNECTED 286
#define IDI_AP_CONNECTED_LOCKED 288
#define IDI_AP_CROSSED 290
#define IDI_AP_CROSSED_LOCKED 291
#define IDI_AP_LOCKED 292
#define IDI_STATION_CROSSED 294
#define IDI_STATION_LOCKED 295
#define IDI_STATION_CROSSED_LOCKED 296
#define IDI_STATION_CONNECTED 297
#define IDI_STATION_CONNECTED_LOCKED 298

// The balloon tip's information sign (skin/BalloonTip.h loads it by this number).
#define IDI_BALLOON_INFO 303
