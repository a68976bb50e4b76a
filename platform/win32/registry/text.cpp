// REGEDIT4 text: the registry file's format and the import/export format.
//
//   REGEDIT4
//
//   [HKEY_LOCAL_MACHINE\System\Key]
//   "Text"="with \"quotes\" and \\ backslashes"
//   @="the default value"
//   "Number"=dword:0000000a
//   "Bytes"=hex:01,02,ff
//   "Exact"=hex(1):41,00      type in hex, data byte for byte; long lists continue after ",\"
//
// The quoted form is written only when it gives back exactly the stored bytes (a REG_SZ of printable text
// and one final NUL); everything else is written in a hex form.
#include <cstdio>

#include "model.h"

namespace zx::registry::detail {
namespace {

constexpr size_t kWrapColumn = 76;

// ---- writing ----

void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
}

bool QuotedFormFits(const Value& v) {
  if (v.type != REG_SZ || v.data.empty() || v.data.back() != 0) return false;
  for (size_t i = 0; i + 1 < v.data.size(); ++i)
    if (v.data[i] < 0x20) return false;  // NUL, line breaks and other controls go as hex
  return true;
}

void AppendHex(std::string& out, size_t line_start, const std::vector<BYTE>& data) {
  static const char kDigits[] = "0123456789abcdef";
  for (size_t i = 0; i < data.size(); ++i) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 15];
    if (i + 1 == data.size()) break;
    out += ',';
    if (out.size() - line_start >= kWrapColumn) {
      out += "\\\n  ";
      line_start = out.size() - 2;
    }
  }
}

void AppendValue(std::string& out, const Value& v) {
  size_t line_start = out.size();
  if (v.name.empty())
    out += '@';
  else
    AppendQuoted(out, v.name);
  out += '=';
  if (QuotedFormFits(v)) {
    AppendQuoted(out, std::string_view(reinterpret_cast<const char*>(v.data.data()), v.data.size() - 1));
  } else if (v.type == REG_DWORD && v.data.size() == 4) {
    char buf[32];
    unsigned long n = static_cast<unsigned long>(v.data[0]) | (static_cast<unsigned long>(v.data[1]) << 8) |
                      (static_cast<unsigned long>(v.data[2]) << 16) | (static_cast<unsigned long>(v.data[3]) << 24);
    std::snprintf(buf, sizeof buf, "dword:%08lx", n);
    out += buf;
  } else {
    if (v.type == REG_BINARY) {
      out += "hex:";
    } else {
      char buf[32];
      std::snprintf(buf, sizeof buf, "hex(%lx):", static_cast<unsigned long>(v.type));
      out += buf;
    }
    AppendHex(out, line_start, v.data);
  }
  out += '\n';
}

void AppendKeyHeader(std::string& out, const std::string& path, const Key& key) {
  out += '[';
  out += path;
  out += "]\n";
  for (const Value& v : key.values()) AppendValue(out, v);
  out += '\n';
}

// The key and every key below it, each as a section of its full path, parents first. Walked with a stack
// of its own, so a deep tree costs no call depth.
void AppendKey(std::string& out, std::string& path, const Key& key, bool is_root) {
  if (!is_root || !key.values().empty()) AppendKeyHeader(out, path, key);
  struct Level {
    const Key* key;
    size_t next;         // the subkey to write next
    size_t path_length;  // the path's length at this key
  };
  std::vector<Level> stack{{&key, 0, path.size()}};
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.key->subkeys().size()) {
      path.resize(level.path_length);
      stack.pop_back();
      continue;
    }
    const Key& sub = *level.key->subkeys()[level.next++];
    path.resize(level.path_length);
    path += '\\';
    path += sub.name();
    AppendKeyHeader(out, path, sub);
    stack.push_back({&sub, 0, path.size()});
  }
}

constexpr const char* kHeader = "REGEDIT4\n\n";

// ---- reading ----

