// NDIS object identifiers and the records that cross the wireless adapter's device interface.
//
// A program talks to the miniport driver with DeviceIoControl(IOCTL_NDIS_QUERY_GLOBAL_STATS): the input
// buffer is the 4-byte OID, the output buffer is the data. A query passes the OID as it is; a set passes
// the OID with NDIS_OID_SET_BIT and the data to be written in the output buffer.
//
// The first half is the standard 802.11 interface; the second half is the ZX3100/ZX3170 driver's own
// private OIDs and blocks. Every layout is little-endian and checked below against its byte offsets.
#pragma once

#include <cstddef>

#include "win32/types.h"

// ---------------------------------------------------------------------------------------------------
// I/O control code

#define FILE_DEVICE_PHYSICAL_NETCARD 0x00000017
#define METHOD_OUT_DIRECT 2
#ifndef FILE_ANY_ACCESS
#define FILE_ANY_ACCESS 0
#endif
#ifndef CTL_CODE
#define CTL_CODE(DeviceType, Function, Method, Access) \
  (((DeviceType) << 16) | ((Access) << 14) | ((Function) << 2) | (Method))
#endif
#define _NDIS_CONTROL_CODE(request, method) CTL_CODE(FILE_DEVICE_PHYSICAL_NETCARD, request, method, FILE_ANY_ACCESS)
#define IOCTL_NDIS_QUERY_GLOBAL_STATS _NDIS_CONTROL_CODE(0, METHOD_OUT_DIRECT)
static_assert(IOCTL_NDIS_QUERY_GLOBAL_STATS == 0x00170002, "IOCTL_NDIS_QUERY_GLOBAL_STATS");

// The bit that turns an OID into its set form (0x0D010108 -> 0x0D810108, 0x0D710108 -> 0x0DF10108).
#define NDIS_OID_SET_BIT 0x00800000u

typedef ULONG NDIS_OID;

// ---------------------------------------------------------------------------------------------------
// Standard OIDs

#define OID_GEN_DRIVER_VERSION 0x00010110u
#define OID_GEN_MEDIA_CONNECT_STATUS 0x00010114u
#define OID_GEN_RCV_OK 0x00020102u
#define OID_GEN_RCV_NO_BUFFER 0x00020105u
#define OID_802_3_CURRENT_ADDRESS 0x01010102u

#define OID_802_11_BSSID 0x0D010101u
#define OID_802_11_SSID 0x0D010102u
#define OID_802_11_INFRASTRUCTURE_MODE 0x0D010108u
#define OID_802_11_DISASSOCIATE 0x0D010115u
#define OID_802_11_AUTHENTICATION_MODE 0x0D010118u
#define OID_802_11_BSSID_LIST_SCAN 0x0D01011Au
#define OID_802_11_ENCRYPTION_STATUS 0x0D01011Bu
#define OID_802_11_ADD_KEY 0x0D01011Du
#define OID_802_11_REMOVE_KEY 0x0D01011Eu
#define OID_802_11_NETWORK_TYPES_SUPPORTED 0x0D010203u
#define OID_802_11_RSSI 0x0D010206u
#define OID_802_11_FRAGMENTATION_THRESHOLD 0x0D010209u
#define OID_802_11_RTS_THRESHOLD 0x0D01020Au
#define OID_802_11_DESIRED_RATES 0x0D010210u
#define OID_802_11_CONFIGURATION 0x0D010211u
#define OID_802_11_POWER_MODE 0x0D010216u
#define OID_802_11_BSSID_LIST 0x0D010217u
#define OID_802_11_STATISTICS 0x0D020212u

// OID_GEN_MEDIA_CONNECT_STATUS
enum NDIS_MEDIA_STATE { NdisMediaStateConnected = 0, NdisMediaStateDisconnected = 1 };

enum NDIS_802_11_NETWORK_TYPE {
  Ndis802_11FH = 0,
  Ndis802_11DS = 1,
  Ndis802_11OFDM5 = 2,
  Ndis802_11OFDM24 = 3,
  Ndis802_11NetworkTypeMax = 4
};

