// Reading and validating scenario files.
#include "sim/scenario.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "win32/machine.h"

namespace zx::scenario {
namespace {

constexpr size_t kMaxScenarioSize = 4u << 20;
constexpr size_t kMaxLineLength = 8192;
constexpr size_t kMaxAdapters = 64;  // class instances and device numbers stay in range

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

bool ValidId(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (unsigned char c : id)
    if (!std::isalnum(c) && c != '-' && c != '_') return false;
  return true;
}

// A value that cannot be used; the caller adds file, line and section.
struct BadValue {
  std::string reason;
};
[[noreturn]] void Bad(const std::string& reason) { throw BadValue{reason}; }

// The program folder is made on the host below the drive's folder: each name must be one the host
// takes and stay inside the drive, and the whole path must fit the programs' MAX_PATH buffers.
void CheckProgramDir(const std::string& dir) {
  constexpr size_t kMaxPath = 260, kMaxName = 255;
  if (dir.size() >= kMaxPath) Bad("program_dir is longer than " + std::to_string(kMaxPath - 1) + " characters");
  size_t start = 3;
  while (start < dir.size()) {
    size_t end = dir.find('\\', start);
    if (end == std::string::npos) end = dir.size();
    const std::string name = dir.substr(start, end - start);
    if (name.empty() || name == "." || name == ".." || name.size() > kMaxName ||
        name.find_first_of(std::string("/:*?\"<>|\0", 9)) != std::string::npos)
      Bad("program_dir '" + dir + "' has a folder name the machine cannot make ('" + name + "')");
    start = end + 1;
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Cuts a comment (';' outside double quotes) from a line.
// The dot-separated parts of a section header's name ("adapter", "ID", "registry" for
// [adapter.ID.registry]), the header already trimmed of blanks and comment.
std::vector<std::string> HeaderParts(const std::string& header) {
  const std::string name = Trim(std::string_view(header).substr(1, header.size() - 2));
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    const size_t dot = name.find('.', start);
    parts.push_back(name.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) return parts;
    start = dot + 1;
  }
}

std::string StripComment(const std::string& line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted && c == '\\') {
      ++i;
      continue;
    }
    if (c == '"') quoted = !quoted;
    if (c == ';' && !quoted) return line.substr(0, i);
  }
  return line;
}

// A double-quoted string with C escapes (\\ \" \n \r \t \0 \xHH; any other backslash is kept); `pos` is at the opening quote and is
// left after the closing one.
std::string ReadQuoted(const std::string& s, size_t& pos) {
  std::string out;
  ++pos;
  while (pos < s.size()) {
    char c = s[pos++];
    if (c == '"') return out;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (pos >= s.size()) break;
    char e = s[pos++];
    switch (e) {
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case '0': out += '\0'; break;
      case 'x': {
        if (pos + 2 > s.size()) Bad("\\x needs two hex digits");
        int h = HexDigit(s[pos]), l = HexDigit(s[pos + 1]);
        if (h < 0 || l < 0) Bad("\\x needs two hex digits");
        out += static_cast<char>(h * 16 + l);
        pos += 2;
        break;
      }
      default:  // not an escape: the backslash stays, so Windows paths read as written
        out += '\\';
        out += e;
    }
  }
  Bad("a quoted text is not closed");
}

// A text value: quoted (with escapes) or bare.
std::string Text(const std::string& v) {
  if (v.empty() || v[0] != '"') return v;
  size_t pos = 0;
  std::string out = ReadQuoted(v, pos);
  if (!Trim(std::string_view(v).substr(pos)).empty()) Bad("text after the closing quote");
  return out;
}

// Comma-separated items (commas inside quotes do not separate); each item is trimmed and unquoted.
std::vector<std::string> List(const std::string& v) {
  std::vector<std::string> items;
  if (Trim(v).empty()) return items;
  std::string current;
  bool quoted = false;
  for (size_t i = 0; i < v.size(); ++i) {
    char c = v[i];
    if (quoted && c == '\\' && i + 1 < v.size()) {
      current += c;
      current += v[++i];
      continue;
    }
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      items.push_back(Text(Trim(current)));
      current.clear();
      continue;
    }
    current += c;
  }
  if (quoted) Bad("a quoted text is not closed");
  items.push_back(Text(Trim(current)));
  return items;
}

long long Integer(const std::string& v, long long min, long long max) {
  std::string s = Trim(v);
  if (s.empty()) Bad("a number is missing");
  bool negative = s[0] == '-';
  size_t start = (s[0] == '-' || s[0] == '+') ? 1 : 0;
  int base = 10;
  if (s.size() > start + 1 && s[start] == '0' && (s[start + 1] == 'x' || s[start + 1] == 'X')) {
    base = 16;
    start += 2;
  }
  if (start >= s.size()) Bad("'" + s + "' is not a number");
  unsigned long long n = 0;
  for (size_t i = start; i < s.size(); ++i) {
    int d = base == 16 ? HexDigit(s[i]) : (std::isdigit(static_cast<unsigned char>(s[i])) ? s[i] - '0' : -1);
    if (d < 0) Bad("'" + s + "' is not a number");
    n = n * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    if (n > 0xFFFFFFFFFFFFull) Bad("'" + s + "' is out of range");
  }
  long long value = negative ? -static_cast<long long>(n) : static_cast<long long>(n);
  if (value < min || value > max)
    Bad("'" + s + "' is out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")");
  return value;
}

std::uint32_t U32(const std::string& v) { return static_cast<std::uint32_t>(Integer(v, 0, 0xFFFFFFFFll)); }
int Int(const std::string& v, int min, int max) { return static_cast<int>(Integer(v, min, max)); }

// WIDTHxHEIGHT, as a display's size is written ("1024x768").
void ScreenSize(const std::string& v, int* width, int* height) {
  const size_t x = v.find_first_of("xX");
  if (x == std::string::npos || x == 0 || x + 1 >= v.size())
    Bad("screen '" + v + "' is not WIDTHxHEIGHT (1024x768)");
  *width = Int(v.substr(0, x), 320, 8192);
  *height = Int(v.substr(x + 1), 240, 8192);
}

bool Flag(const std::string& v) {
  std::string s = Lower(Trim(v));
  if (s == "yes" || s == "on" || s == "true" || s == "1") return true;
  if (s == "no" || s == "off" || s == "false" || s == "0") return false;
  Bad("'" + v + "' is not yes or no");
}

double Real(const std::string& v, double min, double max) {
  std::string s = Trim(v);
  char* end = nullptr;
  errno = 0;
  double d = std::strtod(s.c_str(), &end);
  if (s.empty() || *end || errno || !std::isfinite(d)) Bad("'" + s + "' is not a number");
  if (d < min || d > max) Bad("'" + s + "' is out of range");
  return d;
}

std::string OneOf(const std::string& v, std::initializer_list<const char*> choices) {
  std::string s = Lower(Trim(v));
  std::string all;
  for (const char* c : choices) {
    if (s == c) return s;
    all += all.empty() ? c : std::string("|") + c;
  }
  Bad("'" + Trim(v) + "' is not one of " + all);
}

std::vector<std::string> ListOf(const std::string& v, std::initializer_list<const char*> choices) {
  std::vector<std::string> out;
  for (const auto& item : List(v)) out.push_back(OneOf(item, choices));
  return out;
}

Mac ParseMac(const std::string& v) {
  std::string s = Trim(v);
  Mac mac;
  if (s.size() != 17) Bad("'" + s + "' is not a MAC address (00-1A-2B-3C-4D-5E)");
  for (int i = 0; i < 6; ++i) {
    int h = HexDigit(s[static_cast<size_t>(i) * 3]), l = HexDigit(s[static_cast<size_t>(i) * 3 + 1]);
    char sep = i < 5 ? s[static_cast<size_t>(i) * 3 + 2] : '-';
    if (h < 0 || l < 0 || (sep != '-' && sep != ':')) Bad("'" + s + "' is not a MAC address (00-1A-2B-3C-4D-5E)");
    mac.bytes[static_cast<size_t>(i)] = static_cast<std::uint8_t>(h * 16 + l);
  }
  return mac;
}

Ipv4 ParseIp(const std::string& v) {
  std::string s = Trim(v);
  unsigned a, b, c, d;
  char tail;
  if (std::sscanf(s.c_str(), "%3u.%3u.%3u.%3u%c", &a, &b, &c, &d, &tail) != 4 || a > 255 || b > 255 || c > 255 ||
      d > 255)
    Bad("'" + s + "' is not an IPv4 address");
  return Ipv4{(a << 24) | (b << 16) | (c << 8) | d};
}

