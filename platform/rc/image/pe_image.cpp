// The minimal resource-carrying image: written in one fixed shape, read in any shape whose offsets
// all stay inside the file.
#include "zx/rc/pe_image.h"

#include <cstring>
#include <optional>

namespace zx::rc {

namespace {

// Sizes of the fixed structures: DOS header, COFF file header, a 32-bit optional header with 16
// data directories (96 + 16 * 8 = 224), section header, resource directory header, directory entry
// and data entry.
constexpr std::size_t kDosHeader = 64;
constexpr std::size_t kFileHeader = 20;
constexpr std::size_t kOptionalHeader32 = 224;
constexpr std::size_t kSectionHeader = 40;
constexpr std::size_t kDirectory = 16;
constexpr std::size_t kDirectoryEntry = 8;
constexpr std::size_t kDataEntry = 16;
// The writer pads raw data to 0x200 in the file and starts sections on 0x1000 in memory, putting
// its one section at file offset 0x200 and RVA 0x1000.
constexpr std::uint32_t kFileAlignment = 0x200;
constexpr std::uint32_t kSectionAlignment = 0x1000;
// This high bit of a directory entry's offset field is set when the entry points at another
// directory and clear when it points at a data entry. In a name field, the same bit marks a string
// name.
constexpr std::uint32_t kSubdirectory = 0x80000000u;
constexpr std::size_t kResourceDirectoryIndex = 2;  // IMAGE_DIRECTORY_ENTRY_RESOURCE
constexpr std::uint16_t kMagic32 = 0x10B, kMagic64 = 0x20B;

// Rounds up to a multiple of `to`: AlignUp(0x25A, 0x200) = 0x400.
std::uint32_t AlignUp(std::uint32_t v, std::uint32_t to) { return (v + to - 1) / to * to; }

// A zero-filled buffer of fixed size with little-endian stores. Fields never written stay zero.
// Stores are unchecked, so the caller must size the buffer to hold every write.
class Writer {
 public:
  explicit Writer(std::size_t size) : bytes_(size, 0) {}
  void U16(std::size_t at, std::uint16_t v) {
    bytes_[at] = static_cast<unsigned char>(v);
    bytes_[at + 1] = static_cast<unsigned char>(v >> 8);
  }
  void U32(std::size_t at, std::uint32_t v) {
    U16(at, static_cast<std::uint16_t>(v));
    U16(at + 2, static_cast<std::uint16_t>(v >> 16));
  }
  void Bytes(std::size_t at, std::span<const unsigned char> data) {
    if (!data.empty()) std::memcpy(bytes_.data() + at, data.data(), data.size());
  }
  // A directory with a single id entry.
  void Directory(std::size_t at, std::uint16_t id, std::uint32_t target) {
    U16(at + 14, 1);  // NumberOfIdEntries
    U32(at + kDirectory, id);
    U32(at + kDirectory + 4, target);
  }
  // Moves the buffer out, so it is meant to be called once.
  std::vector<unsigned char> Take() { return std::move(bytes_); }

 private:
  std::vector<unsigned char> bytes_;
};

// Bounds-checked little-endian reads of the image.
class Image {
 public:
  explicit Image(std::span<const unsigned char> bytes) : bytes_(bytes) {}
  // The check is n <= size - at, made after at <= size, so at + n is never formed and cannot
  // overflow. U16 and U32 themselves do not check, so the caller must check the range first.
  bool Has(std::size_t at, std::size_t n) const { return at <= bytes_.size() && n <= bytes_.size() - at; }
  std::uint16_t U16(std::size_t at) const { return static_cast<std::uint16_t>(bytes_[at] | (bytes_[at + 1] << 8)); }
  std::uint32_t U32(std::size_t at) const { return U16(at) | (static_cast<std::uint32_t>(U16(at + 2)) << 16); }
  std::span<const unsigned char> Bytes() const { return bytes_; }

