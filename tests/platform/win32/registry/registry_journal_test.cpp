// The journal beside the registry file: writes append to it and leave the text alone until a flush, a
// record cut short anywhere is ignored and then cut off, and a journal of another text is not applied.
#include <sys/stat.h>

#include "registry_fixture.h"

namespace zx::registry::testing {
namespace {

class RegistryJournal : public RegistryTest {
 protected:
  // Puts the same text in place again, so that this process reads it and the whole journal anew, as a
  // process that starts now would.
  void ReadAgain() const { WriteFile(ReadBytes(RegFilePath())); }

  static std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

ino_t Inode(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::optional<std::string> Text(const char* path, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  char data[256];
  DWORD size = sizeof data;
  LONG r = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS || size == 0) return std::nullopt;
  return std::string(data, size - 1);
}

TEST_F(RegistryJournal, WritesLeaveTheTextAloneUntilAFlush) {
  HKEY key = Create("Software\\Zx");
  const ino_t text = Inode(RegFilePath());
  ASSERT_NE(text, 0u) << "the first write makes the text";
  for (int i = 0; i < 100; ++i)
    SetText(key, std::string("v").append(std::to_string(i % 10)).c_str(), std::to_string(i));
  ASSERT_EQ(RegDeleteValueA(key, "v0"), ERROR_SUCCESS);
  EXPECT_EQ(Inode(RegFilePath()), text) << "a value set rewrote the registry file";

  RereadFromFile();  // flushes, then makes this process read the text alone
  EXPECT_EQ(Text("Software\\Zx", "v9"), "99");
  EXPECT_EQ(Text("Software\\Zx", "v0"), std::nullopt);
  EXPECT_NE(ReadBytes(RegFilePath()).find("\"v9\"=\"99\""), std::string::npos);
  EXPECT_EQ(std::filesystem::status(root_ / kJournalFileName).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
      << "the journal holds the same secrets as the text";
  RegCloseKey(key);
}

// Every cut of the journal's last record, as a writer killed in the middle of it leaves it.
TEST_F(RegistryJournal, ARecordCutShortIsIgnoredAndTheNextWriteCutsItOff) {
  HKEY key = Create("Software\\Zx");
  SetText(key, "kept", "1");
  const std::filesystem::path journal = root_ / kJournalFileName;
  const size_t before_last = std::filesystem::file_size(journal);
  SetText(key, "last", std::string(40, 'x'));
  RegCloseKey(key);
  const std::string whole = ReadBytes(journal);
  for (size_t length = before_last; length < whole.size(); length += 7) {
    SCOPED_TRACE(length);
    WriteBytes(journal, whole.substr(0, length));
    ReadAgain();
    EXPECT_EQ(zx::registry::LoadError(), std::nullopt);
    EXPECT_EQ(Text("Software\\Zx", "kept"), "1");
    EXPECT_EQ(Text("Software\\Zx", "last"), std::nullopt) << "half a record was applied";
  }
  // A byte changed inside the last record is as good as a cut.
  std::string damaged = whole;
  damaged[whole.size() - 3] ^= 0x20;
  WriteBytes(journal, damaged);
  ReadAgain();
  EXPECT_EQ(Text("Software\\Zx", "last"), std::nullopt);

  zx::registry::Batch().SetText("HKLM\\Software\\Zx", "after", "2").Commit();
  const std::string now = ReadBytes(journal);
  EXPECT_EQ(now.substr(0, before_last), whole.substr(0, before_last));
  EXPECT_LT(now.size(), whole.size()) << "the half record was not cut off";
  ReadAgain();
  EXPECT_EQ(Text("Software\\Zx", "kept"), "1");
  EXPECT_EQ(Text("Software\\Zx", "after"), "2");
  EXPECT_EQ(Text("Software\\Zx", "last"), std::nullopt);
}

// A text put in place by hand (a copy kept from earlier) is the registry; the journal of the text it
// replaced is not applied to it, and the next write starts a journal of its own.
TEST_F(RegistryJournal, AJournalOfAnotherTextIsNotApplied) {
  HKEY key = Create("Software\\Zx");
  SetText(key, "v", "1");
  RegCloseKey(key);
  WriteFile("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Other]\n\"w\"=\"2\"\n\n");
  EXPECT_EQ(Text("Software\\Zx", "v"), std::nullopt);
  EXPECT_EQ(Text("Software\\Other", "w"), "2");
  zx::registry::Batch().SetText("HKLM\\Software\\Other", "x", "3").Commit();
  ReadAgain();
  EXPECT_EQ(Text("Software\\Other", "x"), "3");
  EXPECT_EQ(Text("Software\\Zx", "v"), std::nullopt);
}

}  // namespace
}  // namespace zx::registry::testing
