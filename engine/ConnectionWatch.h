// Keeping the adapter on the network the user chose from a scan list: the desired SSID or BSSID, the
// keep mode, and the periodic tick that sets the desired network again when the adapter is found on
// another one, rescans while it is lost and turns a lost BSSID into a kept SSID. The site survey views
// each run one watch on their own timer, with their own cadence.
#pragma once

#include <windows.h>

#include <functional>

#include "ApplyRecord.h"
#include "win32/ndis.h"

// Authentication classes of a scan row, by its authentication text.
#define AUTH_CLASS_NONE 0      // "Unknown" and any other text
#define AUTH_CLASS_WPA 1       // "WPA"
#define AUTH_CLASS_WPA_PSK 2   // "WPA-PSK"
#define AUTH_CLASS_WPA_NONE 3  // "WPA-NONE"

// The class of a row's authentication text, compared as the list writes it (not through the string
// table); NULL gives AUTH_CLASS_NONE.
int AuthClassOfText(const char* authentication);

// The settings of an open join on a zero-filled record: no power saving, RTS threshold 2347,
// fragmentation threshold 0, long preamble, automatic transmit power, no LEAP, open authentication
// without encryption, and the scan entry's infrastructure mode.
void FillOpenJoinRecord(ProfileApplyRecord* record, ULONG infrastructureMode);

// TRUE when a BSSID text ("00-11-22-33-44-55", dashes optional) names the 6 bytes.
BOOL BssidTextMatches(const char* text, const BYTE* bssid);

// How often a watch acts, in its own ticks.
struct ConnectionWatchCadence {
  int rescanEvery;    // while disconnected, a rescan when the counter is a multiple of this
  int reassertEvery;  // while disconnected with keep-BSSID, the BSSID again on multiples of this
  int keepSsidFrom;   // a re-assertion at or beyond this count turns keep-BSSID into keep-SSID
};

// What one tick found.
enum ConnectionWatchLink {
  WATCH_LINK_UNKNOWN,       // the media state could not be read: nothing was done
  WATCH_LINK_RADIO_OFF,     // nothing was done
  WATCH_LINK_DISCONNECTED,
  WATCH_LINK_CONNECTED,
};

struct ConnectionWatchTick {
  ConnectionWatchLink link;
  int connectedRow;              // the row the finder gave for the current BSSID, -1 for none
  NDIS_802_11_SSID currentSsid;  // while connected: the adapter's SSID, its length at most 32
};

class CConnectionWatch {
 public:
  explicit CConnectionWatch(const ConnectionWatchCadence& cadence);

  // The view's row of a BSSID, -1 when no row shows it.
  using RowFinder = std::function<int(const BYTE* bssid)>;

  // One tick: with Zero Configuration in charge nothing is kept; connected, the desired network is set
  // again when the adapter is on another one and the row is looked for (none found: a rescan); lost,
  // the rescans and re-assertions of the cadence. `refresh` is the view's flag that its list is to be
  // rebuilt: set while connected until the row is found, and with every rescan.
  ConnectionWatchTick Tick(BYTE& refresh, const RowFinder& findRow);

  // Joins the scan entry with the record (filled by the caller, owned by the queue from here on): the
  // entry becomes the desired network (its SSID unless one was typed) and the record goes out by SSID
  // for an ad hoc entry or a typed SSID, kept by SSID, else by BSSID, kept by BSSID.
  void Join(ProfileApplyRecord* record, const NDIS_WLAN_BSSID_EX& entry);

  // The typed SSID of a hidden network becomes the desired one (at most 32 bytes are kept).
  void TypeSsid(const char* text, size_t length);
  // The SSID the driver key names becomes the desired one, kept by SSID (at most 32 bytes).
  void KeepSsid(const char* text, size_t length);
  // Nothing kept any more.
  void StopKeeping();

  NDIS_802_11_SSID m_DesiredSsid;
  NDIS_802_11_MAC_ADDRESS m_DesiredBssid;
  BYTE m_bKeepSsid;
  BYTE m_bKeepBssid;
  BOOL m_bTypedSsid;  // the desired SSID was typed for a hidden network
  int m_nTick;        // disconnected ticks, -1 while connected

 private:
  void ConnectedTick(BYTE& refresh, const RowFinder& findRow, ConnectionWatchTick& result);
  void DisconnectedTick(BYTE& refresh);

  ConnectionWatchCadence m_Cadence;
};

// The SSID records name the same network: equal lengths (counted as at most 32) and equal bytes within.
BOOL SameSsid(const NDIS_802_11_SSID& a, const NDIS_802_11_SSID& b);
