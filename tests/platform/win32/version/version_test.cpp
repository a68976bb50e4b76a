// The version API: files of the machine carrying a version resource, damaged ones, and the program's
// own module answering from its compiled block.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

#include "machine_fixture.h"
#include "win32/files.h"
#include "winver.h"
#include "zx/rc/pe_image.h"
#include "zx/rc/version_block.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The guest path the API is called with, and the same file relative to the fixture's root_, where
// Write puts the bytes.
constexpr const char* kDriver = "C:\\WINDOWS\\system32\\drivers\\zx3100.sys";
constexpr const char* kDriverHost = "drive_c/WINDOWS/system32/drivers/zx3100.sys";

// The table key 040904B0 matches the translation pair: language 0x409 and code page 1200, which is
// 0x04B0. The empty Comments value checks that an empty string comes back as "".
zx::rc::VersionFields DriverFields() {
  zx::rc::VersionFields f;
  f.file_version[0] = 0x00010000;  // 1.0.2.1
  f.file_version[1] = 0x00020001;
  f.file_type = VFT_DRV;
  f.tables.push_back({"040904B0", {{"CompanyName", "Marvono"}, {"FileDescription", "無線網路 driver"}, {"Comments", ""}}});
  f.translations.emplace_back(0x409, 1200);
  return f;
}

Bytes DriverBlock() { return *zx::rc::BuildVersionBlock(DriverFields()); }

// Little-endian writes; at() throws std::out_of_range when a patch offset lies past the buffer.
void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b.at(at) = static_cast<unsigned char>(v);
  b.at(at + 1) = static_cast<unsigned char>(v >> 8);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, static_cast<std::uint16_t>(v));
  Put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

// The driver block's first child ("StringFileInfo"): after the 92 bytes of the root's header, key and
// fixed information.
constexpr std::size_t kFirstChild = 92;