std::vector<std::uint8_t> HexBytes(const std::string& v) {
  std::vector<std::uint8_t> out;
  std::string digits;
  for (char c : v)
    if (c != ',' && c != ' ' && c != '\t' && c != ':' && c != '-') digits += c;
  if (digits.size() % 2) Bad("an odd number of hex digits");
  for (size_t i = 0; i < digits.size(); i += 2) {
    int h = HexDigit(digits[i]), l = HexDigit(digits[i + 1]);
    if (h < 0 || l < 0) Bad("'" + Trim(v) + "' is not hex bytes");
    out.push_back(static_cast<std::uint8_t>(h * 16 + l));
  }
  return out;
}

bool AllHex(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return HexDigit(c) >= 0; });
}

WepKey ParseWepKey(const std::string& item) {
  WepKey key;
  if (item.empty()) return key;
  auto starts = [&](const char* p) { return item.rfind(p, 0) == 0; };
  if (starts("ascii:")) {
    key = {WepKey::Form::kAscii, item.substr(6)};
    if (key.text.size() != 5 && key.text.size() != 13) Bad("an ASCII WEP key has 5 or 13 characters");
  } else if (starts("phrase64:")) {
    key = {WepKey::Form::kPhrase64, item.substr(9)};
  } else if (starts("phrase128:")) {
    key = {WepKey::Form::kPhrase128, item.substr(10)};
  } else {
    std::string hex = starts("hex:") ? item.substr(4) : item;
    if (!AllHex(hex) || (hex.size() != 10 && hex.size() != 26))
      Bad("WEP key '" + item + "' is not 10 or 26 hex digits");
    key = {WepKey::Form::kHex, Upper(hex)};
  }
  if ((key.form == WepKey::Form::kPhrase64 || key.form == WepKey::Form::kPhrase128) && key.text.empty())
    Bad("a WEP pass phrase is empty");
  return key;
}

Psk ParsePsk(const std::string& v) {
  std::string s = Trim(v);
  if (s.rfind("passphrase:", 0) == 0) {
    std::string phrase = Text(Trim(s.substr(11)));
    if (phrase.size() < 8 || phrase.size() > 63) Bad("a WPA pass phrase has 8 to 63 characters");
    return {Psk::Form::kPassphrase, phrase};
  }
  if (s.rfind("hex:", 0) == 0) {
    std::string hex = Trim(s.substr(4));
    if (hex.size() != 64 || !AllHex(hex)) Bad("a hex pre-shared key has 64 hex digits");
    return {Psk::Form::kHex, Upper(hex)};
  }
  Bad("psk must be passphrase:\"...\" or hex:<64 digits>");
}

std::string ValidateTimestamp(const std::string& v) {
  std::string s = Trim(v);
  int y, mo, d, h, mi, se;
  char z = 0;
  if (s.size() != 20 || std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &se, &z) != 7 ||
      z != 'Z' || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 59 || y < 1950 || y > 9999)
    Bad("'" + s + "' is not a UTC time (2030-01-01T00:00:00Z)");
  return s;
}

// ---- the file as sections of lines ---------------------------------------------------------------

struct Entry {
  std::string key;
  std::string value;
  bool installer = false;  // "=!"
  bool remove = false;     // "-name"
  int line = 0;
};

struct Section {
  std::string name;  // as written, lower-cased kind
  std::string kind;  // machine, adapter, adapter.registry, ap, ...
  std::string id;
  int line = 0;
  std::vector<Entry> entries;
  std::unordered_map<std::string, int> key_lines;  // each entry's key, lower-cased -> its line
  std::vector<std::pair<int, std::string>> raw;    // [script]: the lines themselves
};

class Parser {
 public:
  // `kinds`: the only kinds of section applied, of a text checked whole before; nullptr: every section,
  // every reference checked.
  Parser(std::string_view text, std::string file, const std::set<std::string>* kinds = nullptr)
      : text_(text), file_(std::move(file)), kinds_(kinds) {}

  Scenario Run() {
    if (text_.size() > kMaxScenarioSize) throw ParseError(file_, 0, "the file is too large for a scenario");
    Split();
    scenario_.file = file_;
    for (Section& s : sections_)
      if (!kinds_ || kinds_->count(s.kind)) Apply(s);
    Resolve();
    if (!kinds_) CheckReferences();
    return std::move(scenario_);
  }

 private:
  [[noreturn]] void Error(int line, const std::string& section, const std::string& reason) const {
    throw ParseError(file_, line, section.empty() ? reason : section + ": " + reason);
  }

