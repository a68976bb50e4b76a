// GetFileVersionInfoSizeA, GetFileVersionInfoA and VerQueryValueA over the program's own compiled
// version block and the version resources of the machine's files.
//
// A handed-out block is the version block followed by room for its texts in UTF-8: the text whose
// UTF-16 value starts at offset o of an n-byte block is converted to offset n + o * 3 / 2. A UTF-16
// unit never takes more than three UTF-8 bytes, so each text's room is three bytes a unit, no two
// texts' rooms overlap, and the room after the block is n * 3 / 2 bytes.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "win32/paths.h"
#include "win32/resources.h"
#include "win32/version.h"
#include "zx/rc/pe_image.h"
#include "zx/rc/version_block.h"

namespace {

constexpr std::uintmax_t kMaxImageFile = 256u * 1024 * 1024;

std::size_t HandedOutSize(std::size_t block_size) { return block_size + (block_size * 3 + 1) / 2; }

bool SameTextNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

bool IsOwnModule(const char* name) {
  const std::string own = zx::paths::ModulePath();
  const auto canonical_own = zx::paths::Canonical(own);
  const auto canonical_name = zx::paths::Canonical(name);
  if (canonical_own && canonical_name) return SameTextNoCase(*canonical_own, *canonical_name);
  return SameTextNoCase(own, name);
}

// The file's bytes, or the Windows error of reading it.
DWORD ReadWholeFile(const char* name, std::vector<unsigned char>* bytes) {
  auto host = zx::paths::ToHost(name);
  std::error_code ec;
  if (!host || !std::filesystem::is_regular_file(*host, ec)) return ERROR_FILE_NOT_FOUND;
  const std::uintmax_t size = std::filesystem::file_size(*host, ec);
  if (ec) return ERROR_FILE_NOT_FOUND;
  if (size > kMaxImageFile) return ERROR_BAD_EXE_FORMAT;
  bytes->resize(static_cast<std::size_t>(size));
  std::ifstream in(*host, std::ios::binary);
  if (!in) return ERROR_ACCESS_DENIED;
  in.read(reinterpret_cast<char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  if (in.gcount() != static_cast<std::streamsize>(bytes->size())) return ERROR_BAD_EXE_FORMAT;
  return ERROR_SUCCESS;
}

// The whole version block of a file (its root's length, checked), or the Windows error.
DWORD VersionBlockOf(const char* name, std::vector<unsigned char>* block) {
  if (!name) return ERROR_INVALID_PARAMETER;
  std::vector<unsigned char> file;
  std::span<const unsigned char> resource;
  if (IsOwnModule(name)) {
    const zx::rc::VersionInfo* own = zx::rc::Version();
    if (!own) return ERROR_RESOURCE_TYPE_NOT_FOUND;
    resource = own->Block();
  } else {
    if (DWORD error = ReadWholeFile(name, &file)) return error;
    switch (zx::rc::FindResource(file, zx::rc::kResourceTypeVersion, zx::rc::kVersionResourceId, &resource)) {
      case zx::rc::ImageStatus::kFound: break;
      case zx::rc::ImageStatus::kNotImage: return ERROR_BAD_EXE_FORMAT;
      case zx::rc::ImageStatus::kNoType: return ERROR_RESOURCE_TYPE_NOT_FOUND;
      case zx::rc::ImageStatus::kNoName: return ERROR_RESOURCE_NAME_NOT_FOUND;
    }
  }
  const auto root = zx::rc::CheckVersionBlock(resource);
  if (!root) return ERROR_INVALID_DATA;
  block->assign(resource.begin(), resource.begin() + static_cast<std::ptrdiff_t>(root->end));
  return ERROR_SUCCESS;
}

// The path's components: "\StringFileInfo\040904B0\x" gives three; "\" none.
std::vector<std::string> Components(const char* path) {
  std::vector<std::string> parts;
  std::string part;
  for (const char* p = path;; ++p) {
    if (*p == '\\' || *p == '/' || *p == '\0') {
      if (!part.empty()) parts.push_back(std::move(part));
      part.clear();
      if (*p == '\0') break;
    } else {
      part += *p;
    }
  }
  return parts;
}

// The UTF-8 text of a text node in its room after the block (see the top of the file).
char* TextInRoom(unsigned char* block, std::size_t block_size, const zx::rc::VersionNode& node, UINT* length) {
  std::u16string text;
  for (std::size_t at = node.value_offset; at + 2 <= node.value_offset + node.value_size; at += 2) {
    const char16_t c = static_cast<char16_t>(block[at] | (block[at + 1] << 8));
    if (c == 0) break;
    text += c;
  }
  std::string utf8 = zx::rc::Utf8FromUtf16(text);
  const std::size_t room = node.value_size / 2 * 3;
  if (utf8.size() + 1 > room) {  // an unterminated value: cut at a character
    std::size_t cut = room - 1;
    while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
    utf8.resize(cut);
  }
  char* out = reinterpret_cast<char*>(block + block_size + node.value_offset / 2 * 3);
  std::memcpy(out, utf8.c_str(), utf8.size() + 1);
  *length = static_cast<UINT>(utf8.size() + 1);
  return out;
}

BOOL NotFound(LPVOID* buffer, PUINT length) {
  if (buffer) *buffer = nullptr;
  if (length) *length = 0;
  return FALSE;
}

}  // namespace

DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle) {
  if (lpdwHandle) *lpdwHandle = 0;
  std::vector<unsigned char> block;
  if (DWORD error = VersionBlockOf(lptstrFilename, &block)) return SetLastError(error), 0;
  return static_cast<DWORD>(HandedOutSize(block.size()));
}

