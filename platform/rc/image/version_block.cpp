// The version block: building it from its fields, and reading it back node by node with every length
// checked against the node's parent.
#include "zx/rc/version_block.h"

#include <algorithm>

namespace zx::rc {

namespace {

constexpr std::size_t kNodeHeader = 6;  // wLength, wValueLength, wType

std::size_t Align4(std::size_t at) { return (at + 3) & ~std::size_t{3}; }

std::uint16_t U16(std::span<const unsigned char> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t U32(std::span<const unsigned char> b, std::size_t at) {
  return U16(b, at) | (static_cast<std::uint32_t>(U16(b, at + 2)) << 16);
}

void Put16(std::vector<unsigned char>* out, std::uint16_t v) {
  out->push_back(static_cast<unsigned char>(v & 0xFF));
  out->push_back(static_cast<unsigned char>(v >> 8));
}
void Put32(std::vector<unsigned char>* out, std::uint32_t v) {
  Put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
  Put16(out, static_cast<std::uint16_t>(v >> 16));
}
void PadTo4(std::vector<unsigned char>* out) {
  while (out->size() % 4) out->push_back(0);
}

// A node to be written: header, key, value, children.
struct Node {
  std::string key;
  std::uint16_t type = 1;
  std::vector<unsigned char> value;
  std::uint16_t value_length = 0;  // in characters for text, in bytes for binary
  std::vector<Node> children;
};

// False when a node grows past what its 16-bit length can say.
bool Write(const Node& node, std::vector<unsigned char>* out) {
  PadTo4(out);
  const std::size_t start = out->size();
  Put16(out, 0);  // wLength, patched below
  Put16(out, node.value_length);
  Put16(out, node.type);
  for (char16_t c : Utf16FromUtf8(node.key)) Put16(out, static_cast<std::uint16_t>(c));
  Put16(out, 0);
  PadTo4(out);
  out->insert(out->end(), node.value.begin(), node.value.end());
  for (const Node& child : node.children)
    if (!Write(child, out)) return false;
  const std::size_t length = out->size() - start;
  if (length > kMaxVersionBlock) return false;
  (*out)[start] = static_cast<unsigned char>(length & 0xFF);
  (*out)[start + 1] = static_cast<unsigned char>(length >> 8);
  return true;
}

Node TextNode(const std::string& key, const std::string& value) {
  Node node;
  node.key = key;
  const std::u16string text = Utf16FromUtf8(value);
  for (char16_t c : text) Put16(&node.value, static_cast<std::uint16_t>(c));
  Put16(&node.value, 0);
  node.value_length = static_cast<std::uint16_t>(std::min<std::size_t>(text.size() + 1, 0xFFFF));
  return node;
}

Node FixedInfoRoot(const VersionFields& v) {
  Node root;
  root.key = "VS_VERSION_INFO";
  root.type = 0;
  for (std::uint32_t word : {kFixedFileInfoSignature, 0x00010000u, v.file_version[0], v.file_version[1],
                             v.product_version[0], v.product_version[1], v.file_flags_mask, v.file_flags, v.file_os,
                             v.file_type, v.file_subtype, 0u, 0u})
    Put32(&root.value, word);
  root.value_length = static_cast<std::uint16_t>(root.value.size());
  return root;
}

char16_t FoldAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

}  // namespace

std::optional<std::vector<unsigned char>> BuildVersionBlock(const VersionFields& v) {
  Node root = FixedInfoRoot(v);
  if (!v.tables.empty()) {
    Node info;
    info.key = "StringFileInfo";
    for (const auto& table : v.tables) {
      Node t;
      t.key = table.block;
      for (const auto& [key, value] : table.strings) t.children.push_back(TextNode(key, value));
      info.children.push_back(std::move(t));
    }
    root.children.push_back(std::move(info));
  }
  if (!v.translations.empty()) {
    Node var_info;
    var_info.key = "VarFileInfo";
    Node translation;
    translation.key = "Translation";
    translation.type = 0;
    for (const auto& [language, code_page] : v.translations) {
      Put16(&translation.value, language);
      Put16(&translation.value, code_page);
    }
    if (translation.value.size() > kMaxVersionBlock) return std::nullopt;
    translation.value_length = static_cast<std::uint16_t>(translation.value.size());
    var_info.children.push_back(std::move(translation));
    root.children.push_back(std::move(var_info));
  }
  std::vector<unsigned char> out;
  if (!Write(root, &out)) return std::nullopt;
  return out;
}

std::optional<VersionNode> ReadVersionNode(std::span<const unsigned char> block, std::size_t offset, std::size_t limit) {
  if (limit > block.size() || offset > limit || limit - offset < kNodeHeader) return std::nullopt;
  VersionNode node;
  node.offset = offset;
  const std::size_t length = U16(block, offset);
  if (length < kNodeHeader || length > limit - offset) return std::nullopt;
  node.end = offset + length;
  node.value_length = U16(block, offset + 2);
  node.type = U16(block, offset + 4);
  std::size_t at = offset + kNodeHeader;
  for (;; at += 2) {
    if (at + 2 > node.end) return std::nullopt;  // the key runs out of its node
    const char16_t c = U16(block, at);
    if (c == 0) break;
    node.key += c;
  }
  node.key_end = at;
  node.value_offset = Align4(at + 2);
  node.value_size = node.type == 1 ? std::size_t{node.value_length} * 2 : node.value_length;
  if (node.value_size && (node.value_offset > node.end || node.value_size > node.end - node.value_offset))
    return std::nullopt;
  node.children_offset = Align4(node.value_offset + node.value_size);
  return node;
}

std::optional<std::vector<VersionNode>> VersionChildren(std::span<const unsigned char> block, const VersionNode& parent) {
  std::vector<VersionNode> children;
  for (std::size_t at = parent.children_offset; at < parent.end;) {
    auto child = ReadVersionNode(block, at, parent.end);
    if (!child) return std::nullopt;
    at = Align4(child->end);
    children.push_back(std::move(*child));
  }
  return children;
}

std::optional<VersionNode> CheckVersionBlock(std::span<const unsigned char> block) {
  auto root = ReadVersionNode(block, 0, block.size());
  if (!root || root->key != u"VS_VERSION_INFO") return std::nullopt;
  if (root->value_size < kFixedFileInfoSize || U32(block, root->value_offset) != kFixedFileInfoSignature)
    return std::nullopt;
  // Every node below the root, without recursion: a block can nest as deep as its length allows.
  std::vector<VersionNode> pending{*root};
  while (!pending.empty()) {
    const VersionNode node = std::move(pending.back());
    pending.pop_back();
    auto children = VersionChildren(block, node);
    if (!children) return std::nullopt;
    for (auto& child : *children) pending.push_back(std::move(child));
  }
  return root;
}

bool VersionKeyEquals(std::u16string_view key, std::string_view wanted) {
  const std::u16string other = Utf16FromUtf8(wanted);
  if (other.size() != key.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i)
    if (FoldAscii(key[i]) != FoldAscii(other[i])) return false;
  return true;
}

std::u16string Utf16FromUtf8(std::string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    std::uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1Fu) : extra == 2 ? (c & 0x0Fu) : (c & 0x07u);
    bool good = extra >= 0 && static_cast<std::size_t>(extra) < text.size() - i;
    for (int k = 1; good && k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) good = false;
      cp = (cp << 6) | (next & 0x3Fu);
    }
    const std::uint32_t minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : extra == 3 ? 0x10000 : 0;
    if (!good || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    i += static_cast<std::size_t>(extra) + 1;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf8FromUtf16(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t cp = text[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00u);
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace zx::rc
