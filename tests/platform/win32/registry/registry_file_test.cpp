// The registry file: its text, export and import, batches, and a damaged file.
#include "registry_fixture.h"

namespace zx::registry::testing {
namespace {

using RegistryFile = RegistryTest;

TEST_F(RegistryFile, TheFileIsReadableRegedit4TextThatKeepsExactBytes) {
  HKEY key = Create("System\\Zx\\Driver");
  SetText(key, "SSID", "My \"Net\"\\1");
  SetText(key, "WEPKey1", "");
  const BYTE with_nul[] = "installed";
  RegSetValueExA(key, "Radio", 0, REG_SZ, with_nul, sizeof with_nul);
  DWORD flags = 0x8005;
  RegSetValueExA(key, "ControlFlags", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&flags), 4);
  const BYTE multi[] = {0};
  RegSetValueExA(key, "AccessControlList", 0, REG_MULTI_SZ, multi, 1);
  RegSetValueExA(key, "Lines", 0, REG_SZ, reinterpret_cast<const BYTE*>("a\r\nb"), 4);
  std::vector<BYTE> blob(40);
  for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<BYTE>(i * 7);
  RegSetValueExA(key, "Blob", 0, REG_BINARY, blob.data(), static_cast<DWORD>(blob.size()));
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("default"), 7);
  RegCloseKey(key);
  RegCloseKey(Create("System\\Zx\\Driver\\Ndi\\params"));
  RegCloseKey(Create("System\\Zx\\Driver\\Default"));

  EXPECT_EQ(FileText(),
            "REGEDIT4\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\System]\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\System\\Zx]\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\System\\Zx\\Driver]\n"
            "\"SSID\"=\"My \\\"Net\\\"\\\\1\"\n"
            "\"WEPKey1\"=hex(1):\n"
            "\"Radio\"=\"installed\"\n"
            "\"ControlFlags\"=dword:00008005\n"
            "\"AccessControlList\"=hex(7):00\n"
            "\"Lines\"=hex(1):61,0d,0a,62,00\n"
            "\"Blob\"=hex:00,07,0e,15,1c,23,2a,31,38,3f,46,4d,54,5b,62,69,70,77,7e,85,8c,93,\\\n"
            "  9a,a1,a8,af,b6,bd,c4,cb,d2,d9,e0,e7,ee,f5,fc,03,0a,11\n"
            "@=\"default\"\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\System\\Zx\\Driver\\Default]\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\System\\Zx\\Driver\\Ndi]\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\System\\Zx\\Driver\\Ndi\\params]\n"
            "\n");
  EXPECT_FALSE(std::filesystem::exists(root_ / kTempFileName)) << "the temporary file became the registry file";
}

