// The registry calls as the programs use them: sizes, types, buffers, names, order, rights, deletion.
#include <shlwapi.h>

#include <cstring>
#include <vector>

#include "registry_fixture.h"

namespace zx::registry::testing {
namespace {

std::vector<BYTE> Bytes(const char* data, size_t size) { return std::vector<BYTE>(data, data + size); }

struct Stored {
  LONG result;
  DWORD type;
  std::vector<BYTE> data;
};

Stored Query(HKEY key, const char* name) {
  DWORD type = 0, size = 0;
  LONG r = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
  if (r != ERROR_SUCCESS) return {r, 0, {}};
  std::vector<BYTE> data(size + 8, 0xCC);
  DWORD got = static_cast<DWORD>(data.size());
  r = RegQueryValueExA(key, name, nullptr, &type, data.data(), &got);
  data.resize(got);
  return {r, type, data};
}

using RegistryCalls = RegistryTest;

TEST_F(RegistryCalls, StoredBytesAndReportedSizesByType) {
  struct Case {
    const char* what;
    DWORD type;
    std::vector<BYTE> written;
    std::vector<BYTE> stored;
  } cases[] = {
      {"text without NUL gains one", REG_SZ, Bytes("0123456789", 10), Bytes("0123456789", 11)},
      {"empty text stays empty", REG_SZ, {}, {}},
      {"text with its NUL as given", REG_SZ, Bytes("abc", 4), Bytes("abc", 4)},
      {"a lone NUL", REG_SZ, Bytes("", 1), Bytes("", 1)},
      {"inner NUL kept, final one added", REG_SZ, Bytes("a\0b", 3), Bytes("a\0b", 4)},
      {"text with line breaks and quotes", REG_SZ, Bytes("a\"b\\c\r\nd", 8), Bytes("a\"b\\c\r\nd", 9)},
      {"expandable text gains a NUL too", REG_EXPAND_SZ, Bytes("%SystemRoot%", 12), Bytes("%SystemRoot%", 13)},
      {"multi text of one NUL", REG_MULTI_SZ, Bytes("", 1), Bytes("", 1)},
      {"multi text as given", REG_MULTI_SZ, Bytes("a\0bc\0", 6), Bytes("a\0bc\0", 6)},
      {"binary never gains a NUL", REG_BINARY, Bytes("\x01\x00\xff", 3), Bytes("\x01\x00\xff", 3)},
      {"empty binary", REG_BINARY, {}, {}},
      {"dword", REG_DWORD, Bytes("\x00\x80\x00\x00", 4), Bytes("\x00\x80\x00\x00", 4)},
      {"short dword kept short", REG_DWORD, Bytes("\x05\x00", 2), Bytes("\x05\x00", 2)},
      {"qword", REG_QWORD, Bytes("\x01\x02\x03\x04\x05\x06\x07\x08", 8), Bytes("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
      {"unknown type", 0x1234, Bytes("xyz", 3), Bytes("xyz", 3)},
  };
  HKEY key = Create("Software\\Sizes");
  for (const Case& c : cases) {
    ASSERT_EQ(RegSetValueExA(key, c.what, 0, c.type, c.written.data(), static_cast<DWORD>(c.written.size())),
              ERROR_SUCCESS)
        << c.what;
  }
  for (int pass = 0; pass < 2; ++pass) {  // as written, then as read back from the file by a new copy
    for (const Case& c : cases) {
      Stored s = Query(key, c.what);
      EXPECT_EQ(s.result, ERROR_SUCCESS) << c.what;
      EXPECT_EQ(s.type, c.type) << c.what;
      EXPECT_EQ(s.data, c.stored) << c.what << (pass ? " (after reading the file)" : "");
    }
    RereadFromFile();
  }
  RegCloseKey(key);
}

TEST_F(RegistryCalls, SmallBuffersGiveMoreDataTheSizeAndAnUntouchedBuffer) {
  HKEY key = Create("Software\\Buffers");
  SetText(key, "WEPKey1", "0123456789");                 // reports 11
  SetText(key, "Long", std::string(128, 'x'));           // 129: does not fit the programs' 128 bytes
  struct Case {
    const char* name;
    DWORD buffer;
    LONG result;
    DWORD size;
  } cases[] = {
      {"WEPKey1", 0, ERROR_MORE_DATA, 11},   {"WEPKey1", 10, ERROR_MORE_DATA, 11}, {"WEPKey1", 11, ERROR_SUCCESS, 11},
      {"WEPKey1", 128, ERROR_SUCCESS, 11},   {"Long", 128, ERROR_MORE_DATA, 129},  {"Long", 129, ERROR_SUCCESS, 129},
      {"Missing", 128, ERROR_FILE_NOT_FOUND, 128},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> buffer(256, 0xCC);
    DWORD size = c.buffer, type = 0;
    LONG r = RegQueryValueExA(key, c.name, nullptr, &type, buffer.data(), &size);
    EXPECT_EQ(r, c.result) << c.name << " in " << c.buffer;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.result)) << "the call sets the thread's last error";
    EXPECT_EQ(size, c.size) << c.name << " in " << c.buffer;
    if (r != ERROR_SUCCESS) {
      EXPECT_EQ(buffer, std::vector<BYTE>(256, 0xCC)) << c.name << ": the buffer stays as it was";
    } else {
      EXPECT_EQ(buffer[c.size - 1], 0) << "the stored NUL";
      EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    }
  }
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(key, "WEPKey1", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 11u) << "no buffer: only the size";
  BYTE one = 0;
  EXPECT_EQ(RegQueryValueExA(key, "WEPKey1", nullptr, nullptr, &one, nullptr), ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
}

TEST_F(RegistryCalls, NamesIgnoreCaseAndPathsTolerateStraySeparators) {
  HKEY station = Create("System\\Zx\\Profile\\Station");
  HKEY home = Create("System\\Zx\\Profile\\Station\\Home");
  SetText(home, "SSID", "home");
  SetText(station, "Marker", "station");
  HKEY zx = Create("SYSTEM\\zx");
  struct Case {
    HKEY base;
    const char* path;
    LONG result;
    const char* marker_value;  // the value "Marker" or "SSID" seen through the opened key
  } cases[] = {
      {HKEY_LOCAL_MACHINE, "system\\ZX\\profile\\STATION\\home", ERROR_SUCCESS, "home"},
      {HKEY_LOCAL_MACHINE, "\\System\\Zx\\Profile\\Station\\Home", ERROR_SUCCESS, "home"},
      {HKEY_LOCAL_MACHINE, "System\\\\Zx\\\\\\Profile\\Station\\Home\\", ERROR_SUCCESS, "home"},
      {HKEY_LOCAL_MACHINE, "System\\Zx\\Profile\\Station\\", ERROR_SUCCESS, "station"},
      {zx, "\\Profile\\Station", ERROR_SUCCESS, "station"},
      {zx, "Profile\\Station\\\\Home", ERROR_SUCCESS, "home"},
      {station, "", ERROR_SUCCESS, "station"},
      {station, nullptr, ERROR_SUCCESS, "station"},
      {station, "\\", ERROR_SUCCESS, "station"},
      {HKEY_LOCAL_MACHINE, "System\\Zx\\Profile\\Station\\Office", ERROR_FILE_NOT_FOUND, nullptr},
      {HKEY_LOCAL_MACHINE, "System\\Zx\\Profile\\Station\\Hom", ERROR_FILE_NOT_FOUND, nullptr},
  };
  for (const Case& c : cases) {
    HKEY key = reinterpret_cast<HKEY>(1);
    LONG r = RegOpenKeyExA(c.base, c.path, 0, KEY_READ, &key);
    EXPECT_EQ(r, c.result) << (c.path ? c.path : "(null)");
    if (r != ERROR_SUCCESS) {
      EXPECT_EQ(key, nullptr);
      continue;
    }
    Stored s = Query(key, std::string(c.marker_value) == "home" ? "ssid" : "MARKER");
    EXPECT_EQ(s.data, Bytes(c.marker_value, std::strlen(c.marker_value) + 1)) << c.path;
    RegCloseKey(key);
  }

  // Case is preserved: the first spelling of a key or value stays, whatever spelling writes it later.
  SetText(home, "ssid", "other");
  char name[64];
  DWORD chars = sizeof name, size = 0;
  ASSERT_EQ(RegEnumValueA(home, 0, name, &chars, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_STREQ(name, "SSID");
  chars = sizeof name;
  ASSERT_EQ(RegEnumKeyExA(station, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "Home");
  EXPECT_EQ(chars, 4u);
  for (HKEY k : {station, home, zx}) RegCloseKey(k);
}

TEST_F(RegistryCalls, CreateMakesMissingParentsAndReportsTheDisposition) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "System\\Driver\\Profile\\Station\\Net", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "system\\driver\\PROFILE", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  HKEY sub = nullptr;
  ASSERT_EQ(RegCreateKeyExA(key, "\\Station\\Other\\", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  RegCloseKey(sub);
  EXPECT_EQ(RegCreateKeyExA(key, "Bad\nName", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
            ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\Driver\\Profile\\Station\\Other", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(RegistryCalls, EnumerationOrderIsSortedForKeysAndCreationOrderForValues) {
  HKEY parent = Create("Software\\Order");
  for (const char* n : {"b", "A", "c", "B2", "a1", "Zeta", "_x", "10", "9"}) RegCloseKey(Create((std::string("Software\\Order\\") + n).c_str()));
  for (const char* n : {"x3", "x1", "x2"}) SetText(parent, n, n);
  SetText(parent, "X1", "rewritten");  // keeps its place
  SetText(parent, "gone", "");
  ASSERT_EQ(RegDeleteValueA(parent, "GONE"), ERROR_SUCCESS);
  SetText(parent, "x0", "last");
  const std::vector<std::string> keys = {"10", "9", "A", "a1", "b", "B2", "c", "Zeta", "_x"};
  const std::vector<std::string> values = {"x3", "x1", "x2", "x0"};

  for (int pass = 0; pass < 2; ++pass) {  // this process, then a fresh copy read from the file
    std::vector<std::string> seen;
    char name[32];
    DWORD i = 0, chars = sizeof name;
    LONG r;
    while ((r = RegEnumKeyExA(parent, i, name, &chars, nullptr, nullptr, nullptr, nullptr)) == ERROR_SUCCESS) {
      seen.emplace_back(name, chars);
      chars = sizeof name;
      ++i;
    }
    EXPECT_EQ(r, ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(seen, keys);
    seen.clear();
    DWORD size = 0;
    BYTE data[260];
    for (i = 0, chars = sizeof name, size = sizeof data;
         (r = RegEnumValueA(parent, i, name, &chars, nullptr, nullptr, data, &size)) == ERROR_SUCCESS; ++i) {
      seen.emplace_back(name, chars);
      chars = sizeof name;
      size = sizeof data;
    }
    EXPECT_EQ(r, ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(seen, values);
    RereadFromFile();
  }
  RegCloseKey(parent);
}

TEST_F(RegistryCalls, EnumeratedNamesThatDoNotFitFailInsteadOfBeingCut) {
  HKEY parent = Create("Software\\Names");
  std::string fits(31, 'f'), too_long(32, 'l');
  RegCloseKey(Create(("Software\\Names\\" + fits).c_str()));
  RegCloseKey(Create(("Software\\Names\\" + too_long).c_str()));
  SetText(parent, too_long.c_str(), "0123456789");
  struct Case {
    DWORD index;
    DWORD chars;
    LONG result;
  } keys[] = {{0, 32, ERROR_SUCCESS}, {1, 32, ERROR_MORE_DATA}, {1, 33, ERROR_SUCCESS}, {0, 31, ERROR_MORE_DATA},
              {2, 64, ERROR_NO_MORE_ITEMS}};
  for (const Case& c : keys) {
    char name[64];
    std::memset(name, '#', sizeof name);
    DWORD chars = c.chars;
    EXPECT_EQ(RegEnumKeyExA(parent, c.index, name, &chars, nullptr, nullptr, nullptr, nullptr), c.result)
        << c.index << " in " << c.chars;
    if (c.result == ERROR_MORE_DATA) {
      EXPECT_EQ(name[0], '#') << "nothing written";
      EXPECT_EQ(chars, c.chars);
    }
  }
  char name[64] = "#";
  DWORD chars = 32, size = 260;
  BYTE data[260];
  EXPECT_EQ(RegEnumValueA(parent, 0, name, &chars, nullptr, nullptr, data, &size), ERROR_MORE_DATA) << "name too long";
  EXPECT_EQ(name[0], '#');
  chars = 33;
  size = 10;
  EXPECT_EQ(RegEnumValueA(parent, 0, name, &chars, nullptr, nullptr, data, &size), ERROR_MORE_DATA) << "data too long";
  EXPECT_EQ(size, 11u);
  EXPECT_EQ(name[0], '#');
  size = 11;
  DWORD type = 0;
  EXPECT_EQ(RegEnumValueA(parent, 0, name, &chars, nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(chars, 32u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(std::memcmp(data, "0123456789", 11), 0);
  RegCloseKey(parent);
}

// What a user may do below HKEY_LOCAL_MACHINE, by Windows version and administrator flag.
TEST_F(RegistryCalls, WriteRightsBelowTheLocalMachineFollowTheUser) {
  struct Machine {
    const char* os;
    const char* admin;
    bool may_write;
  } machines[] = {
      {"xp", "yes", true},   {"xp", "no", false},   {"2000", "no", false}, {"vista", "no", false},
      {"98se", "no", true},  {"me", "no", true},    {"nt4", "no", true},   {"2003", "yes", true},
  };
  struct Request {
    const char* what;
    bool create;
    const char* path;
    REGSAM sam;
    bool needs_write;
  } requests[] = {
      {"open read", false, "System\\Existing", KEY_READ, false},
      {"open query", false, "System\\Existing", KEY_QUERY_VALUE, false},
      {"open all", false, "System\\Existing", KEY_ALL_ACCESS, true},
      {"open set value", false, "System\\Existing", KEY_SET_VALUE, true},
      {"open create subkey", false, "System\\Existing", KEY_CREATE_SUB_KEY, true},
      {"open generic write", false, "System\\Existing", GENERIC_WRITE, true},
      {"open maximum allowed", false, "System\\Existing", MAXIMUM_ALLOWED, false},
      {"create existing, read", true, "System\\Existing", KEY_READ, false},
      {"create existing, all", true, "System\\Existing", KEY_ALL_ACCESS, true},
      {"create missing, read", true, "System\\New", KEY_READ, true},
      {"create missing, all", true, "System\\New", KEY_ALL_ACCESS, true},
  };
  for (const Machine& m : machines) {
    UseMachine({{"os", m.os}, {"admin", m.admin}});
    zx::registry::Batch().CreateKey("HKLM\\System\\Existing").DeleteKey("HKLM\\System\\New").Commit();
    for (const Request& q : requests) {
      HKEY key = nullptr;
      LONG r = q.create ? RegCreateKeyExA(HKEY_LOCAL_MACHINE, q.path, 0, nullptr, 0, q.sam, nullptr, &key, nullptr)
                        : RegOpenKeyExA(HKEY_LOCAL_MACHINE, q.path, 0, q.sam, &key);
      bool allowed = m.may_write || !q.needs_write;
      EXPECT_EQ(r, allowed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED) << m.os << " admin=" << m.admin << ": " << q.what;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(r));
      if (r == ERROR_SUCCESS) RegCloseKey(key);
      if (!allowed) {
        EXPECT_EQ(key, nullptr);
      }
    }
    BYTE one = '1';
    EXPECT_EQ(RegSetValueExA(HKEY_LOCAL_MACHINE, "Direct", 0, REG_SZ, &one, 1),
              m.may_write ? ERROR_SUCCESS : ERROR_ACCESS_DENIED)
        << m.os << ": a value on the root itself";
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "System\\Existing"), m.may_write ? ERROR_SUCCESS : ERROR_ACCESS_DENIED)
        << m.os;
  }

  // Elsewhere, and below keys the machine opens to every user, a user writes freely.
  UseMachine({{"os", "xp"}, {"admin", "no"}, {"acl_user_writable", "Software\\Open;HKEY_LOCAL_MACHINE\\Software\\Too"}});
  for (auto [root, path] : {std::pair{HKEY_CURRENT_USER, "Software\\Mine"}, std::pair{HKEY_LOCAL_MACHINE, "software\\open\\x"},
                            std::pair{HKEY_LOCAL_MACHINE, "Software\\Too"}}) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS) << path;
    RegCloseKey(key);
  }
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Opener", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_ACCESS_DENIED)
      << "a name that only begins like an open key";
}

TEST_F(RegistryCalls, EveryHandleKeepsTheRightsItWasOpenedWith) {
  HKEY setup = Create("System\\Driver\\Default");
  SetText(setup, "Channel", "6");
  RegCloseKey(Create("System\\Driver\\Default\\Sub"));
  struct Operation {
    const char* what;
    REGSAM needed;
    LONG (*call)(HKEY);
  } operations[] = {
      {"query", KEY_QUERY_VALUE,
       [](HKEY k) { DWORD size = 0; return RegQueryValueExA(k, "Channel", nullptr, nullptr, nullptr, &size); }},
      {"enumerate values", KEY_QUERY_VALUE,
       [](HKEY k) { char n[64]; DWORD c = sizeof n; return RegEnumValueA(k, 0, n, &c, nullptr, nullptr, nullptr, nullptr); }},
      {"set", KEY_SET_VALUE,
       [](HKEY k) { return RegSetValueExA(k, "Channel", 0, REG_SZ, reinterpret_cast<const BYTE*>("7"), 1); }},
      {"delete value", KEY_SET_VALUE, [](HKEY k) { return RegDeleteValueA(k, "Nothing"); }},
      {"enumerate keys", KEY_ENUMERATE_SUB_KEYS,
       [](HKEY k) { char n[64]; DWORD c = sizeof n; return RegEnumKeyExA(k, 0, n, &c, nullptr, nullptr, nullptr, nullptr); }},
      {"create subkey", KEY_CREATE_SUB_KEY,
       [](HKEY k) {
         HKEY s = nullptr;
         LONG r = RegCreateKeyExA(k, "Fresh", 0, nullptr, 0, KEY_READ, nullptr, &s, nullptr);
         if (r == ERROR_SUCCESS) {
           RegCloseKey(s);
           RegDeleteKeyA(k, "Fresh");
         }
         return r;
       }},
  };
  for (REGSAM sam : {static_cast<REGSAM>(KEY_QUERY_VALUE), static_cast<REGSAM>(KEY_SET_VALUE),
                     static_cast<REGSAM>(KEY_READ), static_cast<REGSAM>(KEY_WRITE),
                     static_cast<REGSAM>(KEY_ALL_ACCESS), static_cast<REGSAM>(GENERIC_READ)}) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\Driver\\Default", 0, sam, &key), ERROR_SUCCESS);
    REGSAM granted = sam == GENERIC_READ ? static_cast<REGSAM>(KEY_READ) : sam;
    for (const Operation& op : operations) {
      LONG r = op.call(key);
      bool allowed = (granted & op.needed) == op.needed;
      if (allowed)
        EXPECT_NE(r, ERROR_ACCESS_DENIED) << op.what << " with 0x" << std::hex << sam;
      else
        EXPECT_EQ(r, ERROR_ACCESS_DENIED) << op.what << " with 0x" << std::hex << sam;
    }
    RegCloseKey(key);
  }
  RegCloseKey(setup);
}

TEST_F(RegistryCalls, HandlesOfDeletedKeysReportKeyDeleted) {
  HKEY station = Create("System\\Driver\\Profile\\Station");
  HKEY home = Create("System\\Driver\\Profile\\Station\\Home");
  SetText(home, "SSID", "home");
  ASSERT_EQ(SHDeleteKeyA(HKEY_LOCAL_MACHINE, "System\\Driver\\Profile"), ERROR_SUCCESS);
  DWORD size = 0;
  BYTE byte = 0;
  char name[32];
  DWORD chars = sizeof name;
  HKEY sub = nullptr;
  EXPECT_EQ(RegQueryValueExA(home, "SSID", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_KEY_DELETED));
  EXPECT_EQ(RegSetValueExA(home, "SSID", 0, REG_SZ, &byte, 1), ERROR_KEY_DELETED);
  EXPECT_EQ(RegEnumKeyExA(station, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  EXPECT_EQ(RegOpenKeyExA(station, "Home", 0, KEY_READ, &sub), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCreateKeyExA(station, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteValueA(home, "SSID"), ERROR_KEY_DELETED);
  HKEY check = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\Driver\\Profile", 0, KEY_READ, &check), ERROR_FILE_NOT_FOUND)
      << "the handle did not bring the key back";
  EXPECT_EQ(RegCloseKey(home), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(station), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(home), ERROR_INVALID_HANDLE) << "closed twice";
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

TEST_F(RegistryCalls, DeletingKeys) {
  auto exists = [](const char* path) {
    HKEY k = nullptr;
    LONG r = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &k);
    if (r == ERROR_SUCCESS) RegCloseKey(k);
    return r == ERROR_SUCCESS;
  };
  auto build = [] {
    zx::registry::Batch()
        .SetText("HKLM\\D\\Profile\\Station\\Home", "SSID", "home")
        .SetText("HKLM\\D\\Profile\\Station\\Home\\Deep\\Deeper", "x", "1")
        .SetText("HKLM\\D\\Profile\\Station\\Work", "SSID", "work")
        .Commit();
  };
  build();
  // RegDeleteKeyA takes only a key without subkeys on the NT family.
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "D\\Profile\\Station\\Home"), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(exists("D\\Profile\\Station\\Home\\Deep\\Deeper"));
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "d\\profile\\station\\WORK"), ERROR_SUCCESS);
  EXPECT_FALSE(exists("D\\Profile\\Station\\Work"));
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "D\\Profile\\Station\\Work"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, ""), ERROR_ACCESS_DENIED) << "a root stays";

  // SHDeleteKeyA takes the whole subtree, relative to an open key.
  HKEY station = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "D", 0, KEY_ALL_ACCESS, &station), ERROR_SUCCESS);
  HKEY station2 = nullptr;
  ASSERT_EQ(RegOpenKeyExA(station, "\\Profile\\Station", 0, KEY_ALL_ACCESS, &station2), ERROR_SUCCESS);
  EXPECT_EQ(SHDeleteKeyA(station2, "Home"), ERROR_SUCCESS);
  EXPECT_FALSE(exists("D\\Profile\\Station\\Home"));
  EXPECT_TRUE(exists("D\\Profile\\Station"));
  EXPECT_EQ(SHDeleteKeyA(station2, "Home"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(station2);

  // An empty subkey names the handle's own key, which needs the right to delete.
  HKEY read_only = nullptr;
  ASSERT_EQ(RegOpenKeyExA(station, "Profile", 0, KEY_READ, &read_only), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(read_only, ""), ERROR_ACCESS_DENIED);
  RegCloseKey(read_only);
  EXPECT_EQ(SHDeleteKeyA(station, ""), ERROR_SUCCESS);
  EXPECT_FALSE(exists("D"));
  RegCloseKey(station);

  // On the 9x family RegDeleteKeyA takes the subkeys too.
  UseMachine({{"os", "98se"}});
  build();
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "D\\Profile"), ERROR_SUCCESS);
  EXPECT_FALSE(exists("D\\Profile"));
  EXPECT_TRUE(exists("D"));
}

TEST_F(RegistryCalls, BadHandlesAndArguments) {
  HKEY out = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(RegOpenKeyExA(reinterpret_cast<HKEY>(0x1234), "x", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyExA(nullptr, "x", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "x", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(0x1234)), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(RegSetValueExA(HKEY_LOCAL_MACHINE, "v", 0, REG_SZ, nullptr, 4), ERROR_INVALID_PARAMETER);
  // The zero-extended spelling of a predefined key names it as well.
  EXPECT_EQ(RegSetValueExA(reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u)), "v", 0, REG_SZ,
                           reinterpret_cast<const BYTE*>("x"), 1),
            ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(HKEY_LOCAL_MACHINE, "V", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(RegQueryValueExA(HKEY_CURRENT_USER, "V", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND)
      << "each root is a tree of its own";
}

}  // namespace
}  // namespace zx::registry::testing