BOOL WINAPI GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD /*dwHandle*/, DWORD dwLen, LPVOID lpData) {
  if (!lpData) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  std::vector<unsigned char> block;
  if (DWORD error = VersionBlockOf(lptstrFilename, &block)) return SetLastError(error), FALSE;
  const std::size_t size = HandedOutSize(block.size());
  if (dwLen < size) return SetLastError(ERROR_INSUFFICIENT_BUFFER), FALSE;
  auto* out = static_cast<unsigned char*>(lpData);
  std::memcpy(out, block.data(), block.size());
  std::memset(out + block.size(), 0, size - block.size());
  return TRUE;
}

BOOL WINAPI VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
  if (!pBlock || !lpSubBlock || !lplpBuffer || !puLen) return NotFound(lplpBuffer, puLen);
  // The block's own length says how far it reaches; the room for texts follows it.
  auto* bytes = static_cast<unsigned char*>(const_cast<void*>(pBlock));
  const std::size_t size = bytes[0] | (bytes[1] << 8);
  const std::span<const unsigned char> block(bytes, size);
  auto node = zx::rc::ReadVersionNode(block, 0, size);
  if (!node) return NotFound(lplpBuffer, puLen);
  for (const std::string& part : Components(lpSubBlock)) {
    auto children = zx::rc::VersionChildren(block, *node);
    if (!children) return NotFound(lplpBuffer, puLen);
    auto match = std::find_if(children->begin(), children->end(),
                              [&](const zx::rc::VersionNode& child) { return zx::rc::VersionKeyEquals(child.key, part); });
    if (match == children->end()) return NotFound(lplpBuffer, puLen);
    node = std::move(*match);
  }
  if (node->type == 1 && node->value_size > 0) {
    *lplpBuffer = TextInRoom(bytes, size, *node, puLen);
  } else if (node->type == 1) {
    *lplpBuffer = bytes + node->key_end;  // an empty text: the key's terminating NUL reads as ""
    *puLen = 0;
  } else {
    *lplpBuffer = bytes + node->value_offset;
    *puLen = static_cast<UINT>(node->value_size);
  }
  return TRUE;
}