enum NDIS_802_11_NETWORK_INFRASTRUCTURE {
  Ndis802_11IBSS = 0,
  Ndis802_11Infrastructure = 1,
  Ndis802_11AutoUnknown = 2,
  Ndis802_11InfrastructureMax = 3
};

enum NDIS_802_11_AUTHENTICATION_MODE {
  Ndis802_11AuthModeOpen = 0,
  Ndis802_11AuthModeShared = 1,
  Ndis802_11AuthModeAutoSwitch = 2,
  Ndis802_11AuthModeWPA = 3,
  Ndis802_11AuthModeWPAPSK = 4,
  Ndis802_11AuthModeWPANone = 5,
  Ndis802_11AuthModeMax = 6
};

enum NDIS_802_11_ENCRYPTION_STATUS {
  Ndis802_11WEPEnabled = 0,
  Ndis802_11Encryption1Enabled = 0,
  Ndis802_11WEPDisabled = 1,
  Ndis802_11EncryptionDisabled = 1,
  Ndis802_11WEPKeyAbsent = 2,
  Ndis802_11Encryption1KeyAbsent = 2,
  Ndis802_11WEPNotSupported = 3,
  Ndis802_11EncryptionNotSupported = 3,
  Ndis802_11Encryption2Enabled = 4,
  Ndis802_11Encryption2KeyAbsent = 5,
  Ndis802_11Encryption3Enabled = 6,
  Ndis802_11Encryption3KeyAbsent = 7
};

enum NDIS_802_11_POWER_MODE { Ndis802_11PowerModeCAM = 0, Ndis802_11PowerModeMAX_PSP = 1, Ndis802_11PowerModeFast_PSP = 2 };

typedef UCHAR NDIS_802_11_MAC_ADDRESS[6];
typedef LONG NDIS_802_11_RSSI;
typedef UCHAR NDIS_802_11_RATES[8];
typedef UCHAR NDIS_802_11_RATES_EX[16];
typedef ULONG NDIS_802_11_KEY_INDEX;
typedef ULONGLONG NDIS_802_11_KEY_RSC;

#define NDIS_802_11_LENGTH_SSID 32
#define NDIS_802_11_LENGTH_RATES 8
#define NDIS_802_11_LENGTH_RATES_EX 16

struct NDIS_802_11_SSID {
  ULONG SsidLength;
  UCHAR Ssid[NDIS_802_11_LENGTH_SSID];
};
typedef NDIS_802_11_SSID* PNDIS_802_11_SSID;

struct NDIS_802_11_CONFIGURATION_FH {
  ULONG Length;
  ULONG HopPattern;
  ULONG HopSet;
  ULONG DwellTime;
};

struct NDIS_802_11_CONFIGURATION {
  ULONG Length;
  ULONG BeaconPeriod;  // Kusec
  ULONG ATIMWindow;    // Kusec
  ULONG DSConfig;      // centre frequency in kHz
  NDIS_802_11_CONFIGURATION_FH FHConfig;
};
typedef NDIS_802_11_CONFIGURATION* PNDIS_802_11_CONFIGURATION;

struct NDIS_802_11_NETWORK_TYPE_LIST {
  ULONG NumberOfItems;
  ULONG NetworkType[1];  // NumberOfItems entries of NDIS_802_11_NETWORK_TYPE
};

// One entry of the scan list. Entries are of variable size: Length bytes, IELength bytes of information
// elements from IEs on (the first 12 are the beacon's fixed fields), the next entry at Length.
struct NDIS_WLAN_BSSID_EX {
  ULONG Length;
  NDIS_802_11_MAC_ADDRESS MacAddress;
  UCHAR Reserved[2];
  NDIS_802_11_SSID Ssid;
  ULONG Privacy;
  NDIS_802_11_RSSI Rssi;
  ULONG NetworkTypeInUse;
  NDIS_802_11_CONFIGURATION Configuration;
  ULONG InfrastructureMode;
  NDIS_802_11_RATES_EX SupportedRates;
  ULONG IELength;
  UCHAR IEs[1];
};
typedef NDIS_WLAN_BSSID_EX* PNDIS_WLAN_BSSID_EX;