  void Split() {
    std::set<std::string> seen_singletons;
    std::unordered_map<std::string, int> seen_ids;
    Section* current = nullptr;
    int line = 0;
    size_t pos = 0;
    while (pos <= text_.size()) {
      size_t nl = text_.find('\n', pos);
      std::string raw(text_.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos));
      pos = nl == std::string_view::npos ? text_.size() + 1 : nl + 1;
      ++line;
      if (raw.size() > kMaxLineLength) Error(line, "", "the line is too long");
      if (raw.find('\0') != std::string::npos) Error(line, "", "a NUL byte in the text");
      std::string s = Trim(StripComment(raw));
      if (s.empty() || s[0] == '#') continue;
      if (s[0] == '[') {
        current = OpenSection(s, line, seen_singletons, seen_ids);
        continue;
      }
      if (!current) Error(line, "", "a line outside any section");
      if (current->kind == "script") {
        current->raw.emplace_back(line, s);
        continue;
      }
      current->entries.push_back(ParseEntry(*current, s, line));
    }
  }

  Section* OpenSection(const std::string& s, int line, std::set<std::string>& singletons,
                       std::unordered_map<std::string, int>& ids) {
    if (s.back() != ']') Error(line, "", "a section header without ']'");
    std::string name = Trim(std::string_view(s).substr(1, s.size() - 2));
    const std::vector<std::string> parts = HeaderParts(s);
    Section section;
    section.line = line;
    section.name = name;
    std::string kind = Lower(parts[0]);
    static const std::set<std::string> kSingletons = {"machine", "wzc", "supplicant", "driver", "script"};
    static const std::set<std::string> kKinds = {"adapter", "ap", "location", "network", "radius", "user", "cert", "tool"};
    if (parts.size() == 1 && kSingletons.count(kind)) {
      if (!singletons.insert(kind).second) Error(line, "", "a second [" + kind + "] section");
      section.kind = kind;
    } else if (parts.size() >= 2 && kKinds.count(kind)) {
      section.id = parts[1];
      if (!ValidId(section.id)) Error(line, "", "'" + section.id + "' is not an id (letters, digits, - and _)");
      if (parts.size() == 2) {
        section.kind = kind;
      } else if (parts.size() == 3 && kind == "adapter" && Lower(parts[2]) == "registry") {
        section.kind = "adapter.registry";
      } else {
        Error(line, "", "unknown section [" + name + "]");
      }
      std::string key = section.kind + "." + section.id;
      auto [it, fresh] = ids.emplace(key, line);
      if (!fresh)
        Error(line, "", "duplicate section [" + name + "] (first at line " + std::to_string(it->second) + ")");
    } else {
      Error(line, "", "unknown section [" + name + "]");
    }
    section.name = section.kind == "adapter.registry" ? "adapter." + section.id + ".registry"
                   : section.id.empty()                ? section.kind
                                                       : section.kind + "." + section.id;
    sections_.push_back(std::move(section));
    return &sections_.back();
  }

  Entry ParseEntry(Section& section, const std::string& s, int line) {
    Entry e;
    e.line = line;
    bool registry = section.kind == "adapter.registry";
    try {
      if (registry && s[0] == '-') {
        e.remove = true;
        e.key = Text(Trim(s.substr(1)));
        if (e.key.empty()) Bad("'-' without a value name");
        return e;
      }
      size_t eq;
      if (registry && s[0] == '"') {
        size_t p = 0;
        e.key = ReadQuoted(s, p);
        eq = s.find('=', p);
        if (eq == std::string::npos || !Trim(std::string_view(s).substr(p, eq - p)).empty()) Bad("a line without '='");
      } else {
        eq = s.find('=');
        if (eq == std::string::npos) Bad("a line without '='");
        e.key = Trim(std::string_view(s).substr(0, eq));
        if (!registry) e.key = Lower(e.key);
      }
      if (e.key.empty()) Bad("a line without a key");
      size_t value_start = eq + 1;
      if (registry && value_start < s.size() && s[value_start] == '!') {
        e.installer = true;
        ++value_start;
      }
      e.value = Trim(std::string_view(s).substr(value_start));
    } catch (const BadValue& bad) {
      Error(line, section.name, bad.reason);
    }
    auto [first, fresh] = section.key_lines.emplace(Lower(e.key), line);
    if (!fresh)
      Error(line, section.name, "'" + e.key + "' is given twice (first at line " + std::to_string(first->second) + ")");
    return e;
  }

  // ---- sections ---------------------------------------------------------------------------------

  using Handler = std::function<void(const Entry&)>;
  using Handlers = std::map<std::string, Handler>;

  void Dispatch(const Section& s, const Handlers& handlers,
                const std::function<bool(const Entry&)>& fallback = nullptr) {
    for (const Entry& e : s.entries) {
      try {
        auto it = handlers.find(e.key);
        if (it != handlers.end()) {
          it->second(e);
        } else if (!fallback || !fallback(e)) {
          Bad("unknown key '" + e.key + "'");
        }
      } catch (const BadValue& bad) {
        Error(e.line, s.name, bad.reason);
      }
    }
  }

  void Apply(Section& s) {
    current_section_name_ = s.name;
    if (s.kind == "machine") return ApplyMachine(s);
    if (s.kind == "adapter") return ApplyAdapter(s);
    if (s.kind == "adapter.registry") return ApplyRegistry(s);
    if (s.kind == "ap") return ApplyAccessPoint(s);
    if (s.kind == "location") return ApplyLocation(s);
    if (s.kind == "network") return ApplyNetwork(s);
    if (s.kind == "radius") return ApplyRadius(s);
    if (s.kind == "user") return ApplyUser(s);
    if (s.kind == "cert") return ApplyCert(s);
    if (s.kind == "wzc") return ApplyWzc(s);
    if (s.kind == "supplicant") return ApplySupplicant(s);
    if (s.kind == "driver") return ApplyDriver(s);
    if (s.kind == "script") return ApplyScript(s);
    if (s.kind == "tool") return ApplyTool(s);
  }

  void ApplyMachine(const Section& s) {
    Machine& m = scenario_.machine;
    Dispatch(s, {
        {"os", [&](const Entry& e) {
           const auto* profile = zx::machine::FindOsProfile(Text(e.value));
           if (!profile) Bad("os '" + Text(e.value) + "' is not a Windows version (unknown, 95, 98, 98se, me, nt4, 2000, xp, 2003, vista)");
           m.os = profile->name;
         }},
        {"admin", [&](const Entry& e) { m.admin = Flag(e.value); }},
        {"user", [&](const Entry& e) { m.admin = OneOf(e.value, {"admin", "user"}) == "admin"; }},
        {"system_lcid", [&](const Entry& e) { m.system_lcid = U32(e.value); }},
        {"user_lcid", [&](const Entry& e) { m.user_lcid = U32(e.value); }},
        {"acp", [&](const Entry& e) { m.acp = U32(e.value); }},
        {"program_dir", [&](const Entry& e) {
           m.program_dir = Text(e.value);
           if (m.program_dir.size() < 3 || !std::isalpha(static_cast<unsigned char>(m.program_dir[0])) ||
               m.program_dir[1] != ':' || m.program_dir[2] != '\\')
             Bad("program_dir '" + m.program_dir + "' is not a Windows path with a drive (C:\\...)");
           while (m.program_dir.size() > 3 && m.program_dir.back() == '\\') m.program_dir.pop_back();
           CheckProgramDir(m.program_dir);
         }},
        {"program_files", [&](const Entry& e) {
           m.program_files = List(e.value);
           for (const auto& f : m.program_files)
             if (f.empty() || f.find_first_of("\\/:*?\"<>|") != std::string::npos) Bad("'" + f + "' is not a file name");
         }},
        {"devcon", [&](const Entry& e) {
           std::string v = OneOf(e.value, {"system", "program", "absent"});
           m.devcon = v == "system" ? Tool::kSystem : v == "program" ? Tool::kProgram : Tool::kAbsent;
         }},
        {"netsh", [&](const Entry& e) { m.netsh = OneOf(e.value, {"present", "absent"}) == "present"; }},
        {"driver_file", [&](const Entry& e) {
           std::string v = OneOf(e.value, {"present", "absent", "no_version"});
           m.driver_file = v == "present" ? DriverFile::kPresent : v == "absent" ? DriverFile::kAbsent : DriverFile::kNoVersion;
         }},
        {"time_scale", [&](const Entry& e) { m.time_scale = Real(e.value, 0.001, 1000.0); }},
        {"seed", [&](const Entry& e) { m.seed = U32(e.value); }},
        {"clock", [&](const Entry& e) { m.clock = OneOf(e.value, {"real", "virtual"}); }},
        {"stock_devices", [&](const Entry& e) { m.stock_devices = Flag(e.value); }},
        {"nettrans_order", [&](const Entry& e) { m.nettrans_reversed = OneOf(e.value, {"aligned", "reversed"}) == "reversed"; }},
        {"acl_user_writable", [&](const Entry& e) { m.acl_user_writable = List(e.value); }},
        {"platform_id", [&](const Entry& e) { m.platform_id = static_cast<std::uint32_t>(Integer(e.value, 0, 2)); }},
        {"major", [&](const Entry& e) { m.major = U32(e.value); }},
        {"minor", [&](const Entry& e) { m.minor = U32(e.value); }},
        {"build", [&](const Entry& e) { m.build = U32(e.value); }},
        {"csd", [&](const Entry& e) {
           m.csd = Text(e.value);
           if (m.csd->size() > 127) Bad("csd has at most 127 characters");
         }},
        {"version_ex", [&](const Entry& e) { m.version_ex = OneOf(e.value, {"auto", "accept", "refuse"}); }},
        {"version_fails", [&](const Entry& e) { m.version_fails = Flag(e.value); }},
        {"token_groups", [&](const Entry& e) { m.token_groups = static_cast<std::uint32_t>(Integer(e.value, 0, 4096)); }},
        {"psapi", [&](const Entry& e) { m.psapi = Flag(e.value); }},
        {"toolhelp", [&](const Entry& e) { m.toolhelp = Flag(e.value); }},
        {"toolhelp_names", [&](const Entry& e) { m.toolhelp_names = OneOf(e.value, {"long", "short83"}); }},
        {"screen", [&](const Entry& e) { ScreenSize(Trim(e.value), &m.screen_width, &m.screen_height); }},
    });
  }

  void ApplyAdapter(const Section& s) {
    if (scenario_.adapters.size() >= kMaxAdapters) Error(s.line, s.name, "more than " + std::to_string(kMaxAdapters) + " adapters");
    Adapter a;
    a.id = s.id;
    a.line = s.line;
    std::set<std::string> given;
    Dispatch(s, {
        {"bus", [&](const Entry& e) { a.bus = OneOf(e.value, {"pci", "usb"}) == "usb" ? Bus::kUsb : Bus::kPci; }},
        {"mac", [&](const Entry& e) { a.mac = ParseMac(e.value); given.insert("mac"); }},
        {"instance", [&](const Entry& e) {
           std::string v = Trim(e.value);
           if (v.size() != 4 || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; })) Bad("instance '" + v + "' is not 4 digits (0001)");
           a.instance = v;
         }},
        {"guid", [&](const Entry& e) {
           std::string g = Upper(Text(e.value));
           bool ok = g.size() == 38 && g.front() == '{' && g.back() == '}';
           for (size_t i = 1; ok && i < 37; ++i)
             ok = (i == 9 || i == 14 || i == 19 || i == 24) ? g[i] == '-' : HexDigit(g[i]) >= 0;
           if (!ok) Bad("guid '" + Text(e.value) + "' is not {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}");
           a.guid = g;
         }},
        {"hardware_id", [&](const Entry& e) {
           a.hardware_ids = List(e.value);
           if (a.hardware_ids.empty() || std::any_of(a.hardware_ids.begin(), a.hardware_ids.end(),
                                                     [](const std::string& h) { return h.empty(); }))
             Bad("hardware_id needs one or more ids");
           size_t total = 1;
           for (const auto& h : a.hardware_ids) total += h.size() + 1;
           if (total > 1024) Bad("the hardware ids are too long");
         }},
        {"instance_id", [&](const Entry& e) {
           a.instance_id = Text(e.value);
           if (a.instance_id.find('\\') == std::string::npos) Bad("instance_id '" + a.instance_id + "' has no '\\'");
           given.insert("instance_id");
         }},
        {"friendly_name", [&](const Entry& e) {
           if (Lower(e.value) == "none") a.friendly_name.reset(); else a.friendly_name = Text(e.value);
           given.insert("friendly_name");
         }},
        {"description", [&](const Entry& e) { a.description = Text(e.value); }},
        {"manufacturer", [&](const Entry& e) { a.manufacturer = Text(e.value); }},
        {"location", [&](const Entry& e) { a.location = Text(e.value); }},
        {"connection_name", [&](const Entry& e) { a.connection_name = Text(e.value); }},
        {"bands", [&](const Entry& e) { a.bands = OneOf(e.value, {"bg", "abg"}) == "abg" ? Bands::kAbg : Bands::kBg; }},
        {"ciphers", [&](const Entry& e) { a.ciphers = ListOf(e.value, {"wep", "tkip", "aes"}); }},
        {"ndis_version", [&](const Entry& e) { a.ndis_version = static_cast<std::uint16_t>(Integer(e.value, 0, 0xFFFF)); }},
        {"eeprom_version", [&](const Entry& e) {
           unsigned major, minor;
           char tail;
           if (std::sscanf(Trim(e.value).c_str(), "%3u.%3u%c", &major, &minor, &tail) != 2 || major > 255 || minor > 255)
             Bad("eeprom_version '" + e.value + "' is not major.minor");
           a.eeprom_major = static_cast<std::uint8_t>(major);
           a.eeprom_minor = static_cast<std::uint8_t>(minor);
         }},
        {"eeprom_region", [&](const Entry& e) { a.eeprom_region = static_cast<std::uint32_t>(Integer(e.value, 0, 255)); }},
        {"internal_code", [&](const Entry& e) { a.internal_code = U32(e.value); }},
        {"present", [&](const Entry& e) { a.present = Flag(e.value); }},
        {"enabled", [&](const Entry& e) { a.enabled = Flag(e.value); }},
        {"hw_radio", [&](const Entry& e) { a.hw_radio = Flag(e.value); }},
        {"driver_file_version", [&](const Entry& e) {
           unsigned p[4];
           char tail;
           std::string v = Trim(e.value);
           if (std::sscanf(v.c_str(), "%5u.%5u.%5u.%5u%c", &p[0], &p[1], &p[2], &p[3], &tail) != 4 ||
               *std::max_element(p, p + 4) > 65535)
             Bad("driver_file_version '" + v + "' is not a.b.c.d");
           a.driver_file_version = v;
         }},
        {"profiles_key", [&](const Entry& e) { a.profiles_key = OneOf(e.value, {"present", "absent"}) == "present"; }},
    },
             [&](const Entry& e) {
               if (e.key.rfind("mac.", 0) == 0) {
                 std::string offset = e.key.substr(4);
                 if (offset.empty() || !AllHex(offset) || offset.size() > 8) Bad("'" + e.key + "' needs a hex offset");
                 a.mac_registers[U32("0x" + offset)] = U32(e.value);
                 return true;
               }
               if (e.key.rfind("bbp.", 0) == 0) {
                 std::uint32_t id = static_cast<std::uint32_t>(Integer(e.key.substr(4), 0, 255));
                 a.bbp_registers[id] = static_cast<std::uint8_t>(Integer(e.value, 0, 255));
                 return true;
               }
               return false;
             });
    if (!given.count("friendly_name")) defaulted_friendly_.insert(a.id);
    if (!given.count("mac")) defaulted_mac_.insert(a.id);
    scenario_.adapters.push_back(std::move(a));
  }

  void ApplyRegistry(const Section& s) {
    std::vector<RegistryValue> values;
    for (const Entry& e : s.entries) {
      try {
        values.push_back(RegistryLine(e));
      } catch (const BadValue& bad) {
        Error(e.line, s.name, bad.reason);
      }
    }
    registry_[s.id] = {s.line, std::move(values)};
  }

  static RegistryValue RegistryLine(const Entry& e) {
    RegistryValue r;
    r.name = e.key;
    r.line = e.line;
    if (r.name.size() > 255) Bad("a value name has at most 255 characters");
    if (e.remove) {
      r.form = RegistryValue::Form::kDelete;
      r.type = 0;
      return r;
    }
    const std::string& v = e.value;
    auto take_text = [&](RegistryValue::Form form) {
      std::string t = Text(v);
      r.form = form;
      r.type = 1;
      r.data.assign(t.begin(), t.end());
      if (form == RegistryValue::Form::kInstallerText) r.data.push_back(0);
    };
    if (e.installer) {
      take_text(RegistryValue::Form::kInstallerText);
    } else if (Lower(v).rfind("dword:", 0) == 0) {
      std::uint32_t n = U32(v.substr(6));
      r.form = RegistryValue::Form::kDword;
      r.type = 4;
      for (int i = 0; i < 4; ++i) r.data.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    } else if (Lower(v).rfind("multi:", 0) == 0) {
      r.form = RegistryValue::Form::kMulti;
      r.type = 7;
      std::string rest = Trim(v.substr(6));
      for (const auto& item : List(rest)) {
        r.data.insert(r.data.end(), item.begin(), item.end());
        r.data.push_back(0);
      }
      r.data.push_back(0);
    } else if (Lower(v).rfind("hex", 0) == 0 && (v.size() > 3 && (v[3] == ':' || v[3] == '('))) {
      r.form = RegistryValue::Form::kExact;
      size_t colon = v.find(':');
      if (colon == std::string::npos) Bad("hex( without ':'");
      r.type = 3;
      if (v[3] == '(') {
        size_t close = v.find(')');
        if (close == std::string::npos || close + 1 != colon) Bad("hex(T): needs a type");
        r.type = static_cast<std::uint32_t>(Integer("0x" + v.substr(4, close - 4), 0, 0xFFFF));
      }
      r.data = HexBytes(v.substr(colon + 1));
    } else {
      take_text(RegistryValue::Form::kText);
    }
    if (r.data.size() > 65536) Bad("a value of more than 64 KB");
    return r;
  }

  void ApplyAccessPoint(const Section& s) {
    AccessPoint ap;
    ap.id = s.id;
    ap.line = s.line;
    bool have_bssid = false, have_ssid = false;
    int channel_line = s.line;
    Dispatch(s, {
        {"ssid", [&](const Entry& e) {
           ap.ssid = Text(e.value);
           if (ap.ssid.size() > 32) Bad("an SSID has at most 32 bytes");
           have_ssid = true;
         }},
        {"bssid", [&](const Entry& e) { ap.bssid = ParseMac(e.value); have_bssid = true; }},
        {"channel", [&](const Entry& e) {
           ap.channel = static_cast<int>(Integer(e.value, -1000000, 1000000));
           if (!IsChannel(ap.channel)) Bad("channel " + std::to_string(ap.channel) + " is not a channel");
           channel_line = e.line;
         }},
        {"phy", [&](const Entry& e) {
           std::string p = OneOf(e.value, {"b", "g", "g-only", "a"});
           ap.phy = p == "b" ? Phy::kB : p == "g" ? Phy::kG : p == "g-only" ? Phy::kGOnly : Phy::kA;
         }},
        {"mode", [&](const Entry& e) {
           std::string m = Lower(Trim(e.value));
           if (m.rfind("raw:", 0) == 0) {
             ap.mode_raw = U32(m.substr(4));
           } else {
             ap.adhoc = OneOf(m, {"infrastructure", "adhoc"}) == "adhoc";
           }
         }},
        {"security", [&](const Entry& e) {
           std::string v = OneOf(e.value, {"open", "wep", "wpa-psk", "wpa", "wpa-none", "leap", "8021x-wep", "8021x-open"});
           static const std::map<std::string, Security> kMap = {
               {"open", Security::kOpen},       {"wep", Security::kWep},   {"wpa-psk", Security::kWpaPsk},
               {"wpa", Security::kWpa},         {"wpa-none", Security::kWpaNone}, {"leap", Security::kLeap},
               {"8021x-wep", Security::k8021xWep}, {"8021x-open", Security::k8021xOpen}};
           ap.security = kMap.at(v);
         }},
        {"wep_keys", [&](const Entry& e) {
           auto items = List(e.value);
           if (items.size() > 4) Bad("wep_keys has at most four slots");
           for (size_t i = 0; i < items.size(); ++i) ap.wep_keys[i] = ParseWepKey(items[i]);
         }},
        {"wep_tx_key", [&](const Entry& e) { ap.wep_tx_key = Int(e.value, 1, 4); }},
        {"wep_auth", [&](const Entry& e) {
           std::string v = OneOf(e.value, {"open", "shared", "both"});
           ap.wep_auth = v == "open" ? WepAuth::kOpen : v == "shared" ? WepAuth::kShared : WepAuth::kBoth;
         }},
        {"psk", [&](const Entry& e) { ap.psk = ParsePsk(e.value); }},
        {"wpa_group", [&](const Entry& e) { ap.wpa_group = OneOf(e.value, {"tkip", "wrap", "ccmp"}); }},
        {"wpa_pairwise", [&](const Entry& e) {
           ap.wpa_pairwise = ListOf(e.value, {"tkip", "wrap", "ccmp", "aes"});
           for (auto& c : ap.wpa_pairwise) if (c == "aes") c = "ccmp";
           if (ap.wpa_pairwise.empty()) Bad("wpa_pairwise needs a cipher");
         }},
        {"wpa_akm", [&](const Entry& e) { ap.wpa_akm = ListOf(e.value, {"8021x", "psk", "none"}); }},
        {"wpa_ie", [&](const Entry& e) {
           std::string v = Trim(e.value);
           if (Lower(v).rfind("raw:", 0) == 0) {
             HexBytes(v.substr(4));
             ap.wpa_ie = "raw:" + v.substr(4);
           } else {
             ap.wpa_ie = OneOf(v, {"auto", "none"});
           }
         }},
        {"rsn_ie", [&](const Entry& e) { ap.rsn_ie = Flag(e.value); }},
        {"extra_ies", [&](const Entry& e) { ap.extra_ies = HexBytes(e.value); }},
        {"ie_order", [&](const Entry& e) { ap.ie_order = OneOf(e.value, {"standard", "extra_first"}); }},
        {"hidden", [&](const Entry& e) { ap.hidden = Flag(e.value); }},
        {"beacon_period", [&](const Entry& e) { ap.beacon_period = static_cast<std::uint16_t>(Integer(e.value, 1, 65535)); }},
        {"rates", [&](const Entry& e) {
           for (const auto& item : List(e.value)) ap.rates.push_back(static_cast<std::uint8_t>(Integer(item, 1, 255)));
           if (ap.rates.size() > 16) Bad("at most 16 rates");
         }},
        {"max_rate", Refused},
        {"radius", [&](const Entry& e) { ap.radius = Ref(e, "radius"); }},
        {"network", [&](const Entry& e) { ap.network = Ref(e, "network"); }},
        {"acl_allow", Refused},
        {"acl_deny", Refused},
        {"max_stations", Refused},
        {"link_quality", [&](const Entry& e) { ap.link_quality = static_cast<std::uint32_t>(Integer(e.value, 0, 100)); }},
        {"powered", [&](const Entry& e) { ap.powered = Flag(e.value); }},
    });
    if (!have_ssid) Error(s.line, s.name, "ssid is missing");
    if (!have_bssid) Error(s.line, s.name, "bssid is missing");
    bool five_ghz = ap.channel > 14;
    if (ap.phy == Phy::kA && !five_ghz) Error(channel_line, s.name, "channel " + std::to_string(ap.channel) + " is not a 5 GHz channel (phy a)");
    if (ap.phy != Phy::kA && five_ghz) Error(channel_line, s.name, "channel " + std::to_string(ap.channel) + " is a 5 GHz channel (phy a only)");
    CheckSecurity(s, ap);
    scenario_.access_points.push_back(std::move(ap));
  }

  void CheckSecurity(const Section& s, const AccessPoint& ap) {
    auto fail = [&](const std::string& reason) { Error(s.line, s.name, reason); };
    if (ap.adhoc && ap.security != Security::kOpen && ap.security != Security::kWep && ap.security != Security::kWpaNone)
      fail("an ad hoc cell is open, wep or wpa-none");
    if (!ap.adhoc && ap.security == Security::kWpaNone) fail("wpa-none needs mode = adhoc");
    if (ap.security == Security::kWep && ap.wep_keys[static_cast<size_t>(ap.wep_tx_key - 1)].form == WepKey::Form::kNone)
      fail("wep needs a key in slot " + std::to_string(ap.wep_tx_key) + " (wep_tx_key)");
    if ((ap.security == Security::kWpaPsk || ap.security == Security::kWpaNone) && ap.psk.form == Psk::Form::kNone)
      fail("security " + std::string(ap.security == Security::kWpaPsk ? "wpa-psk" : "wpa-none") + " needs a psk");
    bool needs_radius = ap.security == Security::kWpa || ap.security == Security::kLeap ||
                        ap.security == Security::k8021xWep || ap.security == Security::k8021xOpen;
    if (needs_radius && ap.radius.empty()) fail("this security needs a radius server (radius = ID)");
  }

  std::string Ref(const Entry& e, const std::string& kind) {
    std::string id = Text(e.value);
    if (!ValidId(id)) Bad("'" + id + "' is not an id");
    refs_.push_back({kind, id, e.line, current_section_name_});
    return id;
  }

  void ApplyLocation(const Section& s) {
    Location loc;
    loc.id = s.id;
    loc.line = s.line;
    Dispatch(s, {{"noise_dbm", [&](const Entry& e) { loc.noise_dbm = Int(e.value, -143, 0); }}},
             [&](const Entry& e) {
               if (!ValidId(e.key)) return false;
               loc.rssi.emplace_back(e.key, Int(e.value, -150, 0));
               refs_.push_back({"ap", e.key, e.line, s.name});
               return true;
             });
    scenario_.locations.push_back(std::move(loc));
  }

  void ApplyNetwork(const Section& s) {
    Network n;
    n.id = s.id;
    n.line = s.line;
    bool have_subnet = false;
    Dispatch(s, {
        {"dhcp", [&](const Entry& e) { n.dhcp = Flag(e.value); }},
        {"subnet", [&](const Entry& e) {
           std::string v = Trim(e.value);
           size_t slash = v.find('/');
           if (slash == std::string::npos) Bad("subnet '" + v + "' is not address/prefix");
           n.subnet = ParseIp(v.substr(0, slash));
           n.prefix = Int(v.substr(slash + 1), 8, 30);
           have_subnet = true;
         }},
        {"first_address", [&](const Entry& e) { n.first_address = ParseIp(e.value); }},
        {"gateway", [&](const Entry& e) { n.gateway = ParseIp(e.value); }},
        {"dns", [&](const Entry& e) { for (const auto& d : List(e.value)) n.dns.push_back(ParseIp(d)); }},
        {"lease_s", [&](const Entry& e) { n.lease_s = U32(e.value); }},
        {"delay_ms", [&](const Entry& e) { n.delay_ms = U32(e.value); }},
    });
    if (!have_subnet) Error(s.line, s.name, "subnet is missing");
    std::uint32_t mask = n.prefix == 0 ? 0 : ~0u << (32 - n.prefix);
    auto inside = [&](const Ipv4& ip) { return (ip.value & mask) == (n.subnet.value & mask); };
    if (n.gateway && !inside(*n.gateway)) Error(s.line, s.name, "gateway " + n.gateway->Text() + " is outside the subnet");
    if (n.first_address && !inside(*n.first_address))
      Error(s.line, s.name, "first_address " + n.first_address->Text() + " is outside the subnet");
    scenario_.networks.push_back(std::move(n));
  }

  void ApplyRadius(const Section& s) {
    Radius r;
    r.id = s.id;
    r.line = s.line;
    Dispatch(s, {
        {"methods", [&](const Entry& e) { r.methods = ListOf(e.value, {"peap", "ttls", "tls", "md5", "leap"}); }},
        {"peap_inner", [&](const Entry& e) {
           r.peap_inner.clear();
           for (const auto& i : List(e.value)) {
             int m = Int(i, 0, 255);
             if (m != 3 && m != 5 && m != 6) Bad("PEAP inner method " + i + " is not 3, 5 or 6");
             r.peap_inner.push_back(m);
           }
         }},
        {"ttls_inner", [&](const Entry& e) {
           r.ttls_inner.clear();
           for (const auto& i : List(e.value)) r.ttls_inner.push_back(Int(i, 0, 4));
         }},
        {"server_cert", [&](const Entry& e) { r.server_cert = Ref(e, "cert"); }},
        {"ca_cert", [&](const Entry& e) { r.ca_cert = Ref(e, "cert"); }},
        {"outer_identity", [&](const Entry& e) { r.outer_identity = OneOf(e.value, {"any", "match"}); }},
        {"reachable", [&](const Entry& e) { r.reachable = Flag(e.value); }},
    });
    scenario_.radius_servers.push_back(std::move(r));
  }

  void ApplyUser(const Section& s) {
    User u;
    u.id = s.id;
    u.line = s.line;
    Dispatch(s, {
        {"radius", [&](const Entry& e) { u.radius = Ref(e, "radius"); }},
        {"identity", [&](const Entry& e) { u.identity = Text(e.value); }},
        {"password", [&](const Entry& e) { u.password = Text(e.value); }},
        {"inner_identity", [&](const Entry& e) { u.inner_identity = Text(e.value); }},
        {"inner_password", [&](const Entry& e) { u.inner_password = Text(e.value); }},
        {"methods", [&](const Entry& e) { u.methods = ListOf(e.value, {"peap", "ttls", "tls", "md5", "leap"}); }},
        {"client_cert", [&](const Entry& e) { u.client_cert = Ref(e, "cert"); }},
        {"leap", [&](const Entry& e) { u.leap = Flag(e.value); }},
    });
    if (u.radius.empty()) Error(s.line, s.name, "radius is missing");
    if (u.identity.empty()) Error(s.line, s.name, "identity is missing");
    scenario_.users.push_back(std::move(u));
  }

  void ApplyCert(const Section& s) {
    Cert c;
    c.id = s.id;
    c.line = s.line;
    Dispatch(s, {
        {"store", [&](const Entry& e) {
           std::string v = OneOf(e.value, {"my", "root", "none"});
           c.store = v == "none" ? "none" : Upper(v);
         }},
        {"subject_cn", [&](const Entry& e) { c.subject_cn = Text(e.value); }},
        {"issuer_cn", [&](const Entry& e) { c.issuer_cn = Text(e.value); }},
        {"issuer", [&](const Entry& e) { c.issuer = Ref(e, "cert"); }},
        {"not_before", [&](const Entry& e) { c.not_before = ValidateTimestamp(e.value); }},
        {"not_after", [&](const Entry& e) { c.not_after = ValidateTimestamp(e.value); }},
        {"friendly_name", [&](const Entry& e) { c.friendly_name = Text(e.value); }},
        {"private_key", [&](const Entry& e) { c.private_key = Flag(e.value); }},
    },
             [&](const Entry& e) {
               if (e.key.rfind("rdn.", 0) != 0 || e.key.size() == 4) return false;
               c.other_rdns.emplace_back(Upper(e.key.substr(4)), Text(e.value));
               return true;
             });
    if (c.not_after < c.not_before) Error(s.line, s.name, "not_after is before not_before");
    scenario_.certs.push_back(std::move(c));
  }

  void ApplyWzc(const Section& s) {
    Wzc& w = scenario_.wzc;
    Dispatch(s, {
        {"state", [&](const Entry& e) { w.state = OneOf(e.value, {"auto", "absent", "present", "stopped", "running"});
                    if (w.state == "present") w.state = "running"; }},
        {"control_flags", [&](const Entry& e) { w.control_flags = U32(e.value); }},
        {"flags_type", [&](const Entry& e) { w.flags_type = OneOf(e.value, {"dword", "binary"}); }},
        {"interface_key", [&](const Entry& e) { w.interface_key = OneOf(e.value, {"present", "absent", "no_value"}); }},
        {"preferred", Refused},
        {"park", Refused},
        {"scan_ms", [&](const Entry& e) { w.scan_ms = U32(e.value); }},
        {"stop_ms", [&](const Entry& e) { w.stop_ms = U32(e.value); }},
        {"start_ms", [&](const Entry& e) { w.start_ms = U32(e.value); }},
        {"refuse_stop", [&](const Entry& e) { w.refuse_stop = Flag(e.value); }},
    });
  }

  void ApplySupplicant(const Section& s) {
    Supplicant& p = scenario_.supplicant;
    Dispatch(s, {
        {"available", [&](const Entry& e) { p.available = Flag(e.value); }},
        {"extra_adapters", [&](const Entry& e) { for (const auto& m : List(e.value)) p.extra_adapters.push_back(ParseMac(m)); }},
        {"mac_override", [&](const Entry& e) { p.mac_override = ParseMac(e.value); }},
        {"strict", [&](const Entry& e) { p.strict = Flag(e.value); }},
        {"end", [&](const Entry& e) { p.end = OneOf(e.value, {"null", "status45"}); }},
        {"require_trusted_ca", [&](const Entry& e) { p.require_trusted_ca = Flag(e.value); }},
        {"assoc_wait_ms", [&](const Entry& e) { p.assoc_wait_ms = U32(e.value); }},
        {"eap_ms", [&](const Entry& e) { p.eap_ms = U32(e.value); }},
    });
  }

  void ApplyDriver(const Section& s) {
    Driver& d = scenario_.driver;
    auto ms = [](std::uint32_t& field) { return [&field](const Entry& e) { field = U32(e.value); }; };
    auto flag = [](bool& field) { return [&field](const Entry& e) { field = Flag(e.value); }; };
    auto choice = [](std::string& field, std::initializer_list<const char*> choices) {
      std::vector<const char*> list(choices);
      return [&field, list](const Entry& e) {
        std::string v = Lower(Trim(e.value));
        for (const char* c : list)
          if (v == c) {
            field = v;
            return;
          }
        std::string all;
        for (const char* c : list) all += all.empty() ? c : std::string("|") + c;
        Bad("'" + Trim(e.value) + "' is not one of " + all);
      };
    };
    Dispatch(s, {
        {"scan_ms", [&](const Entry& e) {
           d.scan_ms = U32(e.value);
           if (d.scan_ms >= 2100) Bad("scan_ms must stay below 2100 (the programs fetch the list then)");
         }},
        {"reconnect_ms", ms(d.reconnect_ms)},
        {"handshake_ms", ms(d.handshake_ms)},
        {"eapol_timeout_ms", ms(d.eapol_timeout_ms)},
        {"beacon_loss_ms", Refused},
        {"restart_ms", ms(d.restart_ms)},
        {"dhcp_ms", ms(d.dhcp_ms)},
        {"bss_ageout_ms", Refused},
        {"sensitivity_dbm", [&](const Entry& e) { d.sensitivity_dbm = Int(e.value, -150, 0); }},
        {"jitter_db", Refused},
        {"resume_state", choice(d.resume_state, {"blank", "registry", "keep"})},
        {"resume_usb", Refused},
        {"wep_open_wrong_key", choice(d.wep_open_wrong_key, {"fail", "associate"})},
        {"wep_check", choice(d.wep_check, {"strict", "tx_only"})},
        {"enforce_rates", flag(d.enforce_rates)},
        {"scan_order", Refused},
        {"hidden", choice(d.hidden, {"empty", "zeros"})},
        {"list_adds_current", flag(d.list_adds_current)},
        {"scan_busy_refuse", Refused},
        {"bssid_query_disconnected", choice(d.bssid_query_disconnected, {"fail", "zero"})},
        {"ssid_query_disconnected", choice(d.ssid_query_disconnected, {"empty", "desired", "fail"})},
        {"infra_set_clears", choice(d.infra_set_clears, {"keys+link", "nothing"})},
        {"frag_min", [&](const Entry& e) {
           d.frag_min = U32(e.value);
           if (d.frag_min != 0 && d.frag_min != 256) Bad("frag_min is 256 or 0");
         }},
        {"config_zero", choice(d.config_zero, {"accept", "refuse"})},
        {"config_set_while_associated", Refused},
        {"ac_power_cam_old_driver", choice(d.ac_power_cam_old_driver, {"accept", "refuse"})},
        {"region_high_bytes", Refused},
        {"empty_ssid", choice(d.empty_ssid, {"any", "none"})},
        {"autoconnect", flag(d.autoconnect)},
        {"join_hidden_by_bssid", flag(d.join_hidden_by_bssid)},
        {"connect_before_8021x", flag(d.connect_before_8021x)},
        {"ibss_bad_channel", Refused},
        {"ibss_connected", choice(d.ibss_connected, {"on_create", "on_peer"})},
        {"roam", flag(d.roam)},
        {"roam_hysteresis_db", [&](const Entry& e) { d.roam_hysteresis_db = Int(e.value, 0, 100); }},
        {"traffic", [&](const Entry& e) {
           auto items = List(e.value);
           if (items.size() != 2) Bad("traffic is '<tx B/s>, <rx B/s>'");
           constexpr long long kMost = 10000000;  // the driver model's kMaxTrafficRate
           d.traffic_tx = static_cast<std::uint32_t>(Integer(items[0], 0, kMost));
           d.traffic_rx = static_cast<std::uint32_t>(Integer(items[1], 0, kMost));
         }},
        {"use_selected_channels", Refused},
        {"oid_sets_require_admin", Refused},
        {"autonet", flag(d.autonet)},
        {"iphlp_fail", flag(d.iphlp_fail)},
    });
  }

  // A key of the format that the simulated machine does not act on: refused, so that a scenario never
  // seems to test a behaviour the machine does not have.
  static void Refused(const Entry& e) {
    Bad("'" + e.key + "' is not simulated by this machine; leave it out");
  }

  void ApplyTool(const Section& s) {
    if (s.id != "netsh" && s.id != "devcon") Error(s.line, s.name, "no such stand-in tool (netsh, devcon)");
    ToolBehaviour t;
    t.id = s.id;
    t.line = s.line;
    Dispatch(s, {
        {"exit_code", [&](const Entry& e) { t.exit_code = static_cast<int>(Integer(e.value, -2147483647LL, 2147483647LL)); }},
        {"run_ms", [&](const Entry& e) { t.run_ms = static_cast<std::uint32_t>(Integer(e.value, 0, 3600000)); }},
        {"hang", [&](const Entry& e) { t.hang = Flag(e.value); }},
        {"fail_on", [&](const Entry& e) { t.fail_on = e.value; }},
    });
    scenario_.tools.push_back(std::move(t));
  }

  void ApplyScript(const Section& s) {
    std::uint64_t last = 0;
    for (const auto& [line, text] : s.raw) {
      try {
        ScriptStep step = ParseStep(text);
        step.line = line;
        if (step.at_ms < last) Bad("steps go back in time (@" + std::to_string(step.at_ms) + " after @" + std::to_string(last) + ")");
        last = step.at_ms;
        scenario_.script.push_back(std::move(step));
      } catch (const BadValue& bad) {
        Error(line, "script", bad.reason);
      }
    }
  }

  static ScriptStep ParseStep(const std::string& text) {
    if (text[0] != '@') Bad("a step is '@<ms> <operation> ...'");
    std::vector<std::string> words;
    size_t pos = 1;
    while (pos < text.size()) {
      while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
      if (pos >= text.size()) break;
      if (text[pos] == '"') {
        words.push_back(ReadQuoted(text, pos));
      } else {
        size_t end = pos;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
        words.push_back(text.substr(pos, end - pos));
        pos = end;
      }
    }
    if (words.size() < 2) Bad("a step is '@<ms> <operation> ...'");
    ScriptStep step;
    step.at_ms = static_cast<std::uint64_t>(Integer(words[0], 0, 0xFFFFFFFFFFFFll));
    step.operation = Lower(words[1]);
    if (!IsOperation(step.operation)) Bad("'" + words[1] + "' is not an operation");
    step.args.assign(words.begin() + 2, words.end());
    return step;
  }

  // ---- defaults and references -----------------------------------------------------------------

  void Resolve() {
    for (auto& entry : registry_) {
      const std::string& id = entry.first;
      auto& reg = entry.second;
      auto it = std::find_if(scenario_.adapters.begin(), scenario_.adapters.end(),
                             [&id](const Adapter& a) { return a.id == id; });
      if (it == scenario_.adapters.end())
        Error(reg.first, "adapter." + id + ".registry", "no [adapter." + id + "] section");
      it->registry = reg.second;
    }
    std::set<std::string> instances;
    if (scenario_.machine.stock_devices) instances.insert("0000");
    for (const Adapter& a : scenario_.adapters) {
      if (a.instance.empty()) continue;
      if (!instances.insert(a.instance).second)
        Error(a.line, "adapter." + a.id,
              a.instance == "0000" && scenario_.machine.stock_devices
                  ? "instance 0000 belongs to the machine's own network device (stock_devices = no frees it)"
                  : "instance " + a.instance + " is taken by another adapter");
    }
    int next = 1;
    size_t pci = 0, usb = 0;
    std::map<std::string, int> same_description;
    for (size_t i = 0; i < scenario_.adapters.size(); ++i) {
      Adapter& a = scenario_.adapters[i];
      if (a.instance.empty()) {
        char buf[16];
        do std::snprintf(buf, sizeof buf, "%04d", next++ % 10000);
        while (instances.count(buf));
        a.instance = buf;
        instances.insert(buf);
      }
      if (defaulted_mac_.count(a.id)) {
        a.mac = ParseMac("00-1A-2B-3C-4D-5E");
        a.mac.bytes[5] = static_cast<std::uint8_t>(0x5E + i);
      }
      if (a.guid.empty()) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "{6A3C1F52-8E0B-4C7D-9F21-1B2C3D4E%04X}", static_cast<unsigned>(0x5F60 + i));
        a.guid = buf;
      }
      size_t ordinal = a.Usb() ? usb++ : pci++;
      if (a.hardware_ids.empty()) {
        a.hardware_ids = a.Usb() ? std::vector<std::string>{"USB\\VID_04B4&PID_3170&REV_0100", "USB\\VID_04B4&PID_3170"}
                                 : std::vector<std::string>{"PCI\\VEN_1F3A&DEV_0201&SUBSYS_02011F3A&REV_01",
                                                            "PCI\\VEN_1F3A&DEV_0201&SUBSYS_02011F3A",
                                                            "PCI\\VEN_1F3A&DEV_0201&CC_028000",
                                                            "PCI\\VEN_1F3A&DEV_0201&CC_0280"};
      }
      char suffix[48], suffix9x[48];
      if (a.Usb()) {
        std::snprintf(suffix, sizeof suffix, "ZX3170A%05u", static_cast<unsigned>(ordinal + 1));
        std::snprintf(suffix9x, sizeof suffix9x, "%s", suffix);
      } else {
        std::snprintf(suffix, sizeof suffix, "4&2C5E1F0&0&%02XF0", static_cast<unsigned>(0x58 + 8 * ordinal) & 0xFF);
        std::snprintf(suffix9x, sizeof suffix9x, "BUS_02&DEV_%02X&FUNC_00", static_cast<unsigned>(0x0B + ordinal) & 0xFF);
      }
      // The device id part of an instance id: the first hardware id, less a USB revision.
      std::string device_id = Upper(a.hardware_ids[0]);
      if (a.Usb()) {
        size_t rev = device_id.find("&REV_");
        if (rev != std::string::npos) device_id.resize(rev);
      }
      if (a.instance_id.empty()) {
        a.instance_id = device_id + "\\" + suffix;
        a.instance_id_9x = device_id + "\\" + suffix9x;
      } else {
        a.instance_id_9x = a.instance_id;
      }
      if (a.description.empty())
        a.description = a.Usb() ? "Marvono ZX3170 Wireless LAN USB Adapter" : "Marvono ZX3100 Wireless LAN Card";
      if (a.manufacturer.empty()) a.manufacturer = "Zenoba";
      if (a.location.empty()) {
        char buf[64];
        if (a.Usb())
          std::snprintf(buf, sizeof buf, "Port_#%04u.Hub_#0002", static_cast<unsigned>(ordinal + 1));
        else
          std::snprintf(buf, sizeof buf, "PCI bus 2, device %u, function 0", static_cast<unsigned>(11 + ordinal));
        a.location = buf;
      }
      // Like the device manager: a second device of one description is told apart by "#2", "#3"...
      int n = ++same_description[a.description];
      if (defaulted_friendly_.count(a.id) && n > 1) a.friendly_name = a.description + " #" + std::to_string(n);
    }
    for (Adapter& a : scenario_.adapters)
      if (defaulted_friendly_.count(a.id) && !a.friendly_name && same_description[a.description] > 1)
        a.friendly_name = a.description;
    for (size_t i = 0; i < scenario_.adapters.size(); ++i)
      for (size_t j = 0; j < i; ++j) {
        const Adapter &a = scenario_.adapters[i], &b = scenario_.adapters[j];
        if (a.mac == b.mac) Error(a.line, "adapter." + a.id, "mac " + a.mac.Text() + " is also adapter." + b.id + "'s");
        if (a.guid == b.guid) Error(a.line, "adapter." + a.id, "guid " + a.guid + " is also adapter." + b.id + "'s");
        if (Lower(a.instance_id) == Lower(b.instance_id))
          Error(a.line, "adapter." + a.id, "instance_id " + a.instance_id + " is also adapter." + b.id + "'s");
      }
    std::unordered_map<std::string, const AccessPoint*> by_bssid;
    for (const AccessPoint& a : scenario_.access_points) {
      auto [first, fresh] = by_bssid.emplace(a.bssid.Text(), &a);
      if (!fresh) Error(a.line, "ap." + a.id, "bssid " + a.bssid.Text() + " is also ap." + first->second->id + "'s");
    }
  }

  bool Exists(const std::string& kind, const std::string& id) const { return known_.count(kind + "." + id) != 0; }

  // What a reference may name, "kind.id", for lookups in constant time.
  void IndexKnown() {
    const Scenario& s = scenario_;
    auto add = [this](const char* kind, const auto& list) {
      for (const auto& item : list) known_.insert(std::string(kind) + "." + item.id);
    };
    add("ap", s.access_points);
    add("radius", s.radius_servers);
    add("network", s.networks);
    add("cert", s.certs);
    add("location", s.locations);
    add("adapter", s.adapters);
  }

  void CheckReferences() {
    IndexKnown();
    for (const Reference& r : refs_)
      if (!Exists(r.kind, r.id)) Error(r.line, r.section, "no [" + r.kind + "." + r.id + "] section");
    for (const Cert& c : scenario_.certs) {
      // An issuer chain must end in a self-signed certificate.
      std::set<std::string> seen{c.id};
      for (const Cert* at = &c; !at->issuer.empty();) {
        at = scenario_.FindCert(at->issuer);
        if (!at) break;
        if (!seen.insert(at->id).second) Error(c.line, "cert." + c.id, "its issuers form a loop");
      }
    }
    for (const ScriptStep& step : scenario_.script) CheckStep(step);
    if (!scenario_.script.empty())
      Error(scenario_.script.front().line, "script", "timed steps are not played by this machine; run them as zxsim commands");
  }

  void CheckStep(const ScriptStep& step) {
    static const std::map<std::string, std::vector<std::string>> kArgs = {
        {"move", {"location"}},        {"set_rssi", {"ap", ""}},      {"ap_off", {"ap"}},
        {"ap_on", {"ap"}},             {"ap_set", {"ap", ""}},        {"deauth", {"ap"}},
        {"unplug", {"adapter"}},       {"replug", {"adapter"}},       {"disable", {"adapter"}},
        {"enable", {"adapter"}},       {"driver_restart", {"adapter"}}, {"roam", {"adapter", "ap"}},
        {"hw_radio", {"adapter", ""}}, {"advance", {""}},            {"suspend", {}},
        {"resume", {}},
    };
    auto it = kArgs.find(step.operation);
    if (it == kArgs.end()) return;
    const auto& kinds = it->second;
    if (step.args.size() < kinds.size())
      Error(step.line, "script", step.operation + " needs " + std::to_string(kinds.size()) + " argument(s)");
    for (size_t i = 0; i < kinds.size(); ++i)
      if (!kinds[i].empty() && !Exists(kinds[i], step.args[i]))
        Error(step.line, "script", step.operation + ": no [" + kinds[i] + "." + step.args[i] + "] section");
    if (step.operation == "set_rssi") {
      try {
        Integer(step.args[1], -150, 0);
      } catch (const BadValue& bad) {
        Error(step.line, "script", "set_rssi: " + bad.reason);
      }
    }
  }

  struct Reference {
    std::string kind, id;
    int line;
    std::string section;
  };

  std::string_view text_;
  std::string file_;
  const std::set<std::string>* kinds_;
  std::vector<Section> sections_;
  Scenario scenario_;
  std::map<std::string, std::pair<int, std::vector<RegistryValue>>> registry_;
  std::vector<Reference> refs_;
  std::string current_section_name_;
  std::set<std::string> defaulted_friendly_, defaulted_mac_;
  std::unordered_set<std::string> known_;  // kind.id of every section a reference may name
};

