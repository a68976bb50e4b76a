// The registry's journal: the changes made since the registry file was last written, one record per
// write (a batch is one record), appended behind a header that names the exact file they apply to.
//
//   header  "ZXREGJ1\n", the base file's size and hash (8 bytes each, little-endian)
//   record  payload size (4 bytes), payload hash (8 bytes), payload
//   payload change count (4), then each change: kind (1), root (1), key name count (4) and the names,
//           value name, type (4), data; every name and the data as a size (4) and its bytes
//
// A record is only ever appended whole, but a reader may see one half written (another process is
// writing it, or was killed while it did): decoding stops at the first record that is not complete and
// intact, and the valid end says where the journal's good part ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model.h"

namespace zx::registry::detail {

inline constexpr std::string_view kJournalMagic = "ZXREGJ1\n";
inline constexpr size_t kJournalHeaderSize = 24;
inline constexpr size_t kRecordHeaderSize = 12;
inline constexpr size_t kMaxRecordPayload = 256u << 20;

// What a journal is about: the size and hash of the registry file's text it follows.
struct JournalBase {
  std::uint64_t size = 0;
  std::uint64_t hash = 0;
  bool operator==(const JournalBase& other) const { return size == other.size && hash == other.hash; }
};

JournalBase BaseOf(std::string_view file_text);
std::uint64_t HashBytes(std::string_view bytes);

std::string EncodeJournalHeader(const JournalBase& base);
// The base a journal names, or nothing when its header is missing or damaged.
std::optional<JournalBase> DecodeJournalHeader(std::string_view bytes);

std::string EncodeRecord(const std::vector<Change>& changes);

struct DecodedRecords {
  std::vector<std::vector<Change>> records;
  size_t valid_end = 0;  // offset, within the decoded bytes, just after the last good record
};
// The complete, intact records at the start of `bytes` (the journal after its header, or after the
// part already read).
DecodedRecords DecodeRecords(std::string_view bytes);

}  // namespace zx::registry::detail
