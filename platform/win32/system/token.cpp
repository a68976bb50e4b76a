// The process token and SIDs: enough of the security API for a program to ask whether its user is an
// administrator. The token's groups follow the machine's "admin" and "token_groups" settings.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "win32/handles.h"
#include "win32/machine.h"
#include "win32/system.h"

namespace {

constexpr DWORD kGroupAttributes = SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;
// The machine's own domain part of its local accounts' SIDs.
constexpr DWORD kMachineDomain[] = {0x15A2C1E3, 0x3F4D6B29, 0x7C18E450};

// A SID held as its bytes, in the Windows layout.
struct SidBytes {
  std::vector<BYTE> bytes;
  DWORD attributes = kGroupAttributes;
};

SidBytes MakeSid(BYTE authority, std::initializer_list<DWORD> subs, DWORD attributes = kGroupAttributes) {
  SidBytes sid;
  sid.attributes = attributes;
  sid.bytes.assign(8 + 4 * subs.size(), 0);
  sid.bytes[0] = SID_REVISION;
  sid.bytes[1] = static_cast<BYTE>(subs.size());
  sid.bytes[7] = authority;
  size_t at = 8;
  for (DWORD sub : subs) {
    std::memcpy(&sid.bytes[at], &sub, 4);
    at += 4;
  }
  return sid;
}

bool FamilyHasTokens() { return zx::machine::CurrentOs().platform_id != VER_PLATFORM_WIN32_WINDOWS; }

// The 9x family and NT 4 know no ordinary users: everyone is an administrator there.
bool UserIsAdministrator() {
  const zx::machine::OsProfile& os = zx::machine::CurrentOs();
  if (!os.NtFamily() || os.major <= 4) return true;
  return zx::machine::Current().GetFlag("admin", true);
}

// The groups of a logged-on user of this machine. The Administrators group comes last, after any
// padding, so a reader that looks at part of the list does not find it by luck.
std::vector<SidBytes> UserGroups() {
  std::vector<SidBytes> groups;
  groups.push_back(MakeSid(5, {SECURITY_NT_NON_UNIQUE, kMachineDomain[0], kMachineDomain[1], kMachineDomain[2],
                               DOMAIN_GROUP_RID_USERS}));
  groups.push_back(MakeSid(1, {SECURITY_WORLD_RID}));
  groups.push_back(MakeSid(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS}));
  groups.push_back(MakeSid(5, {SECURITY_INTERACTIVE_RID}));
  groups.push_back(MakeSid(5, {SECURITY_AUTHENTICATED_USER_RID}));
  groups.push_back(MakeSid(5, {SECURITY_LOGON_IDS_RID, 0, 0x0001E2F4}, kGroupAttributes | SE_GROUP_LOGON_ID));
  groups.push_back(MakeSid(2, {SECURITY_LOCAL_RID}));
  bool admin = UserIsAdministrator();
  size_t wanted = static_cast<size_t>(std::clamp(zx::machine::Current().GetNumber("token_groups", 0), 0L, 4096L));
  size_t base = groups.size() + (admin ? 1 : 0);
  for (DWORD rid = 1100; groups.size() + (admin ? 1 : 0) < std::max(wanted, base); ++rid)
    groups.push_back(MakeSid(5, {SECURITY_NT_NON_UNIQUE, kMachineDomain[0], kMachineDomain[1], kMachineDomain[2], rid}));
  if (admin) groups.push_back(MakeSid(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}));
  return groups;
}

class TokenObject : public zx::handles::KernelObject {
 public:
  TokenObject(DWORD access, std::vector<SidBytes> groups) : access_(access), groups_(std::move(groups)) {}
  DWORD access() const { return access_; }
  const std::vector<SidBytes>& groups() const { return groups_; }

 private:
  DWORD access_;
  std::vector<SidBytes> groups_;
};

// TOKEN_GROUPS as Windows lays it out: the count, the array of {SID pointer, attributes}, then the
// SIDs themselves, all in the caller's buffer.
DWORD GroupsSize(const std::vector<SidBytes>& groups) {
  size_t size = offsetof(TOKEN_GROUPS, Groups) + groups.size() * sizeof(SID_AND_ATTRIBUTES);
  for (const SidBytes& g : groups) size += g.bytes.size();
  return static_cast<DWORD>(size);
}

void WriteGroups(const std::vector<SidBytes>& groups, BYTE* out) {
  DWORD count = static_cast<DWORD>(groups.size());
  std::memcpy(out, &count, sizeof count);
  BYTE* entry = out + offsetof(TOKEN_GROUPS, Groups);
  BYTE* sid = entry + groups.size() * sizeof(SID_AND_ATTRIBUTES);
  for (const SidBytes& g : groups) {
    SID_AND_ATTRIBUTES item{sid, g.attributes};
    std::memcpy(entry, &item, sizeof item);
    std::memcpy(sid, g.bytes.data(), g.bytes.size());
    entry += sizeof item;
    sid += g.bytes.size();
  }
}

// ----- SIDs handed out by AllocateAndInitializeSid -----

