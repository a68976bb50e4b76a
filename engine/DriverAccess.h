// Driver access: every request to the adapter's miniport driver goes through QueryOid and SetOid. Each
// request opens DevicePath, sends one IOCTL_NDIS_QUERY_GLOBAL_STATS and closes the handle again. A set
// that the driver refuses is repeated by a windowless 500 ms timer, up to the number of attempts the
// caller asked for, without holding the caller up.
//
// The OID names and values are those of win32/ndis.h; the checks below pin the values this engine
// sends (private OIDs in the set form where only that form is used).
#pragma once

#include <windows.h>

#include "win32/ioctl.h"
#include "win32/message.h"
#include "win32/ndis.h"

#include <string>
#include <vector>

// ---- the OIDs this engine reads and writes ----

static_assert(OID_GEN_DRIVER_VERSION == 0x00010110 && OID_GEN_MEDIA_CONNECT_STATUS == 0x00010114);
static_assert(OID_GEN_RCV_OK == 0x00020102 && OID_GEN_RCV_NO_BUFFER == 0x00020105);
static_assert(OID_802_3_CURRENT_ADDRESS == 0x01010102);
static_assert(OID_802_11_BSSID == 0x0D010101 && OID_802_11_SSID == 0x0D010102);
static_assert(OID_802_11_INFRASTRUCTURE_MODE == 0x0D010108 && OID_802_11_DISASSOCIATE == 0x0D010115);
static_assert(OID_802_11_AUTHENTICATION_MODE == 0x0D010118 && OID_802_11_BSSID_LIST_SCAN == 0x0D01011A);
static_assert(OID_802_11_ENCRYPTION_STATUS == 0x0D01011B && OID_802_11_ADD_KEY == 0x0D01011D);
static_assert(OID_802_11_REMOVE_KEY == 0x0D01011E && OID_802_11_NETWORK_TYPES_SUPPORTED == 0x0D010203);
static_assert(OID_802_11_RSSI == 0x0D010206 && OID_802_11_FRAGMENTATION_THRESHOLD == 0x0D010209);
static_assert(OID_802_11_RTS_THRESHOLD == 0x0D01020A && OID_802_11_DESIRED_RATES == 0x0D010210);
static_assert(OID_802_11_CONFIGURATION == 0x0D010211 && OID_802_11_POWER_MODE == 0x0D010216);
static_assert(OID_802_11_BSSID_LIST == 0x0D010217 && OID_802_11_STATISTICS == 0x0D020212);
static_assert((OID_PRIV_PREAMBLE | NDIS_OID_SET_BIT) == 0x0DF10101 && OID_PRIV_COUNTERS == 0x0D710102);
static_assert((OID_PRIV_RESET_COUNTERS | NDIS_OID_SET_BIT) == 0x0DF10103);
static_assert((OID_PRIV_AC_POWER_CAM | NDIS_OID_SET_BIT) == 0x0DF10104);
static_assert(OID_PRIV_REGISTER_ACCESS == 0x0D710105 && OID_PRIV_COUNTRY_REGION == 0x0D710107);
static_assert(OID_PRIV_RADIO == 0x0D710108 && OID_PRIV_R17_TUNING == 0x0D710109);
static_assert(OID_PRIV_WIRELESS_MODE == 0x0D71010C && OID_PRIV_PHY_SETTINGS == 0x0D710111);
static_assert((OID_PRIV_WPA_PSK_KEY | NDIS_OID_SET_BIT) == 0x0DF10116);
static_assert((OID_PRIV_TX_POWER | NDIS_OID_SET_BIT) == 0x0DF10118);
static_assert(OID_PRIV_EEPROM_VERSION == 0x0D710119 && OID_PRIV_NOISE == 0x0D71011A);
static_assert(OID_PRIV_RX_RATE == 0x0D71011B && (OID_PRIV_LEAP | NDIS_OID_SET_BIT) == 0x0DF1011C);
static_assert(OID_PRIV_EXTRA_INFO == 0x0D71011D);

// ---- requests ----

#define SET_OID_ATTEMPTS 3         // what every caller passes to SetOid
#define SET_RETRY_INTERVAL_MS 500  // between the attempts of a refused set

// Reads an OID into buffer. TRUE when the driver answered; on FALSE the buffer is as it was and the last
// error is the driver's (ERROR_INSUFFICIENT_BUFFER for a buffer too small). When the device cannot be
// opened *bytesReturned is not touched, otherwise it is the driver's count (for a buffer too small, the
// size the driver needs when it names one, else 0).
BOOL QueryOid(DWORD oid, LPVOID buffer, DWORD bufferLength, LPDWORD bytesReturned);

// Writes an OID (in its set form, NDIS_OID_SET_BIT; an OID that has the bit already is sent as it is)
// with the data in the output buffer. Returns the result of the first attempt; a refused set is repeated
// later with a private copy of the data while attempts are left. A device that cannot be opened is not
// repeated.
BOOL SetOid(DWORD oid, LPCVOID data, DWORD dataLength, LPDWORD bytesReturned, int attempts);

// The windowless timer callback of a refused set: repeats the entry of this timer.
void CALLBACK RetryTimerProc(HWND hwnd, UINT message, UINT_PTR timerId, DWORD time);

// The driver's RSSI in dBm as the percentage the user sees, 0 to 100.
int RssiToPercent(LONG rssi);

// ---- the retry queue ----

struct SetRetryEntry {
  DWORD oid;            // set form
  BYTE* data;           // locked, zero-initialised moveable global memory; NULL when length is 0
  LONG length;          // bytes of data
  DWORD bytesReturned;  // the count the first attempt reported
  LONG attemptsLeft;
  UINT_PTR timerId;     // the windowless timer that drives this entry
  std::string devicePath;  // the adapter the set was made for; a repeat goes there, whatever
                           // adapter DevicePath names meanwhile
};

// Lives for the whole run; the main frame drains it at exit.
extern std::vector<SetRetryEntry> SetRetryQueue;

// Frees every entry's copy, kills its timer and empties the queue.
void DrainRetryQueue();

// ---- the device calls ----

// The three calls a request makes on the device. The default opens DevicePath with CreateFileA (no
// access rights, read sharing, existing device only), sends DeviceIoControl with
// IOCTL_NDIS_QUERY_GLOBAL_STATS and the OID as input, and closes with CloseHandle; a test may put a
// model of the driver in their place.
class CDeviceIo {
 public:
  virtual ~CDeviceIo();
  // INVALID_HANDLE_VALUE when the device does not answer to path.
  virtual HANDLE Open(const char* path);
  virtual BOOL Request(HANDLE device, DWORD oid, LPVOID data, DWORD dataLength, LPDWORD bytesReturned);
  virtual void Close(HANDLE device);
};

// The device calls in use (never NULL). SetDeviceIo(NULL) puts the default back; returns the previous.
CDeviceIo* GetDeviceIo();
CDeviceIo* SetDeviceIo(CDeviceIo* deviceIo);
