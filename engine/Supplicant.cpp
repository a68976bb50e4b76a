// The 802.1X glue: the library's contexts for this adapter, the credentials of an applied record and the
// start and stop of authentication.
#include "Supplicant.h"

#include <cstdio>
#include <cstring>

#include "DriverAccess.h"

BOOL SupplicantReady = FALSE;
int WpaCipherCapability = 0;
AcContext SupplicantGlobalContext = NULL;
AcContext SupplicantAdapterContext = NULL;
HANDLE SupplicantGlobalEvent = INVALID_HANDLE_VALUE;
HANDLE SupplicantAdapterEvent = INVALID_HANDLE_VALUE;
SupplicantCredentialsType SupplicantCredentials = {};

namespace {

// Calls that hand back a status context whose only use is to be given back.
void ReleaseStatus(AcContext status) {
  if (status != NULL) AcContextRelease(status);
}

void ReleaseKept(AcContext* context) {
  if (*context == NULL) return;
  AcContextRelease(*context);
  *context = NULL;
}

// Copies a record's text into a credentials buffer, cut to 127 characters; the record's field need not
// end in a NUL.
void CopyText(CHAR* target, const CHAR* source, size_t sourceSize) {
  size_t length = strnlen(source, sourceSize);
  if (length > SUPPLICANT_TEXT_SIZE - 1) length = SUPPLICANT_TEXT_SIZE - 1;
  std::memcpy(target, source, length);
  target[length] = '\0';
}

// A certificate block of the record when its Use flag is set; a length beyond the block is no block.
void CopyCert(SupplicantCertBlock* target, ULONG use, ULONG length, const BYTE* data) {
  std::memset(target, 0, sizeof(*target));
  if (use == 0 || length == 0 || length > SUPPLICANT_CERT_DATA_SIZE) return;
  target->Length = length;
  std::memcpy(target->Data, data, length);
}

const AcCertificateBlock* CertArgument(const SupplicantCertBlock& block) {
  return block.Length == 0 ? NULL : reinterpret_cast<const AcCertificateBlock*>(&block);
}

// Keeps a new event in place of the one it replaces, whose handle is closed.
void ReplaceEvent(HANDLE* kept, HANDLE event) {
  if (*kept != INVALID_HANDLE_VALUE && *kept != NULL) CloseHandle(*kept);
  *kept = event != NULL ? event : INVALID_HANDLE_VALUE;
}

}  // namespace

// ---- opening ----

BOOL OpenSupplicantContext() {
  // A second start-up without the adapter lost in between gives the old global context back first.
  ReleaseKept(&SupplicantGlobalContext);
  SupplicantGlobalContext = AcGlobalOpenContextA(SUPPLICANT_CHIP_FAMILY);
  return SelectSupplicantAdapter();
}

BOOL SelectSupplicantAdapter() {
  if (AcContextType(SupplicantGlobalContext) != AcContextTypeGlobal) {
    // The library refused (an error status): nothing is kept until the adapter is opened again.
    ReleaseKept(&SupplicantGlobalContext);
    return FALSE;
  }
  return FindAdapterContextByMac(SupplicantGlobalContext);
}

BOOL FindAdapterContextByMac(AcContext global) {
  AcContext iterator = AcIterateAdapters(global);
  if (AcContextType(iterator) != AcContextTypeAdapterIterator) {
    ReleaseStatus(iterator);
    return FALSE;
  }
  BYTE mac[6] = {};
  DWORD returned = 0;
  if (!QueryOid(OID_802_3_CURRENT_ADDRESS, mac, sizeof(mac), &returned)) std::memset(mac, 0, sizeof(mac));

  for (;;) {
    AcContext entry = AcIterateAdaptersNext(iterator);
    if (AcContextType(entry) != AcContextTypeAdapter) {
      ReleaseStatus(entry);
      ReleaseStatus(iterator);
      return FALSE;
    }
    BYTE listed[6] = {};
    AcContext status = AcAdapterGetMacAddress(entry, listed);
    if (AcStatusNumber(status) == AcStatusSuccess && std::memcmp(listed, mac, sizeof(mac)) == 0) {
      ReleaseKept(&SupplicantAdapterContext);
      ReleaseStatus(iterator);
      SupplicantAdapterContext = AcContextCopyHandle(entry);
      ReleaseStatus(status);
      ReleaseStatus(entry);
      return TRUE;
    }
    ReleaseStatus(status);
    ReleaseStatus(entry);
  }
}

