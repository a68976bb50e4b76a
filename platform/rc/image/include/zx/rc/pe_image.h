// The minimal executable image that carries resources: an MZ header pointing to the PE header, the
// file header, a 32-bit optional header whose resource directory entry points into the one section,
// ".rsrc", and in it the resource tree (type, name, language) down to the data. Version-carrying
// files of the simulated machine (the adapter's driver files) are written in this form, and the
// version API reads any such file. The reader checks every offset against the file and the section.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zx::rc {

inline constexpr std::uint16_t kResourceTypeVersion = 16;  // RT_VERSION
inline constexpr std::uint16_t kVersionResourceId = 1;     // VS_VERSION_INFO

// Where the writer put each part, for callers that need to find them again (tests damage them).
struct ImageLayout {
  std::size_t pe_header = 0;          // "PE\0\0"
  std::size_t optional_header = 0;
  std::size_t section_table = 0;
  std::size_t resource_section = 0;   // file offset of the section's raw data (the type directory)
  std::size_t name_directory = 0;     // file offsets of the lower directory levels
  std::size_t language_directory = 0;
  std::size_t data_entry = 0;
  std::size_t data = 0;               // the resource's bytes
};

// An image holding one resource: `type`, `id`, `language`, `data`.
std::vector<unsigned char> WriteResourceImage(std::uint16_t type, std::uint16_t id, std::uint16_t language,
                                              std::span<const unsigned char> data, ImageLayout* layout = nullptr);
// An image holding a version block as its version resource (type 16, id 1).
std::vector<unsigned char> WriteVersionImage(std::span<const unsigned char> version_block, std::uint16_t language = 1033,
                                             ImageLayout* layout = nullptr);

enum class ImageStatus {
  kFound,
  kNotImage,      // not an MZ/PE image, or its headers, sections or resource tree are damaged
  kNoType,        // no resource of that type (or no resources at all)
  kNoName,        // the type is there, that id is not
};

// The bytes of resource `type` / `id` (the first language there is) of an image, within `image`.
ImageStatus FindResource(std::span<const unsigned char> image, std::uint16_t type, std::uint16_t id,
                         std::span<const unsigned char>* data);

}  // namespace zx::rc
