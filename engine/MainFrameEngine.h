// The half of the hidden main frame that needs no window: the adapter's discovery state, the command
// queue with the kept copies of the last applied settings, and the points where the queue reaches the
// window half and the 802.1X glue. CMainFrame derives from CDialog and from this class and overrides
// the hooks; the engine's free functions take it as "the main frame".
#pragma once

#include <windows.h>

#include "win32/setupapi.h"

#include <vector>

#include "ApplyRecord.h"

#define SCAN_LIST_TIMER_ID 2      // the main frame's one-shot timer that fetches the scan list
#define SCAN_LIST_DELAY_MS 2100   // after each scan request

class CMainFrameEngine {
 public:
  CMainFrameEngine();
  virtual ~CMainFrameEngine();
  CMainFrameEngine(const CMainFrameEngine&) = delete;
  CMainFrameEngine& operator=(const CMainFrameEngine&) = delete;

  // Appends a command; TRUE when the queue now holds it alone, and the caller then runs
  // ProcessCommandQueue at once. A record (type 1) belongs to the queue from here on.
  BOOL EnqueueCommand(ApplyCommand command);
  // Fetches a pending scan list, then sends entries from the head until the queue is empty or a scan
  // request holds it (until the scan-list timer calls this again).
  void ProcessCommandQueue();
  // Queues a record rebuilt from the kept copies (after a resume from suspend); clears m_bReapply.
  // Before any record was processed nothing is kept, and nothing is queued.
  void ReapplyKeptSettings();
  // Empties the queue without sending: records and their key blocks are freed, SSID and BSSID data
  // stays its callers'. ScanPending is cleared.
  void DrainCommandQueue();
  // Takes the waiting SSID and BSSID commands (types 2 and 3) whose data lie in the block off the queue,
  // unsent. Their data stays their caller's; a caller that goes away before the queue reaches them
  // calls this first, so that nothing is sent from freed memory.
  void RemoveCommandsWithData(const void* block, size_t size);

  BOOL m_bAdapterMissing;                 // no usable adapter
  BOOL m_bAdapterOpen;                    // DevicePath and DriverKeyPath are set
  std::vector<DWORD> m_AdapterIndexes;    // Setup API member indexes of the usable adapters (NT family)
  BOOL m_bAdapterFound;                   // the last FindAdapters result
  ProfileApplyRecord m_KeptRecord;        // byte copy of the last processed record
  KeptKey m_KeptKeys[KEPT_KEY_COUNT];     // its WPA key and WEP keys 1 to 4
  BOOL m_bRecordKept;                     // m_KeptRecord holds a processed record
  int m_bReapply;                         // 1: send the kept settings again on the next poll tick
  BOOL m_bBusy;                           // a modal loop of the main frame runs: leave the engine alone

  // ---- hooks: what the window half and the 802.1X glue provide ----

  // Starts the main frame's one-shot timer SCAN_LIST_TIMER_ID with SCAN_LIST_DELAY_MS; its tick kills
  // the timer and calls ProcessCommandQueue.
  virtual void StartScanListTimer() = 0;
  // Stops any 802.1X authentication before a record is sent. Default: nothing (no supplicant glue).
  virtual void Stop8021x();
  // SupplicantReady of the 802.1X glue. Default: FALSE.
  virtual BOOL IsSupplicantReady();
  // Fills the supplicant's credentials from the record and starts 802.1X authentication (wpa TRUE for
  // authentication mode 3). Called only while IsSupplicantReady. Default: nothing.
  virtual void Start8021x(const ProfileApplyRecord& record, BOOL wpa);
  // The adapter selection dialog: returns the member index chosen among indexes (two or more) of the
  // "Net" device list deviceInfoSet. Default: the first one, until the dialog exists.
  virtual DWORD SelectAdapter(HDEVINFO deviceInfoSet, const std::vector<DWORD>& indexes);

 private:
  void SendRecord(ProfileApplyRecord* record);
  void SendKeys(ProfileApplyRecord* record);
  void SendPowerOrFrequency(const ProfileApplyRecord* record);
};

// The main frame, for the callers that queue a command without holding it (RequestRescan). The main
// frame sets it first thing in OnInitDialog, with MainFrame.
extern CMainFrameEngine* MainFrameEngine;

// The engine-wide command queue, processed from its head.
extern std::vector<ApplyCommand> CommandQueue;

// Wireless mode sent with OID_PRIV_WIRELESS_MODE: 0 B/G, 1 B only, 2 A only, 3 A/B/G. Set by the
// channel check and the driver-key builders.
extern int PhyMode;

// Queues a scan request on MainFrameEngine and processes it at once when the queue was empty.
void RequestRescan();

// The transmit power percentage of a record's index (-1 automatic; unknown indexes are automatic).
LONG TxPowerPercent(ULONG index);
