#include "win32/files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "machine_fixture.h"

namespace {

class FilesTest : public zx::testing::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    open_before_ = zx::handles::OpenCount();
  }
  void TearDown() override {
    EXPECT_EQ(zx::handles::OpenCount(), open_before_) << "a handle leaked";
    zx::files::SetDeviceOpener(nullptr);
    MachineTest::TearDown();
  }
  std::string HostText(const std::filesystem::path& relative) {
    std::ifstream in(root_ / relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static HANDLE Open(const char* path, DWORD access, DWORD creation, DWORD share = FILE_SHARE_READ) {
    return CreateFileA(path, access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  size_t open_before_ = 0;
};

TEST_F(FilesTest, WriteReadSeekRoundTrip) {
  HANDLE file = Open("C:\\Data\\..\\Notes.TXT", GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);  // "Data" does not exist, ".." takes it away again
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, "hello world", 11, &written, nullptr));
  EXPECT_EQ(written, 11u);
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_EQ(HostText("drive_c/Notes.TXT"), "hello world");

  file = Open("c:\\notes.txt", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(file, &high), 11u);
  EXPECT_EQ(high, 0u);
  EXPECT_EQ(SetFilePointer(file, -5, nullptr, FILE_END), 6u);
  char buffer[32] = {};
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(std::string(buffer, read), "world");
  ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(read, 0u) << "end of file reads nothing and succeeds";
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_BEGIN), 0u);
  ASSERT_TRUE(WriteFile(file, "J", 1, &written, nullptr));
  EXPECT_EQ(SetFilePointer(file, 2, nullptr, FILE_CURRENT), 3u);
  LONG move_high = 0;
  EXPECT_EQ(SetFilePointer(file, 1, &move_high, FILE_BEGIN), 1u);
  EXPECT_EQ(move_high, 0);
  EXPECT_EQ(SetFilePointer(file, -2, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));

  OVERLAPPED at{};
  at.u.s.Offset = 6;
  ASSERT_TRUE(ReadFile(file, buffer, 3, &read, &at));
  EXPECT_EQ(std::string(buffer, read), "wor");
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 9u);

  FILETIME created{}, accessed{}, modified{};
  EXPECT_TRUE(GetFileTime(file, &created, &accessed, &modified));
  WIN32_FILE_ATTRIBUTE_DATA data{};
  EXPECT_TRUE(GetFileAttributesExA("C:\\NOTES.txt", GetFileExInfoStandard, &data));
  EXPECT_EQ(data.nFileSizeLow, 11u);
  EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime, modified.dwHighDateTime);
  EXPECT_GT(modified.dwHighDateTime, 0x01C00000u) << "a time after 1990 in 100 ns units since 1601";
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_EQ(HostText("drive_c/Notes.TXT"), "Jello world");
}

