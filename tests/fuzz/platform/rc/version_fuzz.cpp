// The version API's readers: the resource tree of an executable image (a driver file), and the version
// block, every node of it walked as VerQueryValueA walks them, with its key and value read.
#include <cstdint>
#include <span>
#include <vector>

#include "zx/rc/pe_image.h"
#include "zx/rc/version_block.h"

namespace {

void WalkBlock(std::span<const unsigned char> block) {
  std::optional<zx::rc::VersionNode> root = zx::rc::CheckVersionBlock(block);
  if (!root) return;
  unsigned sum = 0;
  std::vector<zx::rc::VersionNode> pending{*root};
  while (!pending.empty()) {
    const zx::rc::VersionNode node = pending.back();
    pending.pop_back();
    sum += static_cast<unsigned>(zx::rc::Utf8FromUtf16(node.key).size());
    for (std::size_t i = 0; i < node.value_size; ++i) sum += block[node.value_offset + i];
    zx::rc::VersionKeyEquals(node.key, "StringFileInfo");
    if (std::optional<std::vector<zx::rc::VersionNode>> children = zx::rc::VersionChildren(block, node))
      pending.insert(pending.end(), children->begin(), children->end());
  }
  volatile unsigned keep = sum;
  (void)keep;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const unsigned char> bytes(data, size);
  std::span<const unsigned char> resource;
  if (zx::rc::FindResource(bytes, zx::rc::kResourceTypeVersion, zx::rc::kVersionResourceId, &resource) ==
      zx::rc::ImageStatus::kFound)
    WalkBlock(resource);
  WalkBlock(bytes);  // the input as a block itself
  return 0;
}