TEST_F(RegistryFile, ImportAndExportRoundTrip) {
  const std::string text =
      "REGEDIT4\r\n"
      "\r\n"
      "; a comment\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Zx]\n"
      "\"Name\"=\"value\"\n"
      "\"Empty\"=hex(1):\n"
      "\"Number\"=dword:0000002A\n"
      "\"Wrapped\"=hex:01,02,\\\n"
      "   03,04\n"
      "@=\"root default\"\n"
      "\n"
      "[HKLM\\software\\zx\\Sub]\n"
      "\"Type\"=hex(abcd):ff\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Zx\\Doomed]\n"
      "\"x\"=\"y\"\n"
      "[-HKEY_LOCAL_MACHINE\\Software\\Zx\\Doomed]\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Zx]\n"
      "\"Name\"=-\n"
      "\"Name\"=\"again\"\n";
  zx::registry::Import(text, "seed.reg");
  EXPECT_EQ(zx::registry::Export("HKEY_LOCAL_MACHINE\\SOFTWARE\\zx"),
            "REGEDIT4\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Zx]\n"
            "\"Empty\"=hex(1):\n"
            "\"Number\"=dword:0000002a\n"
            "\"Wrapped\"=hex:01,02,03,04\n"
            "@=\"root default\"\n"
            "\"Name\"=\"again\"\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Zx\\Sub]\n"
            "\"Type\"=hex(abcd):ff\n"
            "\n");
  std::string exported = zx::registry::Export("HKLM\\Software");
  zx::registry::Batch().DeleteKey("HKLM\\Software").Commit();
  zx::registry::Import(exported);
  EXPECT_EQ(zx::registry::Export("HKLM\\Software"), exported);

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Zx", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(key, "Empty", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 0u);
  RegCloseKey(key);
  try {
    zx::registry::Export("HKLM\\Software\\Missing");
    ADD_FAILURE() << "exported a missing key";
  } catch (const zx::registry::Error& e) {
    EXPECT_EQ(e.code(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  }
}

TEST_F(RegistryFile, ImportErrorsNameTheLineAndChangeNothing) {
  zx::registry::Batch().SetText("HKLM\\Keep", "v", "1").Commit();
  const std::string before = FileText();
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "in.reg:1: not a REGEDIT4 file (the first line must be REGEDIT4)"},
      {"REGEDIT5\n", "in.reg:1: not a REGEDIT4 file (the first line must be REGEDIT4)"},
      {"REGEDIT4\n\"v\"=\"x\"\n", "in.reg:2: a value line outside a key section"},
      {"REGEDIT4\n[HKLM\\A]\n\"v\"=\"x\n", "in.reg:3: unterminated quoted string"},
      {"REGEDIT4\n[HKLM\\A]\n\"v\"=\"x\"y\n", "in.reg:3: text after the closing quote"},
      {"REGEDIT4\n[HKLM\\A]\n\"v\"=\"C:\\x\"\n", "in.reg:3: bad escape in a quoted string (only \\\\ and \\\" are known)"},
      {"REGEDIT4\n[HKEY_NOWHERE\\A]\n", "in.reg:2: unknown root key \"HKEY_NOWHERE\""},
      {"REGEDIT4\n[HKLM\\A\\\\B]\n", "in.reg:2: empty key name in \"HKLM\\A\\\\B\""},
      {"REGEDIT4\n[HKLM\\A\n", "in.reg:2: a key line must end with ]"},
      {"REGEDIT4\n[HKLM\\A]\n\"v\"=dword:123456789\n", "in.reg:3: bad dword (1 to 8 hex digits expected)"},
      {"REGEDIT4\n[HKLM\\A]\n\"v\"=dword:\n", "in.reg:3: bad dword (1 to 8 hex digits expected)"},
      {"REGEDIT4\n[HKLM\\A]\n\n\"v\"=hex:01,2g\n", "in.reg:4: bad hex byte \"2g\""},
      {"REGEDIT4\n[HKLM\\A]\n\"v\"=hex:01,,02\n", "in.reg:3: bad hex byte \"\""},
      {"REGEDIT4\n[HKLM\\A]\n\"v\"=hex:01,\\\n  02,100\n", "in.reg:3: bad hex byte \"100\""},
      {"REGEDIT4\n[HKLM\\A]\n\"v\"=hex:01,\\\n", "in.reg:3: hex data continued past the end of the text"},
      {"REGEDIT4\n[HKLM\\A]\n\"v\"=hex(123456789):00\n", "in.reg:3: bad value type in hex(N): (N is 1 to 8 hex digits)"},
      {"REGEDIT4\n[HKLM\\A]\n\"v\"=str:x\n", "in.reg:3: unknown value data (expected \"text\", dword:, hex: or hex(N):)"},
      {"REGEDIT4\n[HKLM\\A]\n\"v\" \"x\"\n", "in.reg:3: missing = after the value name"},
      {"REGEDIT4\n[HKLM\\A]\nv=\"x\"\n", "in.reg:3: unrecognised line"},
  };
  for (const Case& c : cases) {
    try {
      zx::registry::Import(c.text, "in.reg");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const zx::registry::Error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  EXPECT_EQ(FileText(), before);
}

// A key path below HKEY_LOCAL_MACHINE of `depth` names of `length` characters.
std::string DeepPath(size_t depth, size_t length) {
  std::string path;
  for (size_t i = 0; i < depth; ++i) path.append(i ? "\\" : "").append(length, static_cast<char>('a' + i % 26));
  return path;
}

TEST_F(RegistryFile, KeysPastTheDepthAndNameLimitsAreRefused) {
  // At the limits, keys import and read back.
  zx::registry::Import("REGEDIT4\n[HKLM\\" + DeepPath(512, 1) + "]\n\"v\"=\"deep\"\n[HKLM\\" + DeepPath(2, 255) + "]\n", "in.reg");
  RereadFromFile();
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, DeepPath(512, 1).c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  const std::string before = FileText();
  const std::pair<std::string, std::string> kRefused[] = {
      {DeepPath(513, 1), "in.reg:2: key path deeper than 512 levels"},
      {DeepPath(60000, 1), "in.reg:2: key path deeper than 512 levels"},
      {DeepPath(3, 256), "in.reg:2: key name longer than 255 characters"},
  };
  for (const auto& [path, message] : kRefused) {
    try {
      zx::registry::Import("REGEDIT4\n[HKLM\\" + path + "]\n", "in.reg");
      ADD_FAILURE() << "accepted a key of " << path.size() << " characters";
    } catch (const zx::registry::Error& e) {
      EXPECT_EQ(e.what(), message);
    }
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_INVALID_PARAMETER);
  }
  EXPECT_THROW(zx::registry::Export("HKLM\\" + DeepPath(513, 1)), zx::registry::Error);
  EXPECT_EQ(FileText(), before);
}

TEST_F(RegistryFile, ABatchAppliesEverythingOrNothing) {
  zx::registry::Batch batch;
  for (int i = 0; i < 300; ++i)
    batch.SetText("HKLM\\System\\Setup\\Key" + std::to_string(i % 10), "Value" + std::to_string(i), std::to_string(i));
  batch.SetTextWithNul("HKLM\\System\\Setup", "Installer", "").SetText("HKLM\\System\\Setup", "Program", "");
  batch.SetDword("HKLM\\System\\Setup", "Flags", 7).CreateKey("HKLM\\System\\Setup\\Empty");
  EXPECT_EQ(batch.size(), 304u);
  batch.Commit();
  EXPECT_EQ(batch.size(), 0u);

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\Setup\\Key7", 0, KEY_READ, &key), ERROR_SUCCESS);
  char name[32];
  DWORD count = 0, chars = sizeof name;
  while (RegEnumValueA(key, count, name, &chars, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
    EXPECT_EQ(std::string(name), "Value" + std::to_string(count * 10 + 7)) << "in the order written";
    chars = sizeof name;
    ++count;
  }
  EXPECT_EQ(count, 30u);
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\Setup", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD size = 99;
  RegQueryValueExA(key, "Installer", nullptr, nullptr, nullptr, &size);
  EXPECT_EQ(size, 1u) << "installer style keeps the NUL";
  RegQueryValueExA(key, "Program", nullptr, nullptr, nullptr, &size);
  EXPECT_EQ(size, 0u) << "program style: empty";
  RegCloseKey(key);

  const std::string before = FileText();
  zx::registry::Batch bad;
  bad.SetText("HKLM\\System\\Setup", "Program", "changed").SetText("HKEY_NOWHERE\\x", "v", "1");
  EXPECT_THROW(bad.Commit(), zx::registry::Error);
  EXPECT_EQ(FileText(), before);
}

// A damaged file is reported with its line, refused by every call, and left exactly as it was.
TEST_F(RegistryFile, ADamagedFileIsReportedAndNeverOverwritten) {
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {"REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\System]\n\"a\"=\"1\"\n\"b\"=\"2\n", "registry.reg:5: unterminated quoted string"},
      {"", "registry.reg:1: not a REGEDIT4 file (the first line must be REGEDIT4)"},
      {std::string("REGEDIT4\n[HKEY_LOCAL_MACHINE\\Sys") + '\0' + "tem]\n", "registry.reg:2: NUL byte in a key name"},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\System]\n[-HKEY_LOCAL_MACHINE\\System]\n",
       "registry.reg:3: key deletion [-...] in the registry file"},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\System]\n\"a\"=-\n", "registry.reg:3: value deletion (=-) in the registry file"},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\System]\n\"a\"=dword:1\n\"b\"=hex:01,\\\n  zz\n", "registry.reg:4: bad hex byte \"zz\""},
  };
  for (const Case& c : cases) {
    WriteFile(c.text);
    const std::string expected = c.message;
    EXPECT_EQ(zx::registry::LoadError(), expected);

    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System", 0, KEY_READ, &key), ERROR_REGISTRY_CORRUPT);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_REGISTRY_CORRUPT));
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Other", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_REGISTRY_CORRUPT);
    EXPECT_EQ(RegSetValueExA(HKEY_LOCAL_MACHINE, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 1),
              ERROR_REGISTRY_CORRUPT);
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "System"), ERROR_REGISTRY_CORRUPT);
    try {
      zx::registry::Batch().SetText("HKLM\\Other", "v", "x").Commit();
      ADD_FAILURE() << "a batch wrote over a damaged file";
    } catch (const zx::registry::Error& e) {
      EXPECT_EQ(std::string(e.what()), expected);
      EXPECT_EQ(e.code(), static_cast<DWORD>(ERROR_REGISTRY_CORRUPT));
    }
    EXPECT_THROW(zx::registry::Import("REGEDIT4\n[HKLM\\x]\n"), zx::registry::Error);
    EXPECT_THROW(zx::registry::Export("HKLM\\System"), zx::registry::Error);
    EXPECT_EQ(FileText(), c.text) << "byte for byte as it was";
  }

  // Once repaired, the file is read again.
  WriteFile("REGEDIT4\n[HKEY_LOCAL_MACHINE\\System]\n\"a\"=\"1\"\n");
  EXPECT_EQ(zx::registry::LoadError(), std::nullopt);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(key, "a", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 2u);
  RegCloseKey(key);
}