void ReleaseSupplicantContexts() {
  ReleaseKept(&SupplicantAdapterContext);
  ReleaseKept(&SupplicantGlobalContext);
  SupplicantReady = FALSE;
}

// ---- per apply ----

void Stop8021x() {
  ReleaseStatus(AcAdapterAuthenticateStop(SupplicantAdapterContext));
  ReleaseStatus(AcContextConfigWpa(SupplicantAdapterContext, 0));
}

void FillSupplicantCredentials(const ProfileApplyRecord& record) {
  SupplicantCredentialsType& c = SupplicantCredentials;
  c.UseLeap = c.UseMd5 = c.UsePeap = c.UseTls = c.UseTtls = FALSE;
  switch (record.AuthenProtocol) {
    case 0: c.UsePeap = TRUE; break;
    case 1: c.UseTls = TRUE; break;
    case 2: c.UseTtls = TRUE; break;
    case 3: c.UseMd5 = TRUE; break;
    default: break;
  }
  c.InnerProtocol = static_cast<int>(record.TunnelProtocol);
  CopyText(c.Identity, record.ID, sizeof(record.ID));
  CopyText(c.ServerName, record.ServerName, sizeof(record.ServerName));
  if (c.UseMd5) {
    CopyText(c.UserName, record.ID, sizeof(record.ID));
    CopyText(c.Password, record.Password, sizeof(record.Password));
  } else {
    CopyText(c.UserName, record.TunnelID, sizeof(record.TunnelID));
    CopyText(c.Password, record.TunnelPassword, sizeof(record.TunnelPassword));
  }
  CopyCert(&c.ServerCert, record.UseServerCert, record.ServerCertLen, record.ServerCertData);
  CopyCert(&c.ClientCert, record.UseClientCert, record.ClientCertLen, record.ClientCertData);
}

void StartSupplicant8021x(BOOL wpa) {
  ReleaseStatus(AcContextConfigWpa(SupplicantAdapterContext, wpa ? 1 : 0));
  UtilConfigCredentials(SupplicantAdapterContext);  // a failure is not reported; authentication starts
  StartSupplicantAuthentication();
}

BOOL UtilConfigCredentials(AcContext adapter) {
  const SupplicantCredentialsType& c = SupplicantCredentials;
  const AcCertificateBlock* server = CertArgument(c.ServerCert);
  const AcCertificateBlock* client = CertArgument(c.ClientCert);
  AcContext status = NULL;
  if (c.UseLeap) {
    status = AcContextConfigLeapCredentialsA(adapter, c.UserName, c.Password);
  } else if (c.UseMd5) {
    status = AcContextConfigMd5CredentialsA(adapter, c.UserName, c.Password);
  } else if (c.UsePeap) {
    status = AcContextConfigPeapCredentialsA(adapter, c.Identity, server, client, c.InnerProtocol, c.UserName,
                                             c.Password, c.ServerName, 1, 1);
  } else if (c.UseTls) {
    status = AcContextConfigTLSCredentialsA(adapter, c.Identity, server, client, c.ServerName, 0, 1);
  } else if (c.UseTtls) {
    status = AcContextConfigTTLSCredentialsA(adapter, c.Identity, server, client, c.InnerProtocol, c.UserName,
                                             c.Password, c.ServerName, 1, 1);
  } else {
    std::fputs("UtilConfigCredentials: unknown authenticate method\n", stderr);
    return FALSE;
  }
  ReleaseStatus(status);
  return TRUE;
}

void StartSupplicantAuthentication() {
  // Both events exist before either is attached; the replaced ones are closed once the library holds
  // the new ones.
  HANDLE globalEvent = CreateEventA(NULL, FALSE, FALSE, NULL);
  HANDLE adapterEvent = CreateEventA(NULL, FALSE, FALSE, NULL);
  ReleaseStatus(AcContextAttachEvent(SupplicantGlobalContext, globalEvent));
  ReleaseStatus(AcContextAttachEvent(SupplicantAdapterContext, adapterEvent));
  ReplaceEvent(&SupplicantGlobalEvent, globalEvent);
  ReplaceEvent(&SupplicantAdapterEvent, adapterEvent);
  ReleaseStatus(AcAdapterAuthenticate(SupplicantAdapterContext, 0));
}