 private:
  std::span<const unsigned char> bytes_;
};

// These fields come from a section header's offsets 12, 8, 16 and 20: virtual address, virtual
// size, raw size and raw file offset.
struct Section {
  std::uint32_t virtual_address, virtual_size, raw_size, raw_offset;
};

struct Headers {
  std::vector<Section> sections;
  std::uint32_t resource_rva = 0, resource_size = 0;
};

// Accepts PE32 and PE32+ headers. It checks both signatures, reads the resource directory entry
// when the directory count reaches index 2, and collects the section headers. The resource RVA and
// size stay 0 when there are fewer than three directories.
bool ReadHeaders(const Image& image, Headers* out) {
  if (!image.Has(0, kDosHeader) || image.U16(0) != 0x5A4D) return false;  // "MZ"
  const std::size_t pe = image.U32(0x3C);
  if (!image.Has(pe, 4 + kFileHeader) || image.U32(pe) != 0x00004550) return false;  // "PE\0\0"
  const std::size_t file_header = pe + 4;
  const std::size_t section_count = image.U16(file_header + 2);
  const std::size_t optional_size = image.U16(file_header + 16);
  const std::size_t optional = file_header + kFileHeader;
  // A size under 2 is too short to hold the magic.
  if (optional_size < 2 || !image.Has(optional, optional_size)) return false;
  const std::uint16_t magic = image.U16(optional);
  // The directory count sits at 92 in PE32 and at 108 in PE32+, whose ImageBase and stack and heap
  // fields are wider. Any other magic is rejected.
  const std::size_t count_at = magic == kMagic32 ? 92 : magic == kMagic64 ? 108 : 0;
  if (!count_at || optional_size < count_at + 4) return false;
  const std::size_t directories = image.U32(optional + count_at);
  const std::size_t directories_at = count_at + 4;
  // The declared directories must fit in the optional header: with 224 bytes and the count at 92,
  // at most (224 - 96) / 8 = 16.
  if (directories > (optional_size - directories_at) / kDirectoryEntry) return false;
  if (directories > kResourceDirectoryIndex) {
    const std::size_t entry = optional + directories_at + kResourceDirectoryIndex * kDirectoryEntry;
    out->resource_rva = image.U32(entry);
    out->resource_size = image.U32(entry + 4);
  }
  const std::size_t table = optional + optional_size;
  // Has(table, 0) ensures table <= size, so the subtraction cannot wrap, and the count check keeps
  // every section header inside the file.
  if (!image.Has(table, 0) || section_count > (image.Bytes().size() - table) / kSectionHeader) return false;
  for (std::size_t i = 0; i < section_count; ++i) {
    const std::size_t at = table + i * kSectionHeader;
    out->sections.push_back({image.U32(at + 12), image.U32(at + 8), image.U32(at + 16), image.U32(at + 20)});
  }
  return true;
}

// The file offset of `size` bytes at `rva`, when one section's raw data holds them all and the file
// holds that raw data.
std::optional<std::size_t> FileOffset(const Image& image, const Headers& h, std::uint32_t rva, std::uint32_t size) {
  for (const Section& s : h.sections) {
    // The first section whose raw data covers the whole range decides the result. If that raw data
    // lies outside the file, the result is nullopt without trying later sections.
    if (rva < s.virtual_address) continue;
    const std::uint64_t into = rva - s.virtual_address;
    // The sum is computed in 64 bits so it cannot wrap. Example: an RVA of 0x1000 in a section at
    // 0x1000 with 0x200 raw bytes fits any size up to 0x200.
    if (into + size > s.raw_size) continue;
    const std::uint64_t at = std::uint64_t{s.raw_offset} + into;
    if (at > image.Bytes().size() || size > image.Bytes().size() - at) return std::nullopt;
    return static_cast<std::size_t>(at);
  }
  return std::nullopt;
}

// The resource tree: offsets inside it count from its start and must stay within it.
class ResourceTree {
 public:
  // start and size are the tree's file offset and length. FileOffset has already placed that range
  // inside the file, and Inside keeps tree-relative offsets within size.
  ResourceTree(const Image& image, std::size_t start, std::size_t size) : image_(image), start_(start), size_(size) {}

  enum class Step { kFound, kMissing, kDamaged };