template <class T>
const T* FindById(const std::vector<T>& list, std::string_view id) {
  for (const T& item : list)
    if (item.id == id) return &item;
  return nullptr;
}

}  // namespace

ParseError::ParseError(const std::string& file, int line, const std::string& reason)
    : std::runtime_error(file + ":" + std::to_string(line) + ": " + reason), file_(file), line_(line), reason_(reason) {}

std::string Mac::Text() const {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%02X-%02X-%02X-%02X-%02X-%02X", bytes[0], bytes[1], bytes[2], bytes[3], bytes[4],
                bytes[5]);
  return buf;
}

std::string Ipv4::Text() const {
  char buf[20];
  std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", value >> 24, (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
  return buf;
}

bool IsChannel(int channel) {
  if (channel >= 1 && channel <= 14) return true;
  static const int k5GHz[] = {34, 36, 38, 40, 42, 44, 46, 48, 52, 56, 60, 64, 100, 104,
                              108, 112, 116, 120, 124, 128, 132, 136, 140, 149, 153, 157, 161};
  return std::find(std::begin(k5GHz), std::end(k5GHz), channel) != std::end(k5GHz);
}

std::uint32_t ChannelFrequencyKHz(int channel) {
  if (!IsChannel(channel)) return 0;
  if (channel == 14) return 2484000;
  if (channel < 14) return 2407000u + 5000u * static_cast<std::uint32_t>(channel);
  return 5000000u + 5000u * static_cast<std::uint32_t>(channel);
}

