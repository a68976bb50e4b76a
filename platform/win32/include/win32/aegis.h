// The 802.1X supplicant client library AegisE2 (libAegisE2.so; AegisE2.dll by its Windows name).
//
// A program links against the library and calls its Ac functions by name. Every object of the library
// is an opaque context; every call returns a context, a status context or a number. A caller owns each
// context it is given and gives it back with AcContextRelease once it has read it. Copies made with
// AcContextCopyHandle are further handles to the same object, owned by the caller.
//
// Texts are NUL-terminated, at most AC_MAX_TEXT characters. A certificate argument is a pointer to an
// AcCertificateBlock (the SHA-1 hash of a certificate in its first 20 bytes), or NULL: for the server
// side "any trusted certification authority", for the client side "no certificate".
#pragma once

#include "win32/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct AcContextObject* AcContext;

// Context kinds (AcContextType).
#define AcContextTypeNone 0  // NULL, or a context that was released
#define AcContextTypeAdapter 1
#define AcContextTypeAdapterIterator 2
#define AcContextTypeCredentialsQuery 3
#define AcContextTypeGlobal 4
#define AcContextTypeStatus 5

// Status numbers (AcStatusNumber).
enum AcStatusEnum {
  AcStatusNewAdapter = 1,
  AcStatusRemoveAdapter = 2,
  AcStatusNotAssociated = 3,
  AcStatusNotConnected = 4,
  AcStatus8021xStopped = 10,
  AcStatus8021xGenericInvalid = 11,
  AcStatus8021xGenericSuccess = 12,
  AcStatus8021xConnecting = 13,
  AcStatus8021xDisconnected = 14,
  AcStatus8021xHeld = 15,
  AcStatus8021xAuthenticated = 16,
  AcStatus8021xAcquired = 18,
  AcStatus8021xAuthenticating = 19,
  AcStatus8021xLogoff = 20,
  AcStatusSuccess = 30,
  AcStatusEventAttached = 31,
  AcStatusEventDetached = 32,
  AcStatusNoStatusChange = 33,
  AcErrorBufferTooSmall = 40,
  AcErrorFailure = 41,
  AcErrorInitializationFailure = 42,
  AcErrorKernelOutOfEventHandles = 43,
  AcErrorNoMoreAdapters = 45,
  AcErrorNotAdapterContext = 46,
  AcErrorNotCorrectContext = 47,
  AcErrorNotCorrectContextForEvent = 48,
  AcErrorNotGlobalContext = 49,
  AcErrorNotIteratorContext = 50,
  AcErrorNullFunctionParamater = 51,
  AcErrorNullContext = 52,
  AcErrorOnlyOneCredentialsContext = 53,
  AcErrorOnlyOneGlobalContext = 54,
  AcErrorOnlyOneIteratorContext = 55,
  AcErrorOnlyOneRemoveContext = 56,
  AcErrorOnlyOneStatusContext = 57,
  AcErrorInvalidParameter = 59,
  AcStatus8021xClientGenericRejected = 60,
  AcStatus8021xClientIdentityRejected = 61,
  AcStatus8021xClientPasswordRejected = 62,
  AcStatus8021xEapMethodRejected = 63,
  AcStatus8021xInvalidServerCertificate = 64,
  AcStatus8021xInvalidServerGeneric = 65,
  AcStatus8021xInvalidServerIdentity = 66,
  AcStatus8021xNoAAAServer = 67,
  AcStatus8021xSuccessButInvalidKey = 68,
  AcStatus8021xSuccessKeyReceived = 69,
  AcStatus8021xTlsCertificateRejected = 70,
  AcStatus8021xUnexpectedEarlySuccess = 71,
  AcStatus8021xUnknown = 72,
  AcStatus8021xWaitingForKey = 73,
  AcStatus8021xLeapChallengeToApFailed = 74,
  AcStatus8021xRogueAuthenticationTimeout = 75,
  AcStatus8021xSpecial1AuthenticationTimeout = 76,
  AcStatusDhcpStarting = 80,
  AcStatusDhcpReleasing = 81,
  AcStatusDhcpRenewing = 82,
  AcStatusDhcpSuccess = 83,
  AcStatusDhcpFailure = 84,
};

// Types of a credentials query (AcCredentialsNumber).
enum AcEapMethodEnum {
  AcCredentialsTypeUnknown = 0,
  AcCredentialsTypeIdentity = 1,
  AcCredentialsTypeTtls = 2,
  AcCredentialsTypeTls = 3,
  AcCredentialsTypeMd5 = 4,
  AcCredentialsTypeLeap = 5,
  AcCredentialsTypePeap = 6,
  AcCredentialsTypePeapGtcPassword = 7,
};

#define AC_MAX_TEXT 255
#define AC_CERT_DATA_SIZE 152

typedef struct AcCertificateBlock {
  DWORD Length;  // bytes used of Data, at most AC_CERT_DATA_SIZE
  BYTE Data[AC_CERT_DATA_SIZE];
} AcCertificateBlock;

