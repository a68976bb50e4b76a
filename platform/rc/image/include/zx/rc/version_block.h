// The version block: the tree of nodes that a VERSIONINFO resource holds and GetFileVersionInfoA hands
// out. Each node is a header (wLength, wValueLength, wType), a NUL-terminated UTF-16 key, its value
// and its children, every part starting on a 32-bit boundary counted from the start of the block.
// The root "VS_VERSION_INFO" holds VS_FIXEDFILEINFO; its children are "StringFileInfo" (one table a
// language and code page, of text values) and "VarFileInfo" ("Translation", pairs of 16-bit words).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zx::rc {

inline constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BDu;
inline constexpr std::size_t kFixedFileInfoSize = 52;
inline constexpr std::size_t kMaxVersionBlock = 0xFFFF;  // wLength is 16 bits

// What a version block says, as a script or a driver file's maker gives it. Texts are UTF-8.
struct VersionFields {
  std::uint32_t file_version[2] = {0, 0};  // most, least significant
  std::uint32_t product_version[2] = {0, 0};
  std::uint32_t file_flags_mask = 0, file_flags = 0, file_os = 0, file_type = 0, file_subtype = 0;
  struct Table {
    std::string block;  // language and code page in hexadecimal, e.g. "040904B0"
    std::vector<std::pair<std::string, std::string>> strings;
  };
  std::vector<Table> tables;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> translations;  // language, code page
};

// The block's bytes; nullopt when it would be longer than kMaxVersionBlock.
std::optional<std::vector<unsigned char>> BuildVersionBlock(const VersionFields& fields);

// One node as read from a block. Offsets count from the start of the block.
struct VersionNode {
  std::size_t offset = 0;
  std::size_t end = 0;            // offset + wLength
  std::uint16_t value_length = 0;  // as stored: characters for text, bytes for binary
  std::uint16_t type = 0;          // 1 text, 0 binary
  std::u16string key;
  std::size_t key_end = 0;         // the key's terminating NUL
  std::size_t value_offset = 0;
  std::size_t value_size = 0;      // in bytes
  std::size_t children_offset = 0;
};

// Reads the node at `offset`, which must lie, whole, before `limit` (the end of its parent or of the
// block): the header, a terminated key and the value inside the node. nullopt when damaged.
std::optional<VersionNode> ReadVersionNode(std::span<const unsigned char> block, std::size_t offset, std::size_t limit);

// The children of `parent`, each checked as ReadVersionNode checks it; nullopt when one is damaged.
std::optional<std::vector<VersionNode>> VersionChildren(std::span<const unsigned char> block, const VersionNode& parent);

// The root of a whole block that `resource_size` bytes hold: it fits them, is "VS_VERSION_INFO" with a
// signed VS_FIXEDFILEINFO, and every node below it lies in its parent. nullopt when damaged.
std::optional<VersionNode> CheckVersionBlock(std::span<const unsigned char> block);

// Key comparison as the version API makes it: `wanted` (UTF-8) against a node's key, ignoring case.
bool VersionKeyEquals(std::u16string_view key, std::string_view wanted);

// UTF-8 <-> UTF-16 for the block's texts. Bad UTF-8 becomes U+FFFD; lone surrogates become U+FFFD.
std::u16string Utf16FromUtf8(std::string_view text);
std::string Utf8FromUtf16(std::u16string_view text);

}  // namespace zx::rc
