#include "journal.h"

#include <cstring>

namespace zx::registry::detail {
namespace {

void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
}

void PutU64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>(v >> (8 * i));
}

void PutBytes(std::string& out, const void* data, size_t size) {
  PutU32(out, static_cast<std::uint32_t>(size));
  out.append(static_cast<const char*>(data), size);
}

std::uint64_t GetLittleEndian(const char* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  return v;
}

// Reads the payload of one record, every size checked against what is left.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes) {}

  bool U8(std::uint8_t& v) {
    if (rest_.empty()) return false;
    v = static_cast<std::uint8_t>(rest_[0]);
    rest_.remove_prefix(1);
    return true;
  }
  bool U32(std::uint32_t& v) {
    if (rest_.size() < 4) return false;
    v = static_cast<std::uint32_t>(GetLittleEndian(rest_.data(), 4));
    rest_.remove_prefix(4);
    return true;
  }
  bool Bytes(std::string_view& v) {
    std::uint32_t size = 0;
    if (!U32(size) || size > rest_.size()) return false;
    v = rest_.substr(0, size);
    rest_.remove_prefix(size);
    return true;
  }
  bool Name(std::string& name) {
    std::string_view bytes;
    if (!Bytes(bytes) || !IsStorableName(bytes)) return false;
    name.assign(bytes);
    return true;
  }
  bool AtEnd() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

bool ReadChange(Reader& in, Change& change) {
  std::uint8_t kind = 0, root = 0;
  std::uint32_t name_count = 0;
  if (!in.U8(kind) || kind > static_cast<std::uint8_t>(Batch::Kind::kDeleteKey) || !in.U8(root) ||
      root >= kRootCount || !in.U32(name_count) || name_count > kMaxKeyDepth)
    return false;
  change.kind = static_cast<Batch::Kind>(kind);
  change.root = static_cast<Root>(root);
  change.names.resize(name_count);
  for (std::string& name : change.names)
    if (!in.Name(name)) return false;
  std::string_view data;
  if (!KeyPathProblem(change.names).empty() || !in.Name(change.value_name) || !in.U32(change.type) || !in.Bytes(data))
    return false;
  change.data.assign(data.begin(), data.end());
  return true;
}

std::optional<std::vector<Change>> DecodePayload(std::string_view payload) {
  Reader in(payload);
  std::uint32_t count = 0;
  if (!in.U32(count) || count > payload.size()) return std::nullopt;  // every change takes bytes
  std::vector<Change> changes(count);
  for (Change& change : changes)
    if (!ReadChange(in, change)) return std::nullopt;
  if (!in.AtEnd()) return std::nullopt;
  return changes;
}

}  // namespace

std::uint64_t HashBytes(std::string_view bytes) {
  // FNV-1a over 8-byte words, then the tail byte by byte: fast enough to hash the whole file each load.
  constexpr std::uint64_t kPrime = 0x100000001b3ull;
  std::uint64_t h = 0xcbf29ce484222325ull ^ bytes.size();
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    h = (h ^ word) * kPrime;
    h ^= h >> 29;
  }
  for (; i < bytes.size(); ++i) h = (h ^ static_cast<unsigned char>(bytes[i])) * kPrime;
  return h;
}

JournalBase BaseOf(std::string_view file_text) { return JournalBase{file_text.size(), HashBytes(file_text)}; }

std::string EncodeJournalHeader(const JournalBase& base) {
  std::string out(kJournalMagic);
  PutU64(out, base.size);
  PutU64(out, base.hash);
  return out;
}

std::optional<JournalBase> DecodeJournalHeader(std::string_view bytes) {
  if (bytes.size() < kJournalHeaderSize || bytes.substr(0, kJournalMagic.size()) != kJournalMagic) return std::nullopt;
  return JournalBase{GetLittleEndian(bytes.data() + 8, 8), GetLittleEndian(bytes.data() + 16, 8)};
}

std::string EncodeRecord(const std::vector<Change>& changes) {
  std::string payload;
  PutU32(payload, static_cast<std::uint32_t>(changes.size()));
  for (const Change& c : changes) {
    payload += static_cast<char>(c.kind);
    payload += static_cast<char>(c.root);
    PutU32(payload, static_cast<std::uint32_t>(c.names.size()));
    for (const std::string& name : c.names) PutBytes(payload, name.data(), name.size());
    PutBytes(payload, c.value_name.data(), c.value_name.size());
    PutU32(payload, c.type);
    PutBytes(payload, c.data.data(), c.data.size());
  }
  std::string record;
  record.reserve(kRecordHeaderSize + payload.size());
  PutU32(record, static_cast<std::uint32_t>(payload.size()));
  PutU64(record, HashBytes(payload));
  record += payload;
  return record;
}

DecodedRecords DecodeRecords(std::string_view bytes) {
  DecodedRecords out;
  size_t pos = 0;
  while (bytes.size() - pos >= kRecordHeaderSize) {
    const std::uint64_t size = GetLittleEndian(bytes.data() + pos, 4);
    const std::uint64_t hash = GetLittleEndian(bytes.data() + pos + 4, 8);
    if (size > kMaxRecordPayload || size > bytes.size() - pos - kRecordHeaderSize) break;
    std::string_view payload = bytes.substr(pos + kRecordHeaderSize, size);
    if (HashBytes(payload) != hash) break;
    std::optional<std::vector<Change>> changes = DecodePayload(payload);
    if (!changes) break;
    out.records.push_back(std::move(*changes));
    pos += kRecordHeaderSize + size;
    out.valid_end = pos;
  }
  return out;
}

}  // namespace zx::registry::detail