class VersionFiles : public zx::testing::MachineTest {
 protected:
  // Creates the host file, then overwrites it with the given bytes in binary mode.
  void Write(const Bytes& bytes) {
    MakeFile(kDriverHost);
    std::ofstream(root_ / kDriverHost, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // The block GetFileVersionInfoA hands out, in a buffer of exactly the reported size.
  Bytes Fetch(const char* file) {
    // handle starts at 7, so the check shows that GetFileVersionInfoSizeA sets it to 0. A size of
    // 0 returns an empty vector, which callers test before querying.
    DWORD handle = 7;
    const DWORD size = GetFileVersionInfoSizeA(file, &handle);
    EXPECT_EQ(handle, 0u);
    if (size == 0) return {};
    Bytes buffer(size);
    EXPECT_TRUE(GetFileVersionInfoA(file, 0, size, buffer.data()));
    return buffer;
  }
  // A value as text ("" when missing), checking that the pointer handed out lies in the buffer.
  std::string Text(Bytes& buffer, const char* path) {
    void* value = nullptr;
    // length starts at 99, so a failed query must reset it to 0. Failure returns "<missing>",
    // which keeps an absent value apart from an empty one such as Comments.
    UINT length = 99;
    if (!VerQueryValueA(buffer.data(), path, &value, &length)) {
      EXPECT_EQ(length, 0u) << path;
      return "<missing>";
    }
    const auto* text = static_cast<const unsigned char*>(value);
    // The text and its length must lie inside the fetched buffer.
    EXPECT_GE(text, buffer.data()) << path;
    EXPECT_LE(text + length, buffer.data() + buffer.size()) << path;
    return std::string(reinterpret_cast<const char*>(text));
  }
};

// Builds one good image and derives each damaged variant from it, either by truncating at an
// offset from the layout or by patching a copy. Truncation anywhere in the headers, resource tree
// or block gives ERROR_BAD_EXE_FORMAT. Wrong lengths or a missing signature inside the block give
// ERROR_INVALID_DATA.
TEST_F(VersionFiles, DamagedFilesTable) {
  zx::rc::ImageLayout l;
  const Bytes block = DriverBlock();
  const Bytes image = zx::rc::WriteVersionImage(block, 1033, &l);
  auto cut = [&](std::size_t at) { return Bytes(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(at)); };
  auto patched = [&](const std::function<void(Bytes&)>& change) {
    Bytes b = image;
    change(b);
    return b;
  };
  Bytes unterminated_key(36, 'A');  // a root of 36 bytes whose key never ends
  // The header words are length 36, value length 0 and type 0. The other 30 bytes stay 'A', so no
  // zero ends the key.
  Put16(unterminated_key, 0, 36);
  Put16(unterminated_key, 2, 0);
  Put16(unterminated_key, 4, 0);
  // In a PE32 optional header the data directories start at byte 96 and take 8 bytes each, so +16
  // is the resource directory's address. Zeroing it removes the resource directory.
  const Bytes without_data_directory = patched([&](Bytes& b) { Put32(b, l.optional_header + 96 + 16, 0); });

  // In the patches, 0x3C holds the PE header offset. resource_section + 20 is the first root
  // entry's target, whose high bit marks a subdirectory. The data entry holds the resource's
  // address, then its size at +4. l.data + 40 is the fixed information's signature: a 6-byte
  // header plus the 32-byte "VS_VERSION_INFO" key give 38, padded to 40, and 40 + 52 fixed bytes
  // give kFirstChild's 92.
  struct Case {
    const char* what;
    std::optional<Bytes> file;  // nullopt: no file
    // The WriteResourceImage rows place the block under type 3, and under the version type 16 with
    // id 2, so the lookup fails first at the type and then at the name.
    DWORD error;                // 0: readable, version 1.0.2.1
  } cases[] = {
      {"whole", image, 0},
      {"cut in the MZ header", cut(30), ERROR_BAD_EXE_FORMAT},
      {"cut in the PE header", cut(l.pe_header + 10), ERROR_BAD_EXE_FORMAT},
      {"cut in the optional header", cut(l.optional_header + 100), ERROR_BAD_EXE_FORMAT},
      {"cut in the section table", cut(l.section_table + 20), ERROR_BAD_EXE_FORMAT},
      {"cut in the resource tree", cut(l.name_directory + 4), ERROR_BAD_EXE_FORMAT},
      {"cut in the block", cut(l.data + 40), ERROR_BAD_EXE_FORMAT},
      {"PE header outside the file", patched([](Bytes& b) { Put32(b, 0x3C, 0x7FFFFFF0); }), ERROR_BAD_EXE_FORMAT},
      {"type directory entry outside the file",
       patched([&](Bytes& b) { Put32(b, l.resource_section + 20, 0x80000000u | 0x00FFFFF0u); }), ERROR_BAD_EXE_FORMAT},
      {"data entry outside the file", patched([&](Bytes& b) { Put32(b, l.data_entry, 0x7FFFFF00u); }),
       ERROR_BAD_EXE_FORMAT},
      {"resource size past the section", patched([&](Bytes& b) { Put32(b, l.data_entry + 4, 0x10000); }),
       ERROR_BAD_EXE_FORMAT},
      {"block longer than its resource",
       patched([&](Bytes& b) { Put16(b, l.data, static_cast<std::uint16_t>(block.size() + 4)); }), ERROR_INVALID_DATA},
      {"child past its parent",
       patched([&](Bytes& b) { Put16(b, l.data + kFirstChild, static_cast<std::uint16_t>(block.size())); }),
       ERROR_INVALID_DATA},
      {"child shorter than a header", patched([&](Bytes& b) { Put16(b, l.data + kFirstChild, 2); }), ERROR_INVALID_DATA},
      {"no signature", patched([&](Bytes& b) { Put32(b, l.data + 40, 0); }), ERROR_INVALID_DATA},
      {"unterminated key", zx::rc::WriteVersionImage(unterminated_key), ERROR_INVALID_DATA},
      {"no version resource", zx::rc::WriteResourceImage(3, 1, 1033, block), ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"version resource of another id", zx::rc::WriteResourceImage(16, 2, 1033, block), ERROR_RESOURCE_NAME_NOT_FOUND},
      {"no resource directory", without_data_directory, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"not an image", Bytes{'h', 'e', 'l', 'l', 'o'}, ERROR_BAD_EXE_FORMAT},
      {"empty file", Bytes{}, ERROR_BAD_EXE_FORMAT},
      {"no file", std::nullopt, ERROR_FILE_NOT_FOUND},
  };
  // Each row starts with no file, writes one if given, and clears the last error so the code
  // checked comes from this call. A failing row must also leave a 4096-byte buffer of 0xAB
  // untouched.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(root_ / kDriverHost);
    if (c.file) Write(*c.file);
    SetLastError(0);
    const DWORD size = GetFileVersionInfoSizeA(kDriver, nullptr);
    if (c.error) {
      EXPECT_EQ(size, 0u);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error));
      Bytes buffer(4096, 0xAB);
      EXPECT_FALSE(GetFileVersionInfoA(kDriver, 0, 4096, buffer.data()));
      EXPECT_EQ(buffer, Bytes(4096, 0xAB));
      continue;
    }
    Bytes got = Fetch(kDriver);
    void* value = nullptr;
    UINT length = 0;
    // The root path "\\" yields VS_FIXEDFILEINFO. Copying it with memcpy avoids relying on the
    // alignment of a pointer into a byte vector.
    ASSERT_TRUE(VerQueryValueA(got.data(), "\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO fixed;
    std::memcpy(&fixed, value, sizeof fixed);
    EXPECT_EQ(fixed.dwSignature, VS_FFI_SIGNATURE);
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed.dwFileVersionLS, 0x00020001u);
    EXPECT_EQ(fixed.dwFileType, static_cast<DWORD>(VFT_DRV));
  }
}

