// Sample routines for the supplicant library, kept for trying the library out by hand; no path of the
// engine calls them. Each releases every context it is given, except the copies it keeps on purpose.
#include <cstdio>
#include <cstring>

#include "Supplicant.h"

namespace {

void ReleaseStatus(AcContext status) {
  if (status != NULL) AcContextRelease(status);
}

BOOL Succeeded(AcContext status) {
  BOOL ok = AcStatusNumber(status) == AcStatusSuccess;
  ReleaseStatus(status);
  return ok;
}

// The adapter's name begins with prefix.
BOOL NameBeginsWith(AcContext adapter, LPCSTR prefix) {
  CHAR name[AC_MAX_TEXT + 1] = {};
  if (!Succeeded(AcAdapterGetNameA(adapter, name, sizeof(name)))) return FALSE;
  return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

BOOL SameName(AcContext a, AcContext b) {
  CHAR name[AC_MAX_TEXT + 1] = {};
  return Succeeded(AcAdapterGetNameA(a, name, sizeof(name))) && NameBeginsWith(b, name);
}

void Keep(AcContext adapter, AcContext* kept) {
  if (*kept != NULL) AcContextRelease(*kept);
  *kept = AcContextCopyHandle(adapter);
}

void ReadLine(CHAR* buffer, int size) {
  if (std::fgets(buffer, size, stdin) == NULL) buffer[0] = '\0';
  buffer[std::strcspn(buffer, "\r\n")] = '\0';
}

}  // namespace

BOOL GetAdapterContext(AcContext global, LPCSTR adapterName, AcContext* kept) {
  AcContext status = AcGlobalQueryStatus(global);
  int number = AcStatusNumber(status);
  BOOL changed = FALSE;
  if (number == AcStatusNewAdapter || number == AcStatusRemoveAdapter) {
    AcContext adapter = AcStatusGetAdapter(status);
    if (AcContextType(adapter) == AcContextTypeAdapter) {
      if (number == AcStatusNewAdapter && NameBeginsWith(adapter, adapterName)) {
        Keep(adapter, kept);
        changed = TRUE;
      } else if (number == AcStatusRemoveAdapter && *kept != NULL && SameName(adapter, *kept)) {
        AcContextRelease(*kept);
        *kept = NULL;
        changed = TRUE;
      }
    }
    ReleaseStatus(adapter);
  }
  ReleaseStatus(status);
  return changed;
}

BOOL TestIterateAdapters(AcContext global, LPCSTR adapterName, DWORD sleepMs, AcContext* kept) {
  AcContext iterator = AcIterateAdapters(global);
  BOOL found = FALSE;
  if (AcContextType(iterator) == AcContextTypeAdapterIterator) {
    for (;;) {
      AcContext entry = AcIterateAdaptersNext(iterator);
      BOOL isAdapter = AcContextType(entry) == AcContextTypeAdapter;
      if (isAdapter && !found && NameBeginsWith(entry, adapterName)) {
        Keep(entry, kept);
        found = TRUE;
      }
      ReleaseStatus(entry);
      if (!isAdapter) break;
      if (sleepMs != 0) Sleep(sleepMs);
    }
  }
  ReleaseStatus(iterator);
  return found;
}

BOOL TestQueryAdapter(AcContext adapter) {
  AcContext query = AcAdapterQueryCredentials(adapter);
  BOOL answered = FALSE;
  if (AcContextType(query) == AcContextTypeCredentialsQuery) {
    std::printf("credentials asked: %s\n", CredentialsTypeName(AcCredentialsNumber(query)));
    answered = ReadConsoleCredentials() && UtilConfigCredentials(adapter);
  }
  ReleaseStatus(query);
  return answered;
}

BOOL TestAdapterStats(AcContext adapter, AcAdapterStatistics* statistics) {
  std::memset(statistics, 0, sizeof(*statistics));
  statistics->Size = sizeof(*statistics);
  return Succeeded(AcAdapterGetStatistics(adapter, statistics));
}

BOOL TestEvents(AcContext context, HANDLE* event) {
  HANDLE created = CreateEventA(NULL, FALSE, FALSE, NULL);
  ReleaseStatus(AcContextAttachEvent(context, created));
  if (*event != NULL && *event != INVALID_HANDLE_VALUE) CloseHandle(*event);
  *event = created;
  HANDLE attached = NULL;
  return Succeeded(AcContextGetEvent(context, &attached)) && attached == created;
}

BOOL TestContextCopyHandle(AcContext context) {
  AcContext copy = AcContextCopyHandle(context);
  BOOL ok = AcContextType(copy) == AcContextType(context);
  ReleaseStatus(copy);
  return ok;
}

BOOL TestContextConfigValues(AcContext adapter) { return Succeeded(AcAdapterSet8021xValues(adapter, 5, 10, 5, 7)); }

BOOL TestContextConfigWpaPskAscii(AcContext adapter, LPCSTR passPhrase) {
  return Succeeded(AcContextConfigWpaPskAscii(adapter, passPhrase));
}

BOOL ReadConsoleCredentials() {
  std::printf("user name: ");
  ReadLine(SupplicantCredentials.UserName, SUPPLICANT_TEXT_SIZE);
  std::printf("password: ");
  ReadLine(SupplicantCredentials.Password, SUPPLICANT_TEXT_SIZE);
  return SupplicantCredentials.UserName[0] != '\0';
}