TEST_F(FilesTest, CreationDispositions) {
  struct Case {
    DWORD creation;
    DWORD access;
    bool exists;
    bool opens;
    DWORD error;          // last error after the call
    const char* content;  // of the file afterwards; nullptr: no file
  } cases[] = {
      {CREATE_NEW, GENERIC_WRITE, false, true, ERROR_SUCCESS, ""},
      {CREATE_NEW, GENERIC_WRITE, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, GENERIC_WRITE, false, true, ERROR_SUCCESS, ""},
      {CREATE_ALWAYS, GENERIC_WRITE, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, GENERIC_READ, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {OPEN_EXISTING, GENERIC_READ, true, true, ERROR_SUCCESS, "old"},
      {OPEN_ALWAYS, GENERIC_READ, false, true, ERROR_SUCCESS, ""},
      {OPEN_ALWAYS, GENERIC_WRITE, true, true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, GENERIC_WRITE, true, true, ERROR_SUCCESS, ""},
      {TRUNCATE_EXISTING, GENERIC_WRITE, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {TRUNCATE_EXISTING, GENERIC_READ, true, false, ERROR_INVALID_PARAMETER, "old"},
      {0, GENERIC_READ, true, false, ERROR_INVALID_PARAMETER, "old"},
  };
  int i = 0;
  for (const Case& c : cases) {
    std::string name = std::string("f").append(std::to_string(i++)).append(".dat");
    if (c.exists) MakeFile("drive_c/" + name, "old");
    SetLastError(12345);
    HANDLE file = Open(("C:\\" + name).c_str(), c.access, c.creation);
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens) << name;
    EXPECT_EQ(GetLastError(), c.error) << name;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    bool present = std::filesystem::exists(root_ / "drive_c" / name);
    EXPECT_EQ(present, c.content != nullptr) << name;
    if (c.content && present) {
      EXPECT_EQ(HostText("drive_c/" + name), c.content) << name;
    }
  }
}

TEST_F(FilesTest, ErrorCodes) {
  MakeFile("drive_c/dir/file.txt", "x");
  struct Case {
    const char* path;
    DWORD creation;
    DWORD error;
  } cases[] = {
      {"C:\\dir\\missing.txt", OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {"C:\\nodir\\missing.txt", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {"C:\\nodir\\new.txt", CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
      {"C:\\dir\\file.txt\\below", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {"C:\\dir", OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {"C:\\dir\\a\"b", OPEN_EXISTING, ERROR_INVALID_NAME},
      {"Q:\\anything", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {"", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Open(c.path, GENERIC_READ, c.creation), INVALID_HANDLE_VALUE) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
  }

  HANDLE file = Open("C:\\dir\\file.txt", GENERIC_READ, OPEN_EXISTING);
  char byte = 0;
  DWORD count = 0;
  EXPECT_FALSE(WriteFile(file, "y", 1, &count, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(file);
  file = Open("C:\\dir\\file.txt", GENERIC_WRITE, OPEN_EXISTING);
  EXPECT_FALSE(ReadFile(file, &byte, 1, &count, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_FALSE(ReadFile(file, &byte, 1, &count, nullptr)) << "a closed handle";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(CloseHandle(file));
}

TEST_F(FilesTest, ShareModesRefuseConflictingOpensWithoutHarm) {
  MakeFile("drive_c/shared.bin", "keep me");
  HANDLE reader = Open("C:\\shared.bin", GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  HANDLE second = Open("C:\\SHARED.bin", GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ);
  EXPECT_NE(second, INVALID_HANDLE_VALUE) << "two readers that share reading";
  CloseHandle(second);

  EXPECT_EQ(Open("C:\\shared.bin", GENERIC_WRITE, CREATE_ALWAYS, FILE_SHARE_READ | FILE_SHARE_WRITE),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(HostText("drive_c/shared.bin"), "keep me") << "a refused CREATE_ALWAYS truncates nothing";
  EXPECT_EQ(Open("C:\\shared.bin", GENERIC_READ, OPEN_EXISTING, 0), INVALID_HANDLE_VALUE)
      << "the new open shares nothing while a reader holds the file";
  EXPECT_FALSE(DeleteFileA("C:\\shared.bin"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(reader);

  HANDLE writer = Open("C:\\shared.bin", GENERIC_WRITE, OPEN_EXISTING, FILE_SHARE_READ | FILE_SHARE_DELETE);
  HANDLE another = Open("C:\\shared.bin", GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ | FILE_SHARE_WRITE);
  EXPECT_NE(another, INVALID_HANDLE_VALUE);
  CloseHandle(another);
  EXPECT_TRUE(DeleteFileA("C:\\shared.bin")) << "the open handle allows deleting";
  CloseHandle(writer);
}

TEST_F(FilesTest, AttributesFoldersAndDeletion) {
  EXPECT_TRUE(CreateDirectoryA("C:\\Program Files", nullptr));
  EXPECT_FALSE(CreateDirectoryA("c:\\PROGRAM FILES", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(CreateDirectoryA("C:\\none\\deeper", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesA("c:\\program files"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));

  MakeFile("drive_c/Program Files/App.exe", "MZ");
  EXPECT_EQ(GetFileAttributesA("C:\\Program Files\\app.EXE"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  ASSERT_TRUE(SetFileAttributesA("C:\\Program Files\\App.exe", FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(GetFileAttributesA("C:\\Program Files\\App.exe") & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(Open("C:\\Program Files\\App.exe", GENERIC_WRITE, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  HANDLE reader = Open("C:\\Program Files\\App.exe", GENERIC_READ, OPEN_EXISTING);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE) << "a read-only file still opens for reading";
  CloseHandle(reader);
  EXPECT_FALSE(DeleteFileA("C:\\Program Files\\App.exe"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  ASSERT_TRUE(SetFileAttributesA("C:\\Program Files\\App.exe", FILE_ATTRIBUTE_NORMAL));
  EXPECT_FALSE(GetFileAttributesA("C:\\Program Files\\App.exe") & FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(DeleteFileA("c:\\program files\\app.exe"));
  EXPECT_EQ(GetFileAttributesA("C:\\Program Files\\App.exe"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesA("C:\\Nowhere\\App.exe"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(DeleteFileA("C:\\Program Files"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(FilesTest, DeviceNamespaceGoesToTheRegisteredOpener) {
  EXPECT_EQ(Open("\\\\.\\ZX3100", 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << "no opener: no device";

  struct Device : zx::handles::KernelObject {};
  std::vector<std::string> asked;
  zx::files::SetDeviceOpener([&](const std::string& name, DWORD access, DWORD share, DWORD creation, DWORD) {
    asked.push_back(name);
    EXPECT_EQ(access, 0u);
    EXPECT_EQ(share, static_cast<DWORD>(FILE_SHARE_READ));
    EXPECT_EQ(creation, static_cast<DWORD>(OPEN_EXISTING));
    if (name != "ZX3100") {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
    return zx::handles::Insert(std::make_unique<Device>());
  });
  HANDLE device = Open("\\\\.\\ZX3100", 0, OPEN_EXISTING);
  ASSERT_NE(device, INVALID_HANDLE_VALUE);
  EXPECT_NE(zx::handles::LookupAs<Device>(device), nullptr);
  EXPECT_TRUE(CloseHandle(device));
  EXPECT_EQ(Open("\\\\.\\ZX3170", 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(asked, (std::vector<std::string>{"ZX3100", "ZX3170"}));
  EXPECT_FALSE(std::filesystem::exists(root_ / "drive_c" / "ZX3100")) << "a device path is never a file";
}

TEST_F(FilesTest, FindFilesByPattern) {
  MakeFile("drive_c/skin/Green Icon 32.ICO", "1");
  MakeFile("drive_c/skin/back.bmp", "22");
  MakeFile("drive_c/skin/Alpha.BMP", "333");
  MakeFile("drive_c/skin/AVI/Marvono_new.avi", "");
  auto names = [](const char* pattern) {
    std::vector<std::string> found;
    WIN32_FIND_DATAA data{};
    HANDLE find = FindFirstFileA(pattern, &data);
    if (find == INVALID_HANDLE_VALUE) return found;
    do found.emplace_back(data.cFileName);
    while (FindNextFileA(find, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(find));
    return found;
  };
  EXPECT_EQ(names("C:\\SKIN\\*.bmp"), (std::vector<std::string>{"Alpha.BMP", "back.bmp"}));
  EXPECT_EQ(names("C:\\skin\\*"),
            (std::vector<std::string>{".", "..", "Alpha.BMP", "AVI", "back.bmp", "Green Icon 32.ICO"}));
  EXPECT_EQ(names("C:\\skin\\?reen*.ico"), (std::vector<std::string>{"Green Icon 32.ICO"}));
  EXPECT_EQ(names("C:\\*"), (std::vector<std::string>{"skin"})) << "a drive's root has no . and ..";

  WIN32_FIND_DATAA data{};
  HANDLE find = FindFirstFileA("C:\\skin\\alpha.bmp", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.nFileSizeLow, 3u);
  EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  FindClose(find);
  EXPECT_EQ(FindFirstFileA("C:\\skin\\*.wav", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(FindFirstFileA("C:\\none\\*", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

}  // namespace