struct NDIS_802_11_BSSID_LIST_EX {
  ULONG NumberOfItems;
  NDIS_WLAN_BSSID_EX Bssid[1];
};
typedef NDIS_802_11_BSSID_LIST_EX* PNDIS_802_11_BSSID_LIST_EX;

// The fixed fields at the start of every entry's information elements.
struct NDIS_802_11_FIXED_IEs {
  UCHAR Timestamp[8];
  USHORT BeaconInterval;
  USHORT Capabilities;
};

// Capability bits of NDIS_802_11_FIXED_IEs.Capabilities.
#define NDIS_802_11_CAP_ESS 0x0001
#define NDIS_802_11_CAP_IBSS 0x0002
#define NDIS_802_11_CAP_PRIVACY 0x0010
#define NDIS_802_11_CAP_SHORT_PREAMBLE 0x0020
#define NDIS_802_11_CAP_SHORT_SLOT 0x0400

// OID_802_11_ADD_KEY. KeyMaterial holds KeyLength bytes; Length counts the whole block.
struct NDIS_802_11_KEY {
  ULONG Length;
  ULONG KeyIndex;  // bit 31: transmit key, bit 30: pairwise key, low byte: default key index
  ULONG KeyLength;
  NDIS_802_11_MAC_ADDRESS BSSID;
  NDIS_802_11_KEY_RSC KeyRSC;
  UCHAR KeyMaterial[1];
};
typedef NDIS_802_11_KEY* PNDIS_802_11_KEY;

#define NDIS_802_11_KEY_TRANSMIT 0x80000000u
#define NDIS_802_11_KEY_PAIRWISE 0x40000000u
#define NDIS_802_11_KEY_SET_RSC 0x20000000u

// OID_802_11_REMOVE_KEY
struct NDIS_802_11_REMOVE_KEY {
  ULONG Length;
  ULONG KeyIndex;
  NDIS_802_11_MAC_ADDRESS BSSID;
};

// OID_802_11_STATISTICS: 8-byte counters after the Length word and its alignment.
struct NDIS_802_11_STATISTICS {
  ULONG Length;
  LARGE_INTEGER TransmittedFragmentCount;
  LARGE_INTEGER MulticastTransmittedFrameCount;
  LARGE_INTEGER FailedCount;
  LARGE_INTEGER RetryCount;
  LARGE_INTEGER MultipleRetryCount;
  LARGE_INTEGER RTSSuccessCount;
  LARGE_INTEGER RTSFailureCount;
  LARGE_INTEGER ACKFailureCount;
  LARGE_INTEGER FrameDuplicateCount;
  LARGE_INTEGER ReceivedFragmentCount;
  LARGE_INTEGER MulticastReceivedFrameCount;
  LARGE_INTEGER FCSErrorCount;
};

// ---------------------------------------------------------------------------------------------------
// The ZX3100/ZX3170 driver's private OIDs, in their query form; the set form adds NDIS_OID_SET_BIT.

#define OID_PRIV_PREAMBLE 0x0D710101u          // S: 0 automatic, 1 short, 2 long
#define OID_PRIV_COUNTERS 0x0D710102u          // Q: LinkCounters
#define OID_PRIV_RESET_COUNTERS 0x0D710103u    // S: no data
#define OID_PRIV_AC_POWER_CAM 0x0D710104u      // S: 0 or 1
#define OID_PRIV_REGISTER_ACCESS 0x0D710105u   // Q, S: RegAccessRecord
#define OID_PRIV_COUNTRY_REGION 0x0D710107u    // Q: region code in the low byte
#define OID_PRIV_RADIO 0x0D710108u             // Q, S: 1 on, 0 off
#define OID_PRIV_R17_TUNING 0x0D710109u        // Q, S: R17TuneRecord
#define OID_PRIV_WIRELESS_MODE 0x0D71010Cu     // Q, S: 0 B/G, 1 B, 2 A, 3 A/B/G
#define OID_PRIV_PHY_SETTINGS 0x0D710111u      // Q, S: PhySettingsBlock
#define OID_PRIV_WPA_PSK_KEY 0x0D710116u       // S: NDIS_802_11_KEY with the 32-byte pre-shared key
#define OID_PRIV_TX_POWER 0x0D710118u          // S: percent, -1 automatic
#define OID_PRIV_EEPROM_VERSION 0x0D710119u    // Q: byte 0 major, byte 1 minor
#define OID_PRIV_NOISE 0x0D71011Au             // Q: raw noise, dBm = raw - 143
#define OID_PRIV_RX_RATE 0x0D71011Bu           // Q: receive rate index 0-11
#define OID_PRIV_LEAP 0x0D71011Cu              // S: LeapBlock
#define OID_PRIV_EXTRA_INFO 0x0D71011Du        // Q: extra status code 0-10