  // The target of the entry with `id` in the directory at `offset` (or of its first entry, for
  // `first`): *target gets its offset field.
  Step Lookup(std::size_t offset, std::optional<std::uint16_t> id, std::uint32_t* target) const {
    // The 16-byte directory header holds the named count at 12 and the id count at 14.
    if (!Inside(offset, kDirectory)) return Step::kDamaged;
    const std::size_t named = image_.U16(start_ + offset + 12);
    const std::size_t ids = image_.U16(start_ + offset + 14);
    // Both counts are at most 0xFFFF, so (named + ids) * 8 cannot overflow.
    if (!Inside(offset + kDirectory, (named + ids) * kDirectoryEntry)) return Step::kDamaged;
    for (std::size_t i = 0; i < named + ids; ++i) {
      const std::size_t entry = start_ + offset + kDirectory + i * kDirectoryEntry;
      const std::uint32_t name = image_.U32(entry);
      if (i < named || (name & kSubdirectory)) continue;  // entries named by a string
      // With no id given, the first id entry wins; FindResource uses this at the language level.
      if (id && name != *id) continue;
      *target = image_.U32(entry + 4);
      return Step::kFound;
    }
    return Step::kMissing;
  }
  bool Inside(std::size_t offset, std::size_t n) const { return offset <= size_ && n <= size_ - offset; }
  std::size_t Start() const { return start_; }

 private:
  const Image& image_;
  std::size_t start_, size_;
};

// Descends one level of the tree. A damaged lookup becomes kNotImage and a missing one becomes
// `missing`. The target must be a subdirectory exactly when to_directory is set, and its flag bit
// is stripped to give the next offset.
ImageStatus Descend(const ResourceTree& tree, std::size_t offset, std::optional<std::uint16_t> id,
                    bool to_directory, std::uint32_t* next, ImageStatus missing) {
  std::uint32_t target = 0;
  switch (tree.Lookup(offset, id, &target)) {
    case ResourceTree::Step::kDamaged: return ImageStatus::kNotImage;
    case ResourceTree::Step::kMissing: return missing;
    case ResourceTree::Step::kFound: break;
  }
  if (((target & kSubdirectory) != 0) != to_directory) return ImageStatus::kNotImage;
  *next = target & ~kSubdirectory;
  return ImageStatus::kFound;
}

}  // namespace

std::vector<unsigned char> WriteResourceImage(std::uint16_t type, std::uint16_t id, std::uint16_t language,
                                              std::span<const unsigned char> data, ImageLayout* layout) {
  ImageLayout l;
  // The layout is fixed: the PE header at 64, the optional header at 88, the section table at 312,
  // the resource section at 512, three 24-byte directories at 512, 536 and 560, the data entry at
  // 584 and the data at 600.
  l.pe_header = kDosHeader;
  l.optional_header = l.pe_header + 4 + kFileHeader;
  l.section_table = l.optional_header + kOptionalHeader32;
  l.resource_section = kFileAlignment;
  const std::size_t directory = kDirectory + kDirectoryEntry;
  l.name_directory = l.resource_section + directory;
  l.language_directory = l.name_directory + directory;
  l.data_entry = l.language_directory + directory;
  l.data = l.data_entry + kDataEntry;
  // The section size counts from the type directory: 600 - 512 = 88 plus the data. For 300 bytes
  // of data that is 388, rounded up to 512 raw bytes.
  const auto section_size = static_cast<std::uint32_t>(l.data - l.resource_section + data.size());
  const std::uint32_t raw_size = AlignUp(section_size, kFileAlignment);
  const std::uint32_t rva = kSectionAlignment;

  // The file ends where the raw section ends, at 512 + 512 = 1024 in that example.
  Writer w(l.resource_section + raw_size);
  w.U16(0, 0x5A4D);  // "MZ"
  w.U32(0x3C, static_cast<std::uint32_t>(l.pe_header));
  w.U32(l.pe_header, 0x00004550);  // "PE\0\0"
  const std::size_t f = l.pe_header + 4;
  w.U16(f, 0x014C);  // i386
  w.U16(f + 2, 1);   // one section
  w.U16(f + 16, static_cast<std::uint16_t>(kOptionalHeader32));
  w.U16(f + 18, 0x0102);  // executable image, 32-bit machine
  const std::size_t o = l.optional_header;
  w.U16(o, kMagic32);
  w.U32(o + 8, raw_size);  // SizeOfInitializedData
  w.U32(o + 28, 0x10000);  // ImageBase
  w.U32(o + 32, kSectionAlignment);
  w.U32(o + 36, kFileAlignment);
  w.U16(o + 40, 4);  // operating system version 4.0
  w.U16(o + 48, 4);  // subsystem version 4.0
  // SizeOfImage is 0x1000 + 0x1000 = 0x2000 for any section of up to 0x1000 bytes.
  w.U32(o + 56, rva + AlignUp(section_size, kSectionAlignment));  // SizeOfImage
  w.U32(o + 60, kFileAlignment);                                  // SizeOfHeaders
  w.U16(o + 68, 1);                                               // native subsystem
  // Sixteen directories fill the 224-byte header exactly: 96 + 16 * 8.
  w.U32(o + 92, 16);                                              // NumberOfRvaAndSizes
  w.U32(o + 96 + kResourceDirectoryIndex * kDirectoryEntry, rva);
  w.U32(o + 96 + kResourceDirectoryIndex * kDirectoryEntry + 4, section_size);
  const std::size_t s = l.section_table;
  // The name field is 8 bytes; its last three stay zero from the buffer.
  w.Bytes(s, std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(".rsrc"), 5));
  w.U32(s + 8, section_size);
  w.U32(s + 12, rva);
  w.U32(s + 16, raw_size);
  w.U32(s + 20, static_cast<std::uint32_t>(l.resource_section));
  w.U32(s + 36, 0x40000040u);  // initialised data, readable
  // Directory targets are offsets from the section's start; only the data entry holds an RVA.
  auto offset = [&](std::size_t at) { return static_cast<std::uint32_t>(at - l.resource_section); };
  w.Directory(l.resource_section, type, kSubdirectory | offset(l.name_directory));
  w.Directory(l.name_directory, id, kSubdirectory | offset(l.language_directory));
  w.Directory(l.language_directory, language, offset(l.data_entry));
  // The data's RVA is 0x1000 + 88 = 0x1058, which FileOffset maps back to 0x200 + 88 = 600.
  w.U32(l.data_entry, rva + offset(l.data));
  w.U32(l.data_entry + 4, static_cast<std::uint32_t>(data.size()));
  w.Bytes(l.data, data);
  if (layout) *layout = l;
  return w.Take();
}

