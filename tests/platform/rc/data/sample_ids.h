// Ids of the sample script.
#define IDD_COUNTRY 102
#define IDI_APP 128
#define IDC_COUNTRY 1000
#define IDC_NAME 1001
#define IDR_TRAY 223
#define IDS_RESCAN 13
#define IDS_GOOD 199
#define IDS_WEP 124
#define ID_LAUNCH 32774
#define ID_EXIT 32776
