// Resource ids of regionpick (res/regionpick.rc).
#pragma once

#define IDD_CHANNELSELECT_DIALOG 102
#define IDR_MAINFRAME 128
#define IDC_COUNTRY 1000

// Message texts.
#define IDS_OS_UNKNOWN 200
#define IDS_OS_UNSUPPORTED 201
#define IDS_REBOOT_NOTICE 202