// Bytes this process has read through read() and the like so far.
long long BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string field;
  long long value = 0;
  while (io >> field >> value)
    if (field == "rchar:") return value;
  return -1;
}

TEST_F(RegistryFile, AnUnchangedFileIsNotReadAgain) {
  zx::registry::Batch batch;
  for (int i = 0; i < 200; ++i) batch.SetText(std::string("HKLM\\System\\Big").append(std::to_string(i % 20)), std::string("V").append(std::to_string(i)),
                  std::string(100, 'x'));
  batch.Commit();
  RereadFromFile();
  ASSERT_EQ(zx::registry::LoadError(), std::nullopt);  // read once here
  const auto file_size = static_cast<long long>(std::filesystem::file_size(RegFilePath()));
  const long long before = BytesRead();
  for (int i = 0; i < 1000; ++i) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\Big7", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD size = 0;
    ASSERT_EQ(RegQueryValueExA(key, "V7", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  EXPECT_LT(BytesRead() - before, file_size) << "1000 opens and queries read the file again";
  RereadFromFile();
  const long long again = BytesRead();
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\Big7", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_GE(BytesRead() - again, file_size) << "a replaced file is read";
}

TEST_F(RegistryFile, AMissingFileIsAnEmptyRegistryAndTheFirstWriteCreatesIt) {
  EXPECT_EQ(zx::registry::LoadError(), std::nullopt);
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(std::filesystem::exists(RegFilePath())) << "reading creates nothing";
  RegCloseKey(Create("System"));
  EXPECT_EQ(FileText(), "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\System]\n\n");
  std::filesystem::remove(RegFilePath());
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND)
      << "a removed file is noticed";
}

}  // namespace
}  // namespace zx::registry::testing