// Paths match regardless of case, and an empty value comes back as "". A missing key, the unknown
// table 040404B0 and an unknown branch all fail.
TEST_F(VersionFiles, TextsAndTranslationPointIntoTheCallersBuffer) {
  Write(zx::rc::WriteVersionImage(DriverBlock()));
  Bytes buffer = Fetch(kDriver);
  ASSERT_FALSE(buffer.empty());
  struct Case {
    const char* path;
    const char* text;
  } cases[] = {
      {"\\StringFileInfo\\040904B0\\CompanyName", "Marvono"},
      {"\\stringfileinfo\\040904b0\\COMPANYNAME", "Marvono"},
      {"\\StringFileInfo\\040904B0\\FileDescription", "無線網路 driver"},
      {"\\StringFileInfo\\040904B0\\Comments", ""},
      {"\\StringFileInfo\\040904B0\\LegalCopyright", "<missing>"},
      {"\\StringFileInfo\\040404B0\\CompanyName", "<missing>"},
      {"\\VarFileInfo\\Nothing", "<missing>"},
      {"\\Nothing\\At\\All", "<missing>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(buffer, c.path), c.text) << c.path;
  // The same value asked twice is at the same place, and an earlier text is not overwritten.
  void* first = nullptr;
  void* again = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(buffer.data(), "\\StringFileInfo\\040904B0\\CompanyName", &first, &length));
  // The length counts the NUL: seven letters plus one.
  EXPECT_EQ(length, 8u);
  ASSERT_TRUE(VerQueryValueA(buffer.data(), "\\StringFileInfo\\040904B0\\FileDescription", &again, &length));
  ASSERT_TRUE(VerQueryValueA(buffer.data(), "\\StringFileInfo\\040904B0\\CompanyName", &again, &length));
  EXPECT_EQ(first, again);
  EXPECT_STREQ(static_cast<const char*>(first), "Marvono");

  void* words = nullptr;
  // Translation is one pair of little-endian words, language then code page, 4 bytes in all,
  // inside the caller's buffer.
  ASSERT_TRUE(VerQueryValueA(buffer.data(), "\\VarFileInfo\\Translation", &words, &length));
  ASSERT_EQ(length, 4u);
  const auto* w = static_cast<const unsigned char*>(words);
  EXPECT_EQ(w[0] | (w[1] << 8), 0x409);
  EXPECT_EQ(w[2] | (w[3] << 8), 1200);
  EXPECT_GE(w, buffer.data());
  EXPECT_LE(w + length, buffer.data() + buffer.size());
}

// The reported size is larger than the raw block. One byte less fails with
// ERROR_INSUFFICIENT_BUFFER and writes nothing, and a null buffer fails as well.
TEST_F(VersionFiles, ShortBufferWritesNothing) {
  Write(zx::rc::WriteVersionImage(DriverBlock()));
  const DWORD size = GetFileVersionInfoSizeA(kDriver, nullptr);
  ASSERT_GT(size, DriverBlock().size());
  Bytes buffer(size, 0xAB);
  EXPECT_FALSE(GetFileVersionInfoA(kDriver, 0, size - 1, buffer.data()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(buffer, Bytes(size, 0xAB));
  EXPECT_FALSE(GetFileVersionInfoA(kDriver, 0, size, nullptr));
}

TEST_F(VersionFiles, QueriesCheckEachChildAgainstItsParent) {
  Write(zx::rc::WriteVersionImage(DriverBlock()));
  Bytes buffer = Fetch(kDriver);
  ASSERT_FALSE(buffer.empty());
  // The damage is made to the fetched copy, so only the query's own bounds checks can catch it.
  // The first child now claims 64 bytes more than the whole block.
  Put16(buffer, kFirstChild, static_cast<std::uint16_t>(DriverBlock().size() + 64));  // damaged after the fetch
  EXPECT_EQ(Text(buffer, "\\StringFileInfo\\040904B0\\CompanyName"), "<missing>");
  void* value = nullptr;
  UINT length = 5;
  // A null path fails and still resets length, preset to 5, to 0.
  EXPECT_FALSE(VerQueryValueA(buffer.data(), nullptr, &value, &length));
  EXPECT_EQ(length, 0u);
}

TEST_F(VersionFiles, OwnModuleAnswersFromItsCompiledBlock) {
  char path[256] = {};
  ASSERT_GT(GetModuleFileNameA(nullptr, path, sizeof path), 0u);
  // The module path is lowercased before fetching, so the compiled block must still answer when
  // the name is given in lower case.
  std::string lower = path;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  Bytes buffer = Fetch(lower.c_str());  // no such file on the machine: the compiled block answers
  ASSERT_FALSE(buffer.empty());
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(buffer.data(), "\\", &value, &length));
  VS_FIXEDFILEINFO fixed;
  std::memcpy(&fixed, value, sizeof fixed);
  char version[32];
  // The four parts are the high and low words of dwFileVersionMS, then those of dwFileVersionLS.
  std::snprintf(version, sizeof version, "%d.%d.%d.%d", HIWORD(fixed.dwFileVersionMS), LOWORD(fixed.dwFileVersionMS),
                HIWORD(fixed.dwFileVersionLS), LOWORD(fixed.dwFileVersionLS));
  EXPECT_STREQ(version, "2.1.0.3");
  ASSERT_TRUE(VerQueryValueA(buffer.data(), "\\VarFileInfo\\Translation", &value, &length));
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(Text(buffer, "\\StringFileInfo\\040904B0\\CompanyName"), "Marvono");
  EXPECT_EQ(Text(buffer, "\\StringFileInfo\\040904B0\\LegalCopyright"), "Copyright (C) Marvono");
}

}  // namespace