std::optional<int> Location::Rssi(const std::string& ap_id) const {
  for (const auto& [bss, dbm] : rssi)
    if (bss == ap_id) return dbm;
  return std::nullopt;
}

std::string ConnectionName(const Adapter& adapter, size_t ordinal, const std::string& os) {
  if (adapter.connection_name) return *adapter.connection_name;
  if (os == "2000") return "Local Area Connection " + std::to_string(ordinal + 2);
  return ordinal == 0 ? "Wireless Network Connection" : "Wireless Network Connection " + std::to_string(ordinal + 1);
}

std::uint16_t NdisVersion(const Adapter& adapter, const std::string& os) {
  if (adapter.ndis_version) return *adapter.ndis_version;
  const auto* p = zx::machine::FindOsProfile(os);
  bool xp_or_later = p && p->platform_id == 2 && (p->major > 5 || (p->major == 5 && p->minor >= 1));
  return xp_or_later ? 0x0501 : 0x0500;
}

std::string DriverKeyPath(const Adapter& adapter, const std::string& os) {
  const auto* p = zx::machine::FindOsProfile(os);
  if (p && p->NtFamily())
    return "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\" + adapter.instance;
  return "System\\CurrentControlSet\\Services\\Class\\Net\\" + adapter.instance;
}

const Adapter* Scenario::FindAdapter(std::string_view id) const { return FindById(adapters, id); }
const AccessPoint* Scenario::FindAccessPoint(std::string_view id) const { return FindById(access_points, id); }
const Location* Scenario::FindLocation(std::string_view id) const { return FindById(locations, id); }
const Network* Scenario::FindNetwork(std::string_view id) const { return FindById(networks, id); }
const Radius* Scenario::FindRadius(std::string_view id) const { return FindById(radius_servers, id); }
const User* Scenario::FindUser(std::string_view id) const { return FindById(users, id); }
const Cert* Scenario::FindCert(std::string_view id) const { return FindById(certs, id); }