// ---- diagnostics ----

const char* SupplicantStatusNumberName(int number) {
  switch (number) {
    case 1: return "AcStatusNewAdapter";
    case 2: return "AcStatusRemoveAdapter";
    case 3: return "AcStatusNotAssociated";
    case 4: return "AcStatusNotConnected";
    case 10: return "AcStatus8021xStopped";
    case 11: return "AcStatus8021xGenericInvalid";
    case 12: return "AcStatus8021xGenericSuccess";
    case 13: return "AcStatus8021xConnecting";
    case 14: return "AcStatus8021xDisconnected";
    case 15: return "AcStatus8021xHeld";
    case 16: return "AcStatus8021xAuthenticated";
    case 18: return "AcStatus8021xAcquired";
    case 19: return "AcStatus8021xAuthenticating";
    case 20: return "AcStatus8021xLogoff";
    case 30: return "AcStatusSuccess";
    case 31: return "AcStatusEventAttached";
    case 32: return "AcStatusEventDetached";
    case 33: return "AcStatusNoStatusChange";
    case 40: return "AcErrorBufferTooSmall";
    case 41: return "AcErrorFailure";
    case 42: return "AcErrorInitializationFailure";
    case 43: return "AcErrorKernelOutOfEventHandles";
    case 45: return "AcErrorNoMoreAdapters";
    case 46: return "AcErrorNotAdapterContext";
    case 47: return "AcErrorNotCorrectContext";
    case 48: return "AcErrorNotCorrectContextForEvent";
    case 49: return "AcErrorNotGlobalContext";
    case 50: return "AcErrorNotIteratorContext";
    case 51: return "AcErrorNullFunctionParamater";
    case 52: return "AcErrorNullContext";
    case 53: return "AcErrorOnlyOneCredentialsContext";
    case 54: return "AcErrorOnlyOneGlobalContext";
    case 55: return "AcErrorOnlyOneIteratorContext";
    case 56: return "AcErrorOnlyOneRemoveContext";
    case 57: return "AcErrorOnlyOneStatusContext";
    case 59: return "AcErrorInvalidParameter";
    case 60: return "AcStatus8021xClientGenericRejected";
    case 61: return "AcStatus8021xClientIdentityRejected";
    case 62: return "AcStatus8021xClientPasswordRejected";
    case 63: return "AcStatus8021xEapMethodRejected";
    case 64: return "AcStatus8021xInvalidServerCertificate";
    case 65: return "AcStatus8021xInvalidServerGeneric";
    case 66: return "AcStatus8021xInvalidServerIdentity";
    case 67: return "AcStatus8021xNoAAAServer";
    case 68: return "AcStatus8021xSuccessButInvalidKey";
    case 69: return "AcStatus8021xSuccessKeyReceived";
    case 70: return "AcStatus8021xTlsCertificateRejected";
    case 71: return "AcStatus8021xUnexpectedEarlySuccess";
    case 72: return "AcStatus8021xUnknown";
    case 73: return "AcStatus8021xWaitingForKey";
    case 74: return "AcStatus8021xLeapChallengeToApFailed";
    case 75: return "AcStatus8021xRogueAuthenticationTimeout";
    case 76: return "AcStatus8021xSpecial1AuthenticationTimeout";
    case 80: return "AcStatusDhcpStarting";
    case 81: return "AcStatusDhcpReleasing";
    case 82: return "AcStatusDhcpRenewing";
    case 83: return "AcStatusDhcpSuccess";
    case 84: return "AcStatusDhcpFailure";
    default: return number >= 1 && number <= 84 ? "?AcStatusEnum?" : "?";
  }
}

const char* SupplicantStatusName(AcContext status) { return SupplicantStatusNumberName(AcStatusNumber(status)); }

const char* CredentialsTypeName(int type) {
  static const char* const kNames[] = {"CredentialsTypeUnknown", "Identity", "Ttls", "Tls",
                                       "MD5", "Leap", "Peap", "PeapGtcPassword"};
  return type >= 0 && type < 8 ? kNames[type] : "?AcEapMethodEnum?";
}