struct Failure {
  std::string reason;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A number of 1 to 8 hex digits.
std::optional<DWORD> ParseHexNumber(std::string_view s) {
  if (s.empty() || s.size() > 8) return std::nullopt;
  DWORD n = 0;
  for (char c : s) {
    int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    n = (n << 4) | static_cast<DWORD>(d);
  }
  return n;
}

// Reads a quoted string at the start of `s` (which starts with '"'); leaves `s` after the closing quote.
std::optional<std::string> ReadQuoted(std::string_view& s, Failure& failure) {
  std::string text;
  size_t i = 1;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') break;
    if (c == '\\') {
      if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"')) {
        failure.reason = "bad escape in a quoted string (only \\\\ and \\\" are known)";
        return std::nullopt;
      }
      c = s[++i];
    }
    if (c == '\0') {
      failure.reason = "NUL byte in a quoted string";
      return std::nullopt;
    }
    text += c;
  }
  if (i >= s.size()) {
    failure.reason = "unterminated quoted string";
    return std::nullopt;
  }
  s.remove_prefix(i + 1);
  return text;
}

std::optional<std::vector<BYTE>> ParseHexBytes(std::string_view s, Failure& failure) {
  std::vector<BYTE> bytes;
  s = Trim(s);
  if (s.empty()) return bytes;
  size_t start = 0;
  while (true) {
    size_t comma = s.find(',', start);
    std::string_view item = Trim(s.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (item.empty() || item.size() > 2 || HexDigit(item[0]) < 0 || (item.size() == 2 && HexDigit(item[1]) < 0)) {
      failure.reason = "bad hex byte \"" + std::string(item) + "\"";
      return std::nullopt;
    }
    bytes.push_back(static_cast<BYTE>(*ParseHexNumber(item)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return bytes;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

class Parser {
 public:
  Parser(std::string_view text, bool allow_deletions) : text_(text), allow_deletions_(allow_deletions) {}

  ParseResult Run() {
    ParseResult result;
    Failure failure;
    if (!ReadHeader(failure) || !ReadBody(result.changes, failure)) {
      result.error_line = failure_line_;
      result.error = failure.reason;
      result.changes.clear();
    }
    return result;
  }

 private:
  bool NextLine(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    ++line_number_;
    return true;
  }

  bool Fail(Failure& failure, std::string reason) {
    failure.reason = std::move(reason);
    failure_line_ = line_number_;
    return false;
  }

  bool ReadHeader(Failure& failure) {
    std::string_view line;
    bool got = NextLine(line);
    if (got && StartsWith(line, "\xEF\xBB\xBF")) line.remove_prefix(3);
    if (!got || Trim(line) != "REGEDIT4") {
      line_number_ = 1;
      return Fail(failure, "not a REGEDIT4 file (the first line must be REGEDIT4)");
    }
    return true;
  }

  bool ReadBody(std::vector<Change>& changes, Failure& failure) {
    std::string_view raw;
    while (NextLine(raw)) {
      std::string_view line = Trim(raw);
      if (line.empty() || line.front() == ';') continue;
      bool ok = line.front() == '[' ? ReadSection(line, changes, failure) : ReadValue(line, changes, failure);
      if (!ok) {
        if (failure_line_ == 0) failure_line_ = line_number_;
        return false;
      }
    }
    return true;
  }

  bool ReadSection(std::string_view line, std::vector<Change>& changes, Failure& failure) {
    if (line.back() != ']') return Fail(failure, "a key line must end with ]");
    std::string_view inner = line.substr(1, line.size() - 2);
    bool deletion = !inner.empty() && inner.front() == '-';
    if (deletion) {
      if (!allow_deletions_) return Fail(failure, "key deletion [-...] in the registry file");
      inner.remove_prefix(1);
    }
    size_t first = inner.find('\\');
    std::optional<Root> root = ParseRootName(inner.substr(0, first));
    if (!root) return Fail(failure, "unknown root key \"" + std::string(inner.substr(0, first)) + "\"");
    Path names;
    if (first != std::string_view::npos) {
      std::string_view rest = inner.substr(first + 1);
      size_t start = 0;
      while (true) {
        size_t end = rest.find('\\', start);
        std::string_view name = rest.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (name.empty()) return Fail(failure, "empty key name in \"" + std::string(inner) + "\"");
        if (!IsStorableName(name)) return Fail(failure, "NUL byte in a key name");
        names.emplace_back(name);
        if (end == std::string_view::npos) break;
        start = end + 1;
      }
    }
    if (std::string problem = KeyPathProblem(names); !problem.empty()) return Fail(failure, problem);
    section_ = Change{deletion ? Batch::Kind::kDeleteKey : Batch::Kind::kCreateKey, *root, std::move(names), {}, REG_NONE, {}};
    in_section_ = !deletion;
    changes.push_back(section_);
    return true;
  }

  bool ReadValue(std::string_view line, std::vector<Change>& changes, Failure& failure) {
    if (!in_section_) return Fail(failure, "a value line outside a key section");
    size_t start_line = line_number_;
    std::string name;
    if (line.front() == '@') {
      line.remove_prefix(1);
    } else if (line.front() == '"') {
      std::optional<std::string> quoted = ReadQuoted(line, failure);
      if (!quoted) return Fail(failure, failure.reason);
      name = std::move(*quoted);
    } else {
      return Fail(failure, "unrecognised line");
    }
    line = Trim(line);
    if (line.empty() || line.front() != '=') return Fail(failure, "missing = after the value name");
    std::string data(Trim(line.substr(1)));
    if (StartsWith(data, "hex")) {
      while (!data.empty() && data.back() == '\\') {  // continued on the next line
        data.pop_back();
        std::string_view next;
        if (!NextLine(next)) return Fail(failure, "hex data continued past the end of the text");
        data += Trim(next);
      }
    }
    Change change{Batch::Kind::kSetValue, section_.root, section_.names, std::move(name), REG_NONE, {}};
    if (!ReadData(data, change, failure)) {
      failure_line_ = start_line;
      return false;
    }
    changes.push_back(std::move(change));
    return true;
  }

  bool ReadData(std::string_view data, Change& change, Failure& failure) {
    if (data == "-") {
      if (!allow_deletions_) return Fail(failure, "value deletion (=-) in the registry file");
      change.kind = Batch::Kind::kDeleteValue;
      return true;
    }
    if (!data.empty() && data.front() == '"') {
      std::optional<std::string> text = ReadQuoted(data, failure);
      if (!text) return Fail(failure, failure.reason);
      if (!Trim(data).empty()) return Fail(failure, "text after the closing quote");
      change.type = REG_SZ;
      change.data.assign(text->begin(), text->end());
      change.data.push_back(0);
      return true;
    }
    if (StartsWith(data, "dword:")) {
      std::optional<DWORD> n = ParseHexNumber(Trim(data.substr(6)));
      if (!n) return Fail(failure, "bad dword (1 to 8 hex digits expected)");
      change.type = REG_DWORD;
      change.data = {static_cast<BYTE>(*n), static_cast<BYTE>(*n >> 8), static_cast<BYTE>(*n >> 16),
                     static_cast<BYTE>(*n >> 24)};
      return true;
    }
    if (StartsWith(data, "hex:")) {
      change.type = REG_BINARY;
      data.remove_prefix(4);
    } else if (StartsWith(data, "hex(")) {
      size_t close = data.find("):");
      std::optional<DWORD> type = close == std::string_view::npos ? std::nullopt : ParseHexNumber(data.substr(4, close - 4));
      if (!type) return Fail(failure, "bad value type in hex(N): (N is 1 to 8 hex digits)");
      change.type = *type;
      data.remove_prefix(close + 2);
    } else {
      return Fail(failure, "unknown value data (expected \"text\", dword:, hex: or hex(N):)");
    }
    std::optional<std::vector<BYTE>> bytes = ParseHexBytes(data, failure);
    if (!bytes) return Fail(failure, failure.reason);
    change.data = std::move(*bytes);
    return true;
  }

  std::string_view text_;
  bool allow_deletions_;
  size_t pos_ = 0;
  size_t line_number_ = 0;
  size_t failure_line_ = 0;
  Change section_{};
  bool in_section_ = false;
};

}  // namespace

ParseResult ParseText(std::string_view text, bool allow_deletions) { return Parser(text, allow_deletions).Run(); }

std::string FormatTree(const Tree& tree) {
  std::string out = kHeader;
  for (const auto& root : tree.roots) {
    std::string path = root->name();
    AppendKey(out, path, *root, true);
  }
  return out;
}

std::string FormatSubtree(Root root, const Path& names, const Key& key) {
  std::string out = kHeader;
  std::string path = FormatPath(root, names);
  AppendKey(out, path, key, names.empty());
  return out;
}

}  // namespace zx::registry::detail
