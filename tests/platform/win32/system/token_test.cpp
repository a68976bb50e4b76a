/*
 * Tests the emulated token and SID functions: whether the process token lists the Administrators
 * group under each os, admin and token_groups setting, the two-call size protocol of
 * GetTokenInformation, and the allocation, comparison, membership checks and freeing of SIDs.
 * CheckAdministrator follows a program's path. It allocates the SID, opens the process token with
 * TOKEN_QUERY, reads TokenGroups into 1024 bytes, retries with the reported size, and compares
 * each group with EqualSid. The token is closed and the SID freed on every path after allocation,
 * and the table test checks that the open-handle count ends where it began.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "machine_fixture.h"
#include "win32/handles.h"
#include "win32/system.h"

namespace {

class TokenTest : public zx::testing::MachineTest {};

// Records what CheckAdministrator saw, so a refusal can be told apart from a negative answer.
struct AdminCheck {
  bool answered = false;  // false: a call failed, the caller's flag stays as it was
  bool admin = false;
  // first_error and reported_size keep the first GetTokenInformation failure even when the retry
  // succeeds.
  DWORD first_error = 0;
  DWORD reported_size = 0;
};

// What a program does: the Administrators SID, the process token, its groups into 1024 bytes and,
// when that is too small, again into a buffer of the reported size.
AdminCheck CheckAdministrator() {
  AdminCheck result;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  // A failed allocation returns with answered still false and nothing to free.
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                &admins))
    return result;
  HANDLE token = nullptr;
  // If the token cannot be opened, answered stays false and only the SID is freed.
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    std::vector<BYTE> buffer(1024);
    DWORD size = 0;
    BOOL ok = GetTokenInformation(token, TokenGroups, buffer.data(), 1024, &size);
    if (!ok) {
      result.first_error = GetLastError();
      result.reported_size = size;
      // Only a too-small buffer is retried, with exactly the reported size. The table expects that
      // size to exceed 1024 in the rows with token_groups 40.
      if (result.first_error == ERROR_INSUFFICIENT_BUFFER) {
        buffer.assign(size, 0);
        ok = GetTokenInformation(token, TokenGroups, buffer.data(), size, &size);
      }
    }
    if (ok) {
      result.answered = true;
      // The group entries point at SIDs that lie inside this buffer (checked in
      // GroupListLayoutAndSizeProtocol), so they are compared before the vector goes away.
      auto* groups = reinterpret_cast<TOKEN_GROUPS*>(buffer.data());
      for (DWORD i = 0; i < groups->GroupCount; ++i)
        if (EqualSid(groups->Groups[i].Sid, admins)) result.admin = true;
    }
    CloseHandle(token);
  }
  // FreeSid returns null once the SID is freed; SidsAndMembership shows it returns the pointer
  // otherwise.
  EXPECT_EQ(FreeSid(admins), nullptr);
  return result;
}

// Each row sets the machine profile, then checks the answer and the first error. nt4 reports admin
// even with admin=no, and 98se gives no answer. Rows with token_groups 40 expect the 1024-byte
// read to fail, and the retry must still find the same membership.
TEST_F(TokenTest, AdministratorsGroupFollowsTheMachine) {
  struct Case {
    const char* os;
    const char* admin;
    const char* token_groups;
    bool answered;
    bool is_admin;
    DWORD first_error;
  } cases[] = {
      {"xp", "yes", "0", true, true, 0},
      {"xp", "no", "0", true, false, 0},
      {"2000", "no", "0", true, false, 0},
      {"vista", "yes", "0", true, true, 0},
      {"nt4", "no", "0", true, true, 0},  // NT 4 knows no ordinary users
      {"xp", "yes", "40", true, true, ERROR_INSUFFICIENT_BUFFER},
      {"xp", "no", "40", true, false, ERROR_INSUFFICIENT_BUFFER},
      {"98se", "no", "0", false, false, 0},  // no tokens on the 9x family
  };
  // Counting open handles before and after shows that every CheckAdministrator call closed its
  // token.
  size_t open_before = zx::handles::OpenCount();
  for (const Case& c : cases) {
    Set("os", c.os);
    Set("admin", c.admin);
    Set("token_groups", c.token_groups);
    AdminCheck check = CheckAdministrator();
    std::string label = std::string(c.os) + " admin=" + c.admin + " groups=" + c.token_groups;
    EXPECT_EQ(check.answered, c.answered) << label;
    EXPECT_EQ(check.admin, c.is_admin) << label;
    EXPECT_EQ(check.first_error, c.first_error) << label;
    if (c.first_error) {
      EXPECT_GT(check.reported_size, 1024u) << label;
    }
  }
  EXPECT_EQ(zx::handles::OpenCount(), open_before);
}

TEST_F(TokenTest, GroupListLayoutAndSizeProtocol) {
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  DWORD needed = 0;
  // A null buffer of size 0 fails but sets needed. One byte less than needed also fails and
  // reports the same size. Only the exact size succeeds.
  EXPECT_FALSE(GetTokenInformation(token, TokenGroups, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_GT(needed, sizeof(TOKEN_GROUPS));
  std::vector<BYTE> buffer(needed - 1);
  DWORD again = 0;
  EXPECT_FALSE(GetTokenInformation(token, TokenGroups, buffer.data(), needed - 1, &again));
  EXPECT_EQ(again, needed);
  buffer.assign(needed, 0);
  ASSERT_TRUE(GetTokenInformation(token, TokenGroups, buffer.data(), needed, &again));

  // At least two groups are expected. Every SID must start and end inside the caller's buffer, be
  // valid, and be marked enabled.
  auto* groups = reinterpret_cast<TOKEN_GROUPS*>(buffer.data());
  ASSERT_GE(groups->GroupCount, 2u);
  for (DWORD i = 0; i < groups->GroupCount; ++i) {
    auto* sid = static_cast<BYTE*>(groups->Groups[i].Sid);
    ASSERT_GE(sid, buffer.data()) << "every SID lies in the caller's buffer";
    ASSERT_LE(sid + GetLengthSid(sid), buffer.data() + buffer.size());
    EXPECT_TRUE(IsValidSid(sid));
    EXPECT_TRUE(groups->Groups[i].Attributes & SE_GROUP_ENABLED);
  }
  // TokenPrivileges is refused with ERROR_INVALID_PARAMETER even with a buffer that is large
  // enough.
  EXPECT_FALSE(GetTokenInformation(token, TokenPrivileges, buffer.data(), needed, &again));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  CloseHandle(token);

  // A handle opened only for TOKEN_ADJUST_DEFAULT may not query. A made-up process handle cannot
  // be opened.
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_DEFAULT, &token));
  EXPECT_FALSE(GetTokenInformation(token, TokenGroups, buffer.data(), needed, &again));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << "querying needs TOKEN_QUERY";
  CloseHandle(token);
  EXPECT_FALSE(OpenProcessToken(reinterpret_cast<HANDLE>(0x1234), TOKEN_QUERY, &token));
}

// admins2 repeats the two sub-authorities of admins with 9 in the unused slots. users differs in
// the second sub-authority, and everyone uses the world authority with one.
TEST_F(TokenTest, SidsAndMembership) {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID admins = nullptr, admins2 = nullptr, users = nullptr, everyone = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, 32, 544, 0, 0, 0, 0, 0, 0, &admins));
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, 32, 544, 9, 9, 9, 9, 9, 9, &admins2));
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, 32, 545, 0, 0, 0, 0, 0, 0, &users));
  ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, 0, 0, 0, 0, 0, 0, 0, 0, &everyone));
  const BYTE expected[] = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 2, 0, 0};  // S-1-5-32-544
  // The length is the array's 16 bytes, so only the count of sub-authorities given is stored and
  // the unused slots do not enlarge the SID.
  EXPECT_EQ(GetLengthSid(admins), sizeof expected);
  EXPECT_EQ(std::memcmp(admins, expected, sizeof expected), 0);
  EXPECT_TRUE(EqualSid(admins, admins2)) << "unused sub-authorities are not part of the SID";
  EXPECT_FALSE(EqualSid(admins, users));

  Set("admin", "no");
  // member starts TRUE, so the call must actively write FALSE. A null token checks the current
  // process; with admin=no it is outside Administrators but still in Everyone.
  BOOL member = TRUE;
  ASSERT_TRUE(CheckTokenMembership(nullptr, admins, &member));
  EXPECT_FALSE(member);
  ASSERT_TRUE(CheckTokenMembership(nullptr, everyone, &member));
  EXPECT_TRUE(member);
  // After admin=yes, an explicit TOKEN_QUERY handle reports Administrators membership.
  Set("admin", "yes");
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  ASSERT_TRUE(CheckTokenMembership(token, admins, &member));
  EXPECT_TRUE(member);
  CloseHandle(token);

  // A SID built in a local array was never handed out by AllocateAndInitializeSid, so FreeSid
  // returns it. Each allocated SID frees to null once, and a second free returns the pointer
  // again.
  BYTE foreign[16] = {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  EXPECT_EQ(FreeSid(foreign), foreign) << "a SID not handed out is not freed";
  for (PSID sid : {admins, admins2, users, everyone}) EXPECT_EQ(FreeSid(sid), nullptr);
  EXPECT_EQ(FreeSid(admins), admins) << "nor one freed already";
}

}  // namespace