// Wireless modes of OID_PRIV_WIRELESS_MODE.
#define ZX_PHY_MODE_BG 0
#define ZX_PHY_MODE_B 1
#define ZX_PHY_MODE_A 2
#define ZX_PHY_MODE_ABG 3

// Extra status codes of OID_PRIV_EXTRA_INFO.
#define ZX_EXTRA_LINK_UP 0
#define ZX_EXTRA_LINK_DOWN 1
#define ZX_EXTRA_HW_RADIO_OFF 2
#define ZX_EXTRA_SW_RADIO_OFF 3
#define ZX_EXTRA_OPEN_AUTH_FAIL 4
#define ZX_EXTRA_SHARED_AUTH_FAIL 5
#define ZX_EXTRA_ASSOC_FAIL 6
#define ZX_EXTRA_MIC_FAILURE 7
#define ZX_EXTRA_4WAY_TIMEOUT 8
#define ZX_EXTRA_GROUP_KEY_TIMEOUT 9
#define ZX_EXTRA_EAP_SUCCEED 10

// OID_PRIV_COUNTERS
struct LinkCounters {
  ULONG TxRate;       // units of 500 kbit/s
  ULONG LinkQuality;  // raw link quality
  ULONG TxCount;      // running transmit counter, wraps at 2^32
  ULONG RxCount;      // running receive counter, wraps at 2^32
};

// OID_PRIV_REGISTER_ACCESS. A query passes Kind and Address in, the driver fills Value.
struct RegAccessRecord {
  ULONG Kind;     // 0 MAC register, 1 BBP register, 2 RF register
  ULONG Address;  // MAC: offset; BBP: id 0-255; RF: 0
  ULONG Value;    // BBP: low byte
};
#define ZX_REG_KIND_MAC 0
#define ZX_REG_KIND_BBP 1
#define ZX_REG_KIND_RF 2

// OID_PRIV_R17_TUNING
struct R17TuneRecord {
  UCHAR LowerBound;  // false-CCA count at or below which R17 is lowered
  UCHAR UpperBound;  // false-CCA count at or above which R17 is raised
  UCHAR Step;
  UCHAR MaxValue;
};

// OID_PRIV_PHY_SETTINGS: eight words. A set stores words 0 to 4; 5 to 7 are the driver's.
struct PhySettingsBlock {
  ULONG TxBurst;
  ULONG TurboRate;
  ULONG BGProtection;
  ULONG ShortSlot;
  ULONG AdhocOfdm;
  ULONG RfActive;      // 1 while both the hardware switch and the software radio are on
  ULONG DriverValue;   // written back as read
  ULONG InternalCode;  // read only; bit 0: the EEPROM version does not match the driver
};
#define ZX_INTERNAL_CODE_EEPROM_MISMATCH 0x00000001u

// OID_PRIV_LEAP. The lengths are only meaningful while LeapEnabled is 1.
#define ZX_LEAP_TEXT_SIZE 256
struct LeapBlock {
  ULONG LeapEnabled;
  CHAR LeapUserName[ZX_LEAP_TEXT_SIZE];
  ULONG LeapUserNameLength;
  CHAR LeapPassword[ZX_LEAP_TEXT_SIZE];
  ULONG LeapPasswordLength;
};

// OID_PRIV_WPA_PSK_KEY: an NDIS_802_11_KEY of this size with KeyLength 32.
#define ZX_WPA_PSK_KEY_BLOCK_SIZE 71

// ---------------------------------------------------------------------------------------------------
// Layout checks: these are the byte layouts the driver reads and writes.