// Counters of one adapter's authentications (AcAdapterGetStatistics), 48 bytes.
typedef struct AcAdapterStatistics {
  DWORD Size;            // 48
  DWORD Started;         // AcAdapterAuthenticate calls
  DWORD Stopped;         // AcAdapterAuthenticateStop calls
  DWORD Succeeded;       // authentications the network accepted
  DWORD Failed;          // authentications the network refused
  DWORD LastStatus;      // the last 802.1X status of the adapter, 0 before the first
  DWORD HeldPeriod;      // the values of AcAdapterSet8021xValues
  DWORD AuthPeriod;
  DWORD StartPeriod;
  DWORD MaxStart;
  DWORD WpaMode;         // 1 while WPA mode is configured
  DWORD Reserved;
} AcAdapterStatistics;

// The library and its adapters.
AcContext WINAPI AcGlobalOpenContextA(LPCSTR lpChipFamily);  // kind 4, or a status context
int WINAPI AcContextType(AcContext context);
AcContext WINAPI AcIterateAdapters(AcContext global);       // kind 2, or a status context
AcContext WINAPI AcIterateAdaptersNext(AcContext iterator);  // kind 1; NULL at the end
AcContext WINAPI AcAdapterGetMacAddress(AcContext adapter, BYTE* lpMac6);
AcContext WINAPI AcAdapterGetNameA(AcContext adapter, LPSTR lpName, DWORD cchName);
AcContext WINAPI AcContextCopyHandle(AcContext context);
int WINAPI AcStatusNumber(AcContext status);
int WINAPI AcContextRelease(AcContext context);  // non-zero on success

// What happened to the library's adapters since the last query: status 1 (a new adapter) or 2 (an
// adapter removed) with the adapter (AcStatusGetAdapter), or 33 when nothing changed.
AcContext WINAPI AcGlobalQueryStatus(AcContext global);
AcContext WINAPI AcStatusGetAdapter(AcContext status);  // kind 1, or a status context

// Configuration of the next authentication on an adapter. The last credentials call wins.
AcContext WINAPI AcContextConfigWpa(AcContext adapter, int on);
AcContext WINAPI AcContextConfigWpaPskAscii(AcContext adapter, LPCSTR lpPassPhrase);
AcContext WINAPI AcContextConfigLeapCredentialsA(AcContext adapter, LPCSTR lpUserName, LPCSTR lpPassword);
AcContext WINAPI AcContextConfigMd5CredentialsA(AcContext adapter, LPCSTR lpUserName, LPCSTR lpPassword);
// bUsePassword: the inner method answers with lpUserName and lpPassword (0: the user is asked through a
// credentials query); bKeep: the credentials serve every re-authentication, not just the next one.
AcContext WINAPI AcContextConfigPeapCredentialsA(AcContext adapter, LPCSTR lpIdentity,
                                                 const AcCertificateBlock* lpServerCert,
                                                 const AcCertificateBlock* lpClientCert, int nInnerProtocol,
                                                 LPCSTR lpUserName, LPCSTR lpPassword, LPCSTR lpServerName,
                                                 int bUsePassword, int bKeep);
AcContext WINAPI AcContextConfigTLSCredentialsA(AcContext adapter, LPCSTR lpIdentity,
                                                const AcCertificateBlock* lpServerCert,
                                                const AcCertificateBlock* lpClientCert, LPCSTR lpServerName,
                                                int bUsePassword, int bKeep);
AcContext WINAPI AcContextConfigTTLSCredentialsA(AcContext adapter, LPCSTR lpIdentity,
                                                 const AcCertificateBlock* lpServerCert,
                                                 const AcCertificateBlock* lpClientCert, int nInnerProtocol,
                                                 LPCSTR lpUserName, LPCSTR lpPassword, LPCSTR lpServerName,
                                                 int bUsePassword, int bKeep);
// The 802.1X timers of the adapter's port: held, authentication and start periods (seconds), most starts.
AcContext WINAPI AcAdapterSet8021xValues(AcContext adapter, int nHeldPeriod, int nAuthPeriod, int nStartPeriod,
                                         int nMaxStart);

// Events: the global context's event is set when an adapter arrives or goes, an adapter's event at
// every 802.1X status change of the adapter. Attaching replaces (does not close) the previous event;
// NULL detaches.
AcContext WINAPI AcContextAttachEvent(AcContext context, HANDLE hEvent);
AcContext WINAPI AcContextGetEvent(AcContext context, HANDLE* lphEvent);

// Authentication.
AcContext WINAPI AcAdapterAuthenticate(AcContext adapter, int nFlags);
AcContext WINAPI AcAdapterAuthenticateStop(AcContext adapter);
AcContext WINAPI AcAdapterGetStatistics(AcContext adapter, AcAdapterStatistics* lpStatistics);

// Credentials the library asks for (kind 3): after the network refused the identity or the password.
// AcAdapterQueryCredentials gives the pending query, or status 33 when there is none.
AcContext WINAPI AcAdapterQueryCredentials(AcContext adapter);
int WINAPI AcCredentialsNumber(AcContext query);  // an AcEapMethodEnum, -1 for another context

#ifdef __cplusplus
}  // extern "C"
static_assert(sizeof(AcCertificateBlock) == 156, "length word and 152 bytes");
static_assert(sizeof(AcAdapterStatistics) == 48, "the statistics record is 48 bytes");
#endif
