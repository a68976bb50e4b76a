// Resource ids of TAVELIX's engine (res/engine.rc): the hidden main window, the adapter selection
// dialog, the notification-area icons and menus, and the engine's strings.
#pragma once

// Dialog templates.
#define IDD_MAINFRAME 149
#define IDD_SELECT_CARD 177

// Controls of the adapter selection dialog.
#define IDC_CARD_LIST 1094
#define IDC_CARD_DESCRIPTION 1095
#define IDC_CARD_HARDWARE_ID 1097
#define IDC_CARD_LOCATION 1098
#define IDC_CARD_MANUFACTURER 1099

// Notification-area icons: no adapter, then the link state by signal band.
#define IDI_NO_ADAPTER 179
#define IDI_SIGNAL_NONE 263
#define IDI_SIGNAL_WEAK 264
#define IDI_SIGNAL_LOW 265
#define IDI_SIGNAL_MEDIUM 266
#define IDI_SIGNAL_GOOD 267
#define IDI_SIGNAL_VERY_GOOD 268

// Icon menus, by the items they offer.
#define IDR_MENU_ZEROCONF 223         // launch, use Zero Configuration, exit
#define IDR_MENU_OWN_UTILITY 224      // launch, use this utility, exit
#define IDR_MENU_BASIC 228            // launch, exit
#define IDR_MENU_OWN_UTILITY_AP 230   // launch, use this utility, AP mode, exit
#define IDR_MENU_AP 231               // launch, AP mode, exit
#define IDR_MENU_ZEROCONF_AP 232      // launch, use Zero Configuration, AP mode, exit

// Icon menu commands.
#define ID_LAUNCH_CONFIG_UTILITIES 32774
#define ID_EXIT 32776
#define ID_USE_ZERO_CONFIG 32777
#define ID_USE_OWN_UTILITY 32780
#define ID_SWITCH_TO_AP_MODE 32781
// Opens the tabbed configuration window (the command-line switch; a second start passes it on).
#define ID_OPEN_TABBED_WINDOW 32790

// Strings.
#define IDS_NIC_NOT_READY 176
#define IDS_TIP_GOOD 199
#define IDS_TIP_DISCONNECTED 200
#define IDS_TIP_NORMAL 201
#define IDS_TIP_NOT_EXIST 202
#define IDS_TIP_WEAK 203
#define IDS_ALREADY_RUNNING 232
#define IDS_TIP_VERY_GOOD 233
#define IDS_INTERNAL_CODE 248