Scenario Parse(std::string_view text, const std::string& file) { return Parser(text, file).Run(); }

Scenario Load(const std::filesystem::path& path, const std::set<std::string>* kinds) {
  std::string name = path.filename().string();
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec) throw ParseError(name, 0, "cannot read " + path.string() + ": " + ec.message());
  if (size > kMaxScenarioSize) throw ParseError(name, 0, "the file is too large for a scenario");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ParseError(name, 0, "cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return Parser(text.str(), name, kinds).Run();
}

namespace {

// The machine's settings hold what was chosen at init or changed since (zxsim os, zxsim admin).
Scenario WithMachineSettings(Scenario s) {
  const zx::machine::Settings& settings = zx::machine::Current();
  if (const auto* profile = zx::machine::FindOsProfile(settings.GetText("os", s.machine.os))) s.machine.os = profile->name;
  s.machine.admin = settings.GetFlag("admin", s.machine.admin);
  s.machine.program_dir = settings.GetText("program_dir", s.machine.program_dir);
  return s;
}

Scenario LoadOrEmpty(const std::filesystem::path& file, const std::set<std::string>* kinds) {
  return WithMachineSettings(std::filesystem::exists(file) ? Load(file, kinds) : Parse("", kMachineCopy));
}

// The kinds of section the 802.1X library reads.
const std::set<std::string>& SupplicantKinds() {
  static const std::set<std::string> kinds = {"machine", "adapter", "supplicant", "ap", "radius", "user", "cert"};
  return kinds;
}

// The kind and id a section header names ("adapter.registry" for [adapter.ID.registry]).
std::pair<std::string, std::string> HeaderKindAndId(const std::string& header) {
  const std::vector<std::string> parts = HeaderParts(header);
  std::string kind = Lower(parts[0]);
  if (parts.size() > 2) kind.append(".").append(Lower(parts[2]));
  return {kind, parts.size() > 1 ? parts[1] : ""};
}

}  // namespace

