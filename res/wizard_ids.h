// Resource ids of TAVELIX's profile wizard (res/wizard.rc).
#pragma once

// Dialog templates.
#define IDD_PROFILE_WIZARD 269
#define IDD_STEP1_NAME 248
#define IDD_STEP2_NETWORK 256
#define IDD_STEP5_IP_SETTING 258
#define IDD_STEP6_IP_ADDRESS 259
#define IDD_STEP7_SUMMARY 260
#define IDD_STEP3_SECURITY 306

// The foot buttons every step has.
#define IDC_STEP_BACK 1279
#define IDC_STEP_NEXT 1280
#define IDC_STEP_CANCEL 1281
#define IDC_STEP_FINISH 1319

// Labels of the steps, in their order on the page.
#define IDC_STEP_LABEL1 1284
#define IDC_STEP_LABEL2 1285
#define IDC_STEP_LABEL3 1286
#define IDC_STEP_LABEL4 1287
#define IDC_STEP_LABEL5 1288
#define IDC_STEP_LABEL6 1289
#define IDC_STEP_LABEL7 1290
#define IDC_STEP_LABEL8 1291
#define IDC_STEP_LABEL9 1292
#define IDC_STEP_LABEL10 1293

// Step 1: the profile name.
#define IDC_PROFILE_NAME 1283

// Step 2: the network.
#define IDC_TRANSFER_RATE 1302
#define IDC_SSID 1303
#define IDC_NETWORK_TYPE 1304
#define IDC_CHANNEL 1306

// Step 5: whether the profile has IP settings.
#define IDC_IP_SETTING 1309

// Step 6: the IP settings.
#define IDC_DHCP_STATUS 1316
#define IDC_IP_ADDRESS 1337
#define IDC_SUB_MASK 1338
#define IDC_DEFAULT_GATEWAY 1339
#define IDC_DNS1 1341
#define IDC_DNS2 1342

// Step 7: the summary's value column, beside the labels IDC_STEP_LABEL1 to IDC_STEP_LABEL10.
#define IDC_SUMMARY_NAME 1294
#define IDC_SUMMARY_SSID 1295
#define IDC_SUMMARY_NETWORK_TYPE 1296
#define IDC_SUMMARY_CHANNEL 1297
#define IDC_SUMMARY_SECURITY 1298
#define IDC_SUMMARY_IP_SETTING 1299
#define IDC_SUMMARY_IP_ADDRESS 1300
#define IDC_SUMMARY_SUBNET 1301
#define IDC_SUMMARY_GATEWAY 1302
#define IDC_SUMMARY_DNS 1303

// Step 3: security.
#define IDC_AUTH_MODE 1267
#define IDC_EAP_TYPE 1268
#define IDC_WEP_CIPHER 1269
#define IDC_KEY_LENGTH 1270
#define IDC_KEY_FORMAT 1271
#define IDC_KEY_INDEX 1272
#define IDC_WPA_CIPHER 1273
#define IDC_SECURITY 1360
#define IDC_PRIVACY_GROUP 1361
#define IDC_EAP_GROUP 1362
#define IDC_WEP_GROUP 1363
#define IDC_NETWORK_KEY 1364
#define IDC_AUTH_MODE_LABEL 1365
#define IDC_ENCRYPTION_LABEL 1366
#define IDC_ENABLE_8021X 1367
#define IDC_EAP_TYPE_LABEL 1368
#define IDC_AUTO_KEYS 1369
#define IDC_NETWORK_KEY_LABEL 1370
#define IDC_KEY_FORMAT_LABEL 1371
#define IDC_KEY_INDEX_LABEL 1372
#define IDC_KEY_LENGTH_LABEL 1373

// Icons of the steps' lists.
#define IDI_LIST_BULLET 274
#define IDI_IP_SETTING_OFF 278
#define IDI_IP_SETTING_ON 279
#define IDI_DHCP_OFF 280
#define IDI_DHCP_ON 281

// Strings.
#define IDS_PEER_TO_PEER 315
#define IDS_ACCESS_POINT 316
#define IDS_DISABLE 317
#define IDS_ENABLE 320
#define IDS_REPLACE_PROFILE 4001  // asked before a save replaces a profile of that name
#define IDS_PROFILE_NOT_SAVED 4002
#define IDS_CERT_SELECTION 280

// The certificate chooser.
#define IDD_SELECT_CERT 201
#define IDC_CERT_LIST 1143