std::vector<unsigned char> WriteVersionImage(std::span<const unsigned char> version_block, std::uint16_t language,
                                             ImageLayout* layout) {
  return WriteResourceImage(kResourceTypeVersion, kVersionResourceId, language, version_block, layout);
}

ImageStatus FindResource(std::span<const unsigned char> bytes, std::uint16_t type, std::uint16_t id,
                         std::span<const unsigned char>* data) {
  const Image image(bytes);
  Headers h;
  if (!ReadHeaders(image, &h)) return ImageStatus::kNotImage;
  // An image without a resource directory counts as lacking the type, not as damaged.
  if (h.resource_rva == 0 || h.resource_size == 0) return ImageStatus::kNoType;
  // The whole resource directory must lie in one section's raw data within the file.
  const auto start = FileOffset(image, h, h.resource_rva, h.resource_size);
  if (!start) return ImageStatus::kNotImage;
  const ResourceTree tree(image, *start, h.resource_size);
  std::uint32_t names = 0, languages = 0, entry = 0;
  ImageStatus status = Descend(tree, 0, type, true, &names, ImageStatus::kNoType);
  if (status == ImageStatus::kFound) status = Descend(tree, names, id, true, &languages, ImageStatus::kNoName);
  // The language level takes the first id entry, which must point at a data entry, not a
  // subdirectory.
  if (status == ImageStatus::kFound) status = Descend(tree, languages, std::nullopt, false, &entry, ImageStatus::kNoName);
  if (status != ImageStatus::kFound) return status;
  if (!tree.Inside(entry, kDataEntry)) return ImageStatus::kNotImage;
  // The data entry holds an RVA, not a tree offset, so it goes through FileOffset again. The data
  // may lie outside the tree but must lie inside a section.
  const std::uint32_t data_rva = image.U32(tree.Start() + entry);
  const std::uint32_t data_size = image.U32(tree.Start() + entry + 4);
  const auto at = FileOffset(image, h, data_rva, data_size);
  if (!at) return ImageStatus::kNotImage;
  *data = bytes.subspan(*at, data_size);
  return ImageStatus::kFound;
}

}  // namespace zx::rc
