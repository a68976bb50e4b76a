// The thin layer between the engine and the 802.1X supplicant library AegisE2 (win32/aegis.h): at adapter
// start-up it opens the library's global context and finds the library's context for this adapter by its
// MAC address; an apply of a record that uses 802.1X hands the library the WPA mode and the record's
// credentials and starts authentication; every apply stops it first. Every context or status context the
// library returns is released as soon as it has been read; only the global and the adapter context are
// kept, until the adapter is lost or the program ends (ReleaseSupplicantContexts).
//
// How the main frame (CMainFrame : CDialog, CMainFrameEngine) uses this, all on its one thread:
//   start-up sequence (InitAdapterSession), step 4:
//       SupplicantReady = OpenSupplicantContext();
//       if (SupplicantReady) WpaCipherCapability = 6;
//   the queue's hooks (overrides of CMainFrameEngine):
//       void CMainFrame::Stop8021x() { ::Stop8021x(); }            // the free function, not the member
//       BOOL CMainFrame::IsSupplicantReady() { return SupplicantReady; }
//       void CMainFrame::Start8021x(const ProfileApplyRecord& record, BOOL wpa) {
//         FillSupplicantCredentials(record);
//         StartSupplicant8021x(wpa);
//       }
//   adapter lost (the poll's recovery, before FindAdapters) and OnDestroy:
//       ReleaseSupplicantContexts();
#pragma once

#include <windows.h>

#include "win32/aegis.h"

#include "ApplyRecord.h"

#define SUPPLICANT_CHIP_FAMILY "ZX3100"
#define SUPPLICANT_TEXT_SIZE 128            // 127 characters and a NUL
#define SUPPLICANT_CERT_DATA_SIZE 152
#define WPA_CIPHER_CAPABILITY_READY 6       // WpaCipherCapability once the library is ready

// A certificate argument: the hash's length, then its bytes; length 0 is passed as NULL.
struct SupplicantCertBlock {
  DWORD Length;
  BYTE Data[SUPPLICANT_CERT_DATA_SIZE];
};
static_assert(sizeof(SupplicantCertBlock) == sizeof(AcCertificateBlock), "the library's certificate block");

// The credentials of the next Start8021x, filled from the applied record.
struct SupplicantCredentialsType {
  BOOL UseLeap;   // never set by the engine
  BOOL UseMd5;
  BOOL UsePeap;
  BOOL UseTls;
  BOOL UseTtls;
  int InnerProtocol;                       // the record's TunnelProtocol
  CHAR Identity[SUPPLICANT_TEXT_SIZE];     // the record's ID
  CHAR UserName[SUPPLICANT_TEXT_SIZE];     // MD5: ID; other methods: TunnelID
  CHAR Password[SUPPLICANT_TEXT_SIZE];     // MD5: Password; other methods: TunnelPassword
  CHAR ServerName[SUPPLICANT_TEXT_SIZE];
  SupplicantCertBlock ServerCert;          // length 0: any trusted certification authority
  SupplicantCertBlock ClientCert;          // length 0: no certificate
};

// ---- engine-wide state ----
extern BOOL SupplicantReady;            // the global context is open and this adapter's context was found
extern int WpaCipherCapability;         // 0 until the library is ready, then 6
extern AcContext SupplicantGlobalContext;   // NULL when none
extern AcContext SupplicantAdapterContext;  // NULL when none
extern HANDLE SupplicantGlobalEvent;    // INVALID_HANDLE_VALUE until the first authentication
extern HANDLE SupplicantAdapterEvent;
extern SupplicantCredentialsType SupplicantCredentials;

// ---- opening ----
// Opens the global context under "ZX3100" (a global context still held is given back first) and
// returns SelectSupplicantAdapter(). A usable global context is kept, also when this adapter is not
// found, and released by ReleaseSupplicantContexts.
BOOL OpenSupplicantContext();
// FALSE when the global context is not of kind 4 (the library's error status, given back at once),
// else FindAdapterContextByMac on it.
BOOL SelectSupplicantAdapter();
// TRUE, with the adapter context kept (a copy; the one kept before is released), when the library lists
// an adapter whose MAC equals the one the driver reports (OID_802_3_CURRENT_ADDRESS).
BOOL FindAdapterContextByMac(AcContext global);
// Releases the kept adapter and global contexts (each when held) and sets them to NULL; SupplicantReady
// becomes FALSE. The adapter lost, and the main frame's end.
void ReleaseSupplicantContexts();

// ---- per apply ----
// Stops authentication and switches WPA mode off on the adapter context (NULL when none is held).
void Stop8021x();
// The command queue's part: clears the method flags and sets the one of AuthenProtocol (0 PEAP, 1 TLS,
// 2 TTLS, 3 MD5; none for other values), copies the texts (each cut to 127 characters) and the
// certificate blocks of the Use flags (length 0 otherwise, and for a length over 152).
void FillSupplicantCredentials(const ProfileApplyRecord& record);
// The body of CMainFrame::Start8021x: WPA mode (1 for wpa, else 0), the credentials call, then
// StartSupplicantAuthentication.
void StartSupplicant8021x(BOOL wpa);
// One credentials call chosen by the first flag set in the order LEAP, MD5, PEAP, TLS, TTLS; TRUE when a
// call was made. With no flag set: a line on the standard error stream, FALSE.
BOOL UtilConfigCredentials(AcContext adapter);
// Two new unnamed auto-reset events attached to the global and the adapter context (the replaced handles
// are closed), then AcAdapterAuthenticate on the adapter context with 0.
void StartSupplicantAuthentication();

// ---- diagnostics ----
// The library's name of the status number of a status context ("AcStatusSuccess"); "?AcStatusEnum?" for
// an unused number from 1 to 84, "?" outside.
const char* SupplicantStatusName(AcContext status);
const char* SupplicantStatusNumberName(int number);
// The name of a credentials query's type.
const char* CredentialsTypeName(int type);

// ---- sample routines of the library; no path of the engine calls them ----
// Each makes one library call (or a short series) and releases what it is given.
BOOL GetAdapterContext(AcContext global, LPCSTR adapterName, AcContext* kept);
BOOL TestIterateAdapters(AcContext global, LPCSTR adapterName, DWORD sleepMs, AcContext* kept);
BOOL TestQueryAdapter(AcContext adapter);
BOOL TestAdapterStats(AcContext adapter, AcAdapterStatistics* statistics);
BOOL TestEvents(AcContext context, HANDLE* event);
BOOL TestContextCopyHandle(AcContext context);
BOOL TestContextConfigValues(AcContext adapter);
BOOL TestContextConfigWpaPskAscii(AcContext adapter, LPCSTR passPhrase);
BOOL ReadConsoleCredentials();