std::mutex g_sid_lock;
std::map<const void*, std::unique_ptr<BYTE[]>>& AllocatedSids() {
  static auto* sids = new std::map<const void*, std::unique_ptr<BYTE[]>>;
  return *sids;
}

const BYTE* SidView(PSID sid) { return static_cast<const BYTE*>(sid); }
DWORD SidLength(PSID sid) { return 8 + 4u * SidView(sid)[1]; }

bool GroupsContain(const std::vector<SidBytes>& groups, PSID sid) {
  return std::any_of(groups.begin(), groups.end(), [&](const SidBytes& g) {
    return (g.attributes & SE_GROUP_ENABLED) && !(g.attributes & SE_GROUP_USE_FOR_DENY_ONLY) &&
           g.bytes.size() == SidLength(sid) && std::memcmp(g.bytes.data(), sid, g.bytes.size()) == 0;
  });
}

}  // namespace

BOOL WINAPI OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle) {
  if (!FamilyHasTokens()) return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), FALSE;
  if (!TokenHandle) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if (ProcessHandle != GetCurrentProcess()) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  *TokenHandle = zx::handles::Insert(std::make_unique<TokenObject>(DesiredAccess, UserGroups()));
  return TRUE;
}

BOOL WINAPI GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass,
                                LPVOID TokenInformation, DWORD TokenInformationLength, PDWORD ReturnLength) {
  auto* token = zx::handles::LookupAs<TokenObject>(TokenHandle);
  if (!token) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  if (!(token->access() & TOKEN_QUERY)) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  if (TokenInformationClass != TokenGroups || !ReturnLength) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  DWORD needed = GroupsSize(token->groups());
  *ReturnLength = needed;
  if (!TokenInformation || TokenInformationLength < needed) return SetLastError(ERROR_INSUFFICIENT_BUFFER), FALSE;
  WriteGroups(token->groups(), static_cast<BYTE*>(TokenInformation));
  return TRUE;
}

BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority, BYTE nSubAuthorityCount,
                                     DWORD nSubAuthority0, DWORD nSubAuthority1, DWORD nSubAuthority2,
                                     DWORD nSubAuthority3, DWORD nSubAuthority4, DWORD nSubAuthority5,
                                     DWORD nSubAuthority6, DWORD nSubAuthority7, PSID* pSid) {
  if (!pIdentifierAuthority || !pSid || nSubAuthorityCount > 8) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  const DWORD subs[8] = {nSubAuthority0, nSubAuthority1, nSubAuthority2, nSubAuthority3,
                         nSubAuthority4, nSubAuthority5, nSubAuthority6, nSubAuthority7};
  size_t size = 8 + 4u * nSubAuthorityCount;
  auto bytes = std::make_unique<BYTE[]>(size);
  bytes[0] = SID_REVISION;
  bytes[1] = nSubAuthorityCount;
  std::memcpy(&bytes[2], pIdentifierAuthority->Value, 6);
  std::memcpy(&bytes[8], subs, 4u * nSubAuthorityCount);
  std::lock_guard<std::mutex> guard(g_sid_lock);
  *pSid = bytes.get();
  AllocatedSids().emplace(bytes.get(), std::move(bytes));
  return TRUE;
}

PVOID WINAPI FreeSid(PSID pSid) {
  std::lock_guard<std::mutex> guard(g_sid_lock);
  auto it = AllocatedSids().find(pSid);
  if (it == AllocatedSids().end()) return pSid;  // not ours to free: left alone
  AllocatedSids().erase(it);
  return nullptr;
}

BOOL WINAPI IsValidSid(PSID pSid) {
  if (!pSid) return FALSE;
  const BYTE* b = SidView(pSid);
  return b[0] == SID_REVISION && b[1] <= SID_MAX_SUB_AUTHORITIES;
}

DWORD WINAPI GetLengthSid(PSID pSid) { return IsValidSid(pSid) ? SidLength(pSid) : 0; }

BOOL WINAPI EqualSid(PSID pSid1, PSID pSid2) {
  if (!IsValidSid(pSid1) || !IsValidSid(pSid2)) return SetLastError(ERROR_INVALID_SID), FALSE;
  SetLastError(ERROR_SUCCESS);
  DWORD length = SidLength(pSid1);
  return length == SidLength(pSid2) && std::memcmp(pSid1, pSid2, length) == 0;
}

BOOL WINAPI CheckTokenMembership(HANDLE TokenHandle, PSID SidToCheck, PBOOL IsMember) {
  if (!FamilyHasTokens()) return SetLastError(ERROR_CALL_NOT_IMPLEMENTED), FALSE;
  if (!IsMember || !IsValidSid(SidToCheck)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if (!TokenHandle) {
    *IsMember = GroupsContain(UserGroups(), SidToCheck);
    return TRUE;
  }
  auto* token = zx::handles::LookupAs<TokenObject>(TokenHandle);
  if (!token) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  if (!(token->access() & TOKEN_QUERY)) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  *IsMember = GroupsContain(token->groups(), SidToCheck);
  return TRUE;
}