static_assert(sizeof(NDIS_802_11_SSID) == 36);
static_assert(sizeof(NDIS_802_11_CONFIGURATION_FH) == 16);
static_assert(sizeof(NDIS_802_11_CONFIGURATION) == 32);
static_assert(offsetof(NDIS_802_11_CONFIGURATION, DSConfig) == 12);
static_assert(offsetof(NDIS_802_11_CONFIGURATION, FHConfig) == 16);
static_assert(sizeof(NDIS_802_11_NETWORK_TYPE_LIST) == 8);
static_assert(offsetof(NDIS_WLAN_BSSID_EX, MacAddress) == 4);
static_assert(offsetof(NDIS_WLAN_BSSID_EX, Reserved) == 10);
static_assert(offsetof(NDIS_WLAN_BSSID_EX, Ssid) == 12);
static_assert(offsetof(NDIS_WLAN_BSSID_EX, Privacy) == 48);
static_assert(offsetof(NDIS_WLAN_BSSID_EX, Rssi) == 52);
static_assert(offsetof(NDIS_WLAN_BSSID_EX, NetworkTypeInUse) == 56);
static_assert(offsetof(NDIS_WLAN_BSSID_EX, Configuration) == 60);
static_assert(offsetof(NDIS_WLAN_BSSID_EX, Configuration) + offsetof(NDIS_802_11_CONFIGURATION, DSConfig) == 72);
static_assert(offsetof(NDIS_WLAN_BSSID_EX, InfrastructureMode) == 92);
static_assert(offsetof(NDIS_WLAN_BSSID_EX, SupportedRates) == 96);
static_assert(offsetof(NDIS_WLAN_BSSID_EX, IELength) == 112);
static_assert(offsetof(NDIS_WLAN_BSSID_EX, IEs) == 116);
static_assert(offsetof(NDIS_802_11_BSSID_LIST_EX, Bssid) == 4);
static_assert(sizeof(NDIS_802_11_FIXED_IEs) == 12);
static_assert(offsetof(NDIS_802_11_KEY, KeyIndex) == 4);
static_assert(offsetof(NDIS_802_11_KEY, KeyLength) == 8);
static_assert(offsetof(NDIS_802_11_KEY, BSSID) == 12);
static_assert(offsetof(NDIS_802_11_KEY, KeyRSC) == 24);
static_assert(offsetof(NDIS_802_11_KEY, KeyMaterial) == 32);
static_assert(sizeof(NDIS_802_11_REMOVE_KEY) == 16);
static_assert(offsetof(NDIS_802_11_REMOVE_KEY, BSSID) == 8);
static_assert(sizeof(NDIS_802_11_STATISTICS) == 104);
static_assert(offsetof(NDIS_802_11_STATISTICS, TransmittedFragmentCount) == 8);
static_assert(offsetof(NDIS_802_11_STATISTICS, FailedCount) == 24);
static_assert(offsetof(NDIS_802_11_STATISTICS, RetryCount) == 32);
static_assert(offsetof(NDIS_802_11_STATISTICS, RTSSuccessCount) == 48);
static_assert(offsetof(NDIS_802_11_STATISTICS, RTSFailureCount) == 56);
static_assert(offsetof(NDIS_802_11_STATISTICS, FrameDuplicateCount) == 72);
static_assert(offsetof(NDIS_802_11_STATISTICS, FCSErrorCount) == 96);
static_assert(sizeof(LinkCounters) == 16);
static_assert(sizeof(RegAccessRecord) == 12);
static_assert(sizeof(R17TuneRecord) == 4);
static_assert(sizeof(PhySettingsBlock) == 32);
static_assert(offsetof(PhySettingsBlock, RfActive) == 20);
static_assert(offsetof(PhySettingsBlock, InternalCode) == 28);
static_assert(sizeof(LeapBlock) == 524);
static_assert(offsetof(LeapBlock, LeapUserName) == 4);
static_assert(offsetof(LeapBlock, LeapUserNameLength) == 260);
static_assert(offsetof(LeapBlock, LeapPassword) == 264);
static_assert(offsetof(LeapBlock, LeapPasswordLength) == 520);
static_assert(ZX_WPA_PSK_KEY_BLOCK_SIZE == offsetof(NDIS_802_11_KEY, KeyMaterial) + 32 + 7);