Scenario LoadMachine(const std::set<std::string>* kinds) { return LoadOrEmpty(zx::machine::Root() / kMachineCopy, kinds); }

std::string SupplicantExcerpt(const Scenario& checked, std::string_view text) {
  std::unordered_set<std::string> ap_ids;
  for (const AccessPoint& ap : checked.access_points)
    if (!ap.radius.empty()) ap_ids.insert(ap.id);
  std::string out;
  bool keep = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    const size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
    const std::string_view line = text.substr(pos, end - pos);
    pos = end;
    const std::string s = Trim(StripComment(std::string(line)));
    if (!s.empty() && s[0] == '[' && s.back() == ']') {
      const auto [kind, id] = HeaderKindAndId(s);
      keep = kind == "ap" ? ap_ids.count(id) > 0 : SupplicantKinds().count(kind) > 0;
    }
    if (keep) {
      out.append(line);
      if (line.empty() || line.back() != '\n') out += '\n';
    }
  }
  return out;
}

std::filesystem::path SupplicantFile() {
  const std::filesystem::path root = zx::machine::Root();
  std::error_code ec;
  if (std::filesystem::exists(root / kSupplicantCopy, ec)) return root / kSupplicantCopy;
  return root / kMachineCopy;
}

Scenario LoadSupplicantView() { return LoadOrEmpty(SupplicantFile(), &SupplicantKinds()); }

bool IsOperation(std::string_view name) {
  static const std::set<std::string, std::less<>> kOperations = {
      "advance", "wait_for", "time_scale", "unplug", "replug", "disable", "enable", "driver_restart", "reboot",
      "move", "set_rssi", "ap_off", "ap_on", "ap_set", "deauth", "roam", "hw_radio", "mic_failure",
      "group_key_timeout", "set_noise_raw", "traffic", "counters", "set_extra_info", "set_rx_rate_index",
      "suspend", "resume", "fail", "ignore", "fail_open", "unplug_after", "truncate", "clear_faults",
      "supplicant", "wzc", "tool", "process", "run", "file", "cert", "reg", "os", "admin"};
  return kOperations.count(name) > 0;
}

}  // namespace zx::scenario
