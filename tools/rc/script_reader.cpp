// Preprocessing and tokenising of resource scripts.
//
// The preprocessor knows what resource scripts and their resource.h use: #include "file" (looked up
// beside the including file, then in the include folders), #include <file> and the usual system
// headers (skipped: their constants are built in), object-like #define and #undef, #ifdef, #ifndef,
// #if and #elif with defined(), #else, #endif, #error; #pragma lines are ignored.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "arithmetic.h"
#include "tokens.h"

namespace zx::rcc {

// Throws instead of returning, so callers can treat a call as the end of their path; Unary relies
// on this by having no return after its final Fail.
void Fail(const Place& place, const std::string& message) {
  throw CompileError({Diagnostic{place.file, place.line, message}});
}

// A line of 0 marks places with no source line, such as the "<built in>" and "<command line>"
// definitions, which print as the bare name; a real place prints as "name:12", with "<input>:12"
// when the file name is empty.
std::string Where(const Place& place) {
  if (place.line == 0) return place.file;  // the command line, the compiler itself
  return (place.file.empty() ? std::string("<input>") : place.file) + ":" + std::to_string(place.line);
}

// Walks the bytes one sequence at a time, rebuilding each code point from its lead and
// continuation bytes and rejecting anything a strict UTF-8 decoder would reject.
bool IsValidUtf8(const std::string& text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size();
  for (size_t i = 0; i < n;) {
    unsigned c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int extra;
    unsigned cp;
    // Lead bytes 0xC0, 0xC1 and 0xF5 to 0xFF fall to the else branch, so two-byte overlong forms
    // and code points beyond the four-byte range are refused by the lead byte alone.
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3, cp = c & 0x07;
    } else {
      return false;
    }
    // The last continuation byte sits at i + extra, so that index must be below n; a sequence cut
    // short by the end of the text fails here.
    if (i + static_cast<size_t>(extra) >= n) return false;
    for (int k = 1; k <= extra; ++k) {
      unsigned cc = s[i + static_cast<size_t>(k)];
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong three- and four-byte forms, values above U+10FFFF and UTF-16 surrogates are
    // rejected; for example ED A0 80 decodes to 0xD800 and fails.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

namespace {

// Depth 0 is the script itself, so up to 32 nested includes are read and the 33rd fails, which
// also stops a file that includes itself.
constexpr int kMaxIncludeDepth = 32;

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Headers of the platform whose constants the compiler has built in.
bool IsSystemHeader(std::string name) {
  // Lowercased so that "Windows.h" and "WINDOWS.H" match the set; the parameter is taken by value
  // for this.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  static const std::set<std::string> kHeaders = {"windows.h", "winres.h",  "winresrc.h", "afxres.h",
                                                 "commctrl.h", "winuser.h", "winver.h",   "dlgs.h"};
  return kHeaders.count(name) > 0;
}

// An object-like macro, with its replacement already tokenised.
struct Macro {
  std::vector<Token> body;
  Place place;  // where it was defined

  // Compares kind, text and value only, so identical definitions read from two files or lines
  // count as the same even though their places differ.
  bool SameBody(const Macro& other) const {
    auto same = [](const Token& a, const Token& b) { return a.kind == b.kind && a.text == b.text && a.value == b.value; };
    return std::equal(body.begin(), body.end(), other.body.begin(), other.body.end(), same);
  }
};

// Holds the preprocessor's whole state for one script: macros, the #if stack and the growing token
// output.
class Reader {
 public:
  // Built-ins are defined first and command-line values afterwards through plain assignment, so a
  // command-line define may replace a built-in without the redefinition error that #define raises.
  Reader(const Options& options, std::vector<std::filesystem::path>* inputs) : options_(options), inputs_(inputs) {
    Define("RC_INVOKED", "1", Place{"<built in>", 0});
    Define("_WIN32", "1", Place{"<built in>", 0});
    for (const auto& [name, value] : options.defines) Define(name, value, Place{"<command line>", 0});
  }

  // Moves out_ away, so each Reader yields its tokens once.
  std::vector<Token> Run(const std::filesystem::path& script) {
    ReadFile(script, Place{}, 0);
    Token end;
    end.kind = Token::Kind::kEnd;
    // The end token takes the place of the last line read, which can lie in an included file if
    // the script ends with an #include.
    end.place = last_place_;
    out_.push_back(end);
    return std::move(out_);
  }

 private:
  // One entry per open #if, #ifdef or #ifndef, kept on conditions_ as a stack.
  struct Condition {
    bool parent_active;
    bool taken;   // some branch of this #if was taken
    bool active;  // the current branch is being read
    bool seen_else;
    Place place;
  };

  // Used only for built-in and command-line names, so it overwrites without the same-value check.
  void Define(const std::string& name, const std::string& value, const Place& place) {
    Macro macro;
    macro.place = place;
    Tokenise(value, place, &macro.body);
    macros_[name] = std::move(macro);
  }

  // Only the innermost condition matters, because each entry's active flag already folds in
  // parent_active.
  bool Active() const { return conditions_.empty() || conditions_.back().active; }

  // Directive lines are handled even in inactive regions so nesting and #else/#endif stay tracked;
  // other lines are tokenised and macro-expanded only while active.
  void ReadFile(const std::filesystem::path& file, const Place& from, int depth) {
    // The place passed in is the #include line, so the error points at the include that went too
    // deep.
    if (depth > kMaxIncludeDepth) Fail(from, "#include nested too deeply (a file includes itself?)");
    std::string text = ReadInput(file, from, "");
    // A UTF-8 byte order mark at the start is dropped so it does not reach the tokeniser as stray
    // characters.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    // Every read is recorded, so a header included twice appears twice in inputs_.
    inputs_->push_back(file);
    const std::string name = file.string();
    size_t depth_before = conditions_.size();
    std::vector<std::pair<std::string, int>> lines = SplitLines(text, name);
    for (auto& [line, number] : lines) {
      Place place{name, number};
      last_place_ = place;
      std::string trimmed = Trim(line);
      if (!trimmed.empty() && trimmed[0] == '#') {
        Directive(trimmed.substr(1), place, file, depth);
      } else if (Active()) {
        std::vector<Token> raw;
        Tokenise(line, place, &raw);
        Expand(raw, &out_);
      }
    }
    // Only conditions opened inside this file are checked, so an #if left open is reported at its
    // own line rather than at the end of the including file.
    if (conditions_.size() > depth_before) Fail(conditions_.back().place, "#if without #endif");
  }

  // Joins continued lines and removes comments (keeping strings intact and line numbers right).
  static std::vector<std::pair<std::string, int>> SplitLines(const std::string& text, const std::string& file) {
    std::vector<std::pair<std::string, int>> lines;
    std::string current;
    // line counts physical lines; start_line is the number given to the logical line being built,
    // which stays put across continuations and comments.
    int line = 1, start_line = 1;
    bool in_block_comment = false;
    int comment_line = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      char c = text[i];
      // Newlines inside a block comment only advance the count, so the text after the comment
      // joins the logical line where the comment began.
      if (in_block_comment) {
        if (c == '*' && i + 1 < text.size() && text[i + 1] == '/') {
          in_block_comment = false;
          current += ' ';
          ++i;
        } else if (c == '\n') {
          ++line;
        }
        continue;
      }
      if (c == '"') {  // a string literal runs to its closing quote ("" is a quote inside)
        current += c;
        for (++i; i < text.size(); ++i) {
          char s = text[i];
          // A newline ends the copy without closing the quote; stepping back lets the outer loop
          // handle the newline, and ReadString later reports the string as not closed.
          if (s == '\n') {
            --i;
            break;
          }
          current += s;
          // The escaped character is copied straight away, so \" does not end the string here.
          if (s == '\\' && i + 1 < text.size() && text[i + 1] != '\n') {
            current += text[++i];
          } else if (s == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') {
              current += text[++i];
            } else {
              break;
            }
          }
        }
        continue;
      }
      if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
        while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
        continue;
      }
      if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
        in_block_comment = true;
        comment_line = line;
        ++i;
        continue;
      }
      // Handles both backslash-LF and backslash-CRLF continuations; the newline is swallowed and
      // only line advances, joining the next physical line onto this one.
      if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r')) {
        if (text[i + 1] == '\r') ++i;
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        ++line;
        continue;
      }
      // Input is read in binary mode, so carriage returns of CRLF files are removed here.
      if (c == '\r') continue;
      if (c == '\n') {
        lines.emplace_back(std::move(current), start_line);
        current.clear();
        start_line = ++line;
        continue;
      }
      current += c;
    }
    // The error names the line where the comment opened, not the end of the file.
    if (in_block_comment) Fail(Place{file, comment_line}, "comment not closed");
    if (!current.empty()) lines.emplace_back(std::move(current), start_line);
    return lines;
  }

  static std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\f\v");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\f\v");
    return s.substr(b, e - b + 1);
  }

  // Spaces may follow the #, as in "#  define"; a lone # gives an empty word and is ignored.
  void Directive(const std::string& rest, const Place& place, const std::filesystem::path& file, int depth) {
    std::string body = Trim(rest);
    size_t n = 0;
    while (n < body.size() && IsIdentChar(body[n])) ++n;
    std::string word = body.substr(0, n);
    std::string args = Trim(body.substr(n));
    if (word == "if" || word == "ifdef" || word == "ifndef") {
      bool value = false;
      if (Active()) {
        if (word == "if") value = EvaluateCondition(args, place);
        else value = (macros_.count(FirstWord(args, place)) > 0) == (word == "ifdef");
      }
      // Active() is read before the push, so parent_active is the enclosing state; inside an
      // inactive region value stays false and no expression is evaluated.
      conditions_.push_back({Active(), value, value, false, place});
      return;
    }
    if (word == "elif") {
      if (conditions_.empty()) Fail(place, "#elif without #if");
      Condition& c = conditions_.back();
      if (c.seen_else) Fail(place, "#elif after #else");
      // Once any branch was taken, later #elif lines are not evaluated, and the && order also
      // skips evaluation when the enclosing region is inactive.
      bool value = !c.taken && c.parent_active && EvaluateCondition(args, place);
      c.active = value;
      c.taken = c.taken || value;
      return;
    }
    if (word == "else") {
      if (conditions_.empty()) Fail(place, "#else without #if");
      Condition& c = conditions_.back();
      if (c.seen_else) Fail(place, "second #else");
      c.seen_else = true;
      // For example, after "#if 0" and "#elif 1" taken is true, so the #else branch stays
      // inactive.
      c.active = c.parent_active && !c.taken;
      c.taken = true;
      return;
    }
    if (word == "endif") {
      if (conditions_.empty()) Fail(place, "#endif without #if");
      conditions_.pop_back();
      return;
    }
    // From here on directives in inactive regions are skipped whole, including unknown ones.
    if (!Active()) return;
    if (word == "define") {
      std::string name = FirstWord(args, place);
      std::string value = Trim(args.substr(name.size()));
      // A parenthesis straight after the name means a function-like macro; "#define X (1)" has a
      // space at that index and is an object-like macro whose body is "( 1 )".
      if (!value.empty() && value[0] == '(' && args[name.size()] == '(')
        Fail(place, "macros with arguments are not supported: " + name);
      Macro macro;
      macro.place = place;
      Tokenise(value, place, &macro.body);
      // The same header reached twice repeats its definitions; another value for a name already defined
      // is two scripts claiming one id, which must not be settled by the order of the includes.
      auto known = macros_.find(name);
      if (known != macros_.end() && !known->second.SameBody(macro))
        Fail(place, name + " is defined again with another value (first defined at " + Where(known->second.place) +
                        ")");
      macros_[name] = std::move(macro);
    } else if (word == "undef") {
      // Removing a name that was never defined does nothing.
      macros_.erase(FirstWord(args, place));
    } else if (word == "include") {
      Include(args, place, file, depth);
    } else if (word == "error") {
      Fail(place, "#error " + args);
    } else if (word == "pragma" || word.empty()) {
      // #pragma code_page(65001) and the like: the scripts are UTF-8 anyway.
    } else {
      Fail(place, "unknown directive #" + word);
    }
  }

  // Requires a name at the very start of args; "#ifdef 1X" and an empty "#undef" both fail.
  static std::string FirstWord(const std::string& args, const Place& place) {
    size_t n = 0;
    while (n < args.size() && IsIdentChar(args[n])) ++n;
    if (n == 0 || !IsIdentStart(args[0])) Fail(place, "expected a name after the directive");
    return args.substr(0, n);
  }

  // Any <...> include is accepted without reading anything; a quoted name is searched beside the
  // including file first and then in each include folder in order, and the first regular file
  // wins.
  void Include(const std::string& args, const Place& place, const std::filesystem::path& file, int depth) {
    if (args.size() >= 2 && args.front() == '<') {
      if (args.back() != '>') Fail(place, "bad #include");
      return;  // system headers: the constants are built in
    }
    if (args.size() < 2 || args.front() != '"' || args.back() != '"') Fail(place, "bad #include");
    std::string name = args.substr(1, args.size() - 2);
    // Relative names resolve against the directory of the file holding the #include, so nested
    // headers find their neighbours.
    std::vector<std::filesystem::path> candidates{file.parent_path() / name};
    for (const auto& dir : options_.include_dirs) candidates.push_back(dir / name);
    for (const auto& candidate : candidates) {
      std::error_code ec;
      if (std::filesystem::is_regular_file(candidate, ec)) {
        ReadFile(candidate, place, depth + 1);
        return;
      }
    }
    // Checked only after the search, so a quoted system header that does exist on disk is read;
    // the check uses the last path component, so "sdk/winres.h" counts.
    if (IsSystemHeader(std::filesystem::path(name).filename().string())) return;
    Fail(place, "cannot find include file '" + name + "'");
  }

  // Tokenises one line of text.
  static void Tokenise(const std::string& line, const Place& place, std::vector<Token>* out) {
    size_t i = 0, n = line.size();
    while (i < n) {
      char c = line[i];
      if (std::isspace(static_cast<unsigned char>(c))) {
        ++i;
        continue;
      }
      Token t;
      t.place = place;
      // The L prefix of a wide string is dropped and the string is read as a plain one.
      if ((c == 'L' || c == 'l') && i + 1 < n && line[i + 1] == '"') {
        ++i;
        c = '"';
      }
      if (c == '"') {
        t.kind = Token::Kind::kString;
        t.text = ReadString(line, &i, place);
      } else if (std::isdigit(static_cast<unsigned char>(c))) {
        t.kind = Token::Kind::kNumber;
        t.value = ReadNumber(line, &i, place);
      } else if (IsIdentStart(c)) {
        size_t b = i;
        while (i < n && IsIdentChar(line[i])) ++i;
        t.kind = Token::Kind::kIdent;
        t.text = line.substr(b, i - b);
      } else {
        static const char* const kTwo[] = {"&&", "||", "==", "!=", "<=", ">=", "<<", ">>"};
        t.kind = Token::Kind::kPunct;
        t.text = std::string(1, c);
        for (const char* two : kTwo)
          if (i + 1 < n && line[i] == two[0] && line[i + 1] == two[1]) t.text = two;
        // Two-character operators start with characters already in this list, so checking only c
        // is enough; for example "#" or "@" outside strings fails.
        if (std::string("{}(),|&+-*/%~!<>=^").find(c) == std::string::npos)
          Fail(place, std::string("unexpected character '") + c + "'");
        i += t.text.size();
      }
      out->push_back(std::move(t));
    }
  }

  // Decodes one quoted literal starting at *at and leaves *at just past its closing quote.
  static std::string ReadString(const std::string& line, size_t* at, const Place& place) {
    size_t i = *at + 1;
    std::string text;
    for (;;) {
      if (i >= line.size()) Fail(place, "string not closed");
      char c = line[i++];
      if (c == '"') {
        // A doubled quote inside a literal stands for one quote, so "a""b" reads as a"b.
        if (i < line.size() && line[i] == '"') {
          text += '"';
          ++i;
          continue;
        }
        break;
      }
      if (c != '\\') {
        text += c;
        continue;
      }
      if (i >= line.size()) Fail(place, "string not closed");
      char e = line[i++];
      switch (e) {
        case 'n': text += '\n'; break;
        case 't': text += '\t'; break;
        case 'r': text += '\r'; break;
        case 'a': text += '\a'; break;
        case 'b': text += '\b'; break;
        case 'f': text += '\f'; break;
        case 'v': text += '\v'; break;
        case '\\': text += '\\'; break;
        case '"': text += '"'; break;
        case '\'': text += '\''; break;
        case 'x': {
          int value = 0, digits = 0;
          // At most two hex digits are taken, so "\x414" is 'A' followed by '4'.
          while (i < line.size() && digits < 2 && std::isxdigit(static_cast<unsigned char>(line[i]))) {
            value = value * 16 + std::stoi(std::string(1, line[i++]), nullptr, 16);
            ++digits;
          }
          if (digits == 0) Fail(place, "\\x without hexadecimal digits");
          text += static_cast<char>(value);
          break;
        }
        default:
          if (e >= '0' && e <= '7') {
            int value = e - '0', digits = 1;
            while (i < line.size() && digits < 3 && line[i] >= '0' && line[i] <= '7') {
              value = value * 8 + (line[i++] - '0');
              ++digits;
            }
            // Three octal digits can reach 0777 = 511, which does not fit a byte; "\377" = 255 is
            // the largest allowed.
            if (value > 0xFF) Fail(place, "octal escape out of range");
            text += static_cast<char>(value);
          } else {
            Fail(place, std::string("unknown escape \\") + e);
          }
      }
    }
    *at = i;
    // Checked after escapes are decoded, so "\xC3\xA9" passes as é while a lone "\xFF" fails.
    if (!IsValidUtf8(text)) Fail(place, "text is not valid UTF-8");
    return text;
  }

  // Accepts decimal or 0x hexadecimal up to 0xFFFFFFFF, with any run of L/U suffixes; a leading 0
  // does not mean octal, so "010" is ten.
  static std::int64_t ReadNumber(const std::string& line, size_t* at, const Place& place) {
    size_t i = *at;
    int base = 10;
    if (line[i] == '0' && i + 1 < line.size() && (line[i + 1] == 'x' || line[i + 1] == 'X')) {
      base = 16;
      i += 2;
    }
    size_t b = i;
    std::uint64_t value = 0;
    while (i < line.size() && std::isxdigit(static_cast<unsigned char>(line[i]))) {
      char c = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i])));
      int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'a' + 10;
      // Hex letters are scanned even in decimal mode so that "12a" is rejected here rather than
      // split into a number and a name.
      if (d >= base) Fail(place, "bad number");
      value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
      // Checked after every digit, so the 64-bit value cannot wrap before the limit is seen.
      if (value > 0xFFFFFFFFull) Fail(place, "number out of range");
      ++i;
    }
    if (i == b) Fail(place, "bad number");
    while (i < line.size() && (line[i] == 'L' || line[i] == 'l' || line[i] == 'U' || line[i] == 'u')) ++i;
    // Catches forms such as "0x1g" or "5ULx" that would otherwise end as a number glued to a name.
    if (i < line.size() && IsIdentChar(line[i])) Fail(place, "bad number");
    *at = i;
    return static_cast<std::int64_t>(value);
  }

  void Expand(const std::vector<Token>& in, std::vector<Token>* out) {
    for (const Token& t : in) ExpandOne(t, t.place, out);
  }

  // Every token produced takes the place of the use, not of the #define, so later errors point at
  // the line that used the macro.
  void ExpandOne(const Token& t, const Place& place, std::vector<Token>* out) {
    if (t.kind == Token::Kind::kIdent) {
      auto it = macros_.find(t.text);
      // A macro name met again inside its own expansion is left as a plain identifier; for example
      // "#define A A + 1" expands A to "A + 1" instead of recursing.
      if (it != macros_.end() && !expanding_.count(t.text)) {
        expanding_.insert(t.text);
        for (const Token& b : it->second.body) ExpandOne(b, place, out);
        expanding_.erase(t.text);
        return;
      }
    }
    Token copy = t;
    copy.place = place;
    out->push_back(std::move(copy));
  }

  // #if expressions: defined(), numbers, macros, builtin constants; unknown names are 0.
  bool EvaluateCondition(const std::string& text, const Place& place) {
    std::vector<Token> raw;
    Tokenise(text, place, &raw);
    std::vector<Token> tokens;
    for (size_t i = 0; i < raw.size(); ++i) {
      // defined is resolved before expansion so that its operand stays a name; both "defined X"
      // and "defined(X)" are accepted.
      if (raw[i].kind == Token::Kind::kIdent && raw[i].text == "defined") {
        bool paren = i + 1 < raw.size() && raw[i + 1].text == "(";
        size_t name_at = i + (paren ? 2 : 1);
        if (name_at >= raw.size() || raw[name_at].kind != Token::Kind::kIdent) Fail(place, "bad defined()");
        if (paren && (name_at + 1 >= raw.size() || raw[name_at + 1].text != ")")) Fail(place, "bad defined()");
        Token v;
        v.kind = Token::Kind::kNumber;
        v.value = macros_.count(raw[name_at].text) ? 1 : 0;
        v.place = place;
        tokens.push_back(v);
        i = name_at + (paren ? 1 : 0);
        continue;
      }
      // Remaining identifiers are expanded through macros; any that are still names afterwards are
      // looked up by Unary.
      ExpandOne(raw[i], place, &tokens);
    }
    size_t pos = 0;
    std::int64_t value = Ternary(tokens, &pos, place);
    if (pos != tokens.size()) Fail(place, "bad #if expression");
    return value != 0;
  }

  // A small C expression evaluator for #if.
  std::int64_t Ternary(const std::vector<Token>& t, size_t* p, const Place& place) { return Binary(t, p, place, 0); }

  // Higher binds tighter; any token not in the table, such as ")" or a lone "=", ends a Binary
  // loop.
  static int Precedence(const std::string& op) {
    static const std::map<std::string, int> kLevels = {
        {"||", 1}, {"&&", 2}, {"|", 3},  {"^", 4},  {"&", 5},  {"==", 6}, {"!=", 6}, {"<", 7},  {">", 7},
        {"<=", 7}, {">=", 7}, {"<<", 8}, {">>", 8}, {"+", 9},  {"-", 9},  {"*", 10}, {"/", 10}, {"%", 10}};
    auto it = kLevels.find(op);
    return it == kLevels.end() ? -1 : it->second;
  }

  // Precedence climbing: the right operand is parsed at level + 1, so equal operators group to the
  // left; "1 - 2 - 3" gives (1 - 2) - 3 = -4.
  std::int64_t Binary(const std::vector<Token>& t, size_t* p, const Place& place, int min_level) {
    std::int64_t left = Unary(t, p, place);
    for (;;) {
      if (*p >= t.size() || t[*p].kind != Token::Kind::kPunct) return left;
      int level = Precedence(t[*p].text);
      if (level < 0 || level < min_level) return left;
      std::string op = t[(*p)++].text;
      // Both operands are always evaluated, so a zero divisor on the right of && or || still fails
      // even when the left side decides the result.
      std::int64_t right = Binary(t, p, place, level + 1);
      if ((op == "/" || op == "%") && right == 0) Fail(place, "division by zero in #if");
      if (op == "||") left = left || right;
      else if (op == "&&") left = left && right;
      else if (op == "|") left |= right;
      else if (op == "^") left ^= right;
      else if (op == "&") left &= right;
      else if (op == "==") left = left == right;
      else if (op == "!=") left = left != right;
      else if (op == "<") left = left < right;
      else if (op == ">") left = left > right;
      else if (op == "<=") left = left <= right;
      else if (op == ">=") left = left >= right;
      else if (op == "<<") left = right >= 0 && right < 63 ? left << right : 0;
      else if (op == ">>") left = right >= 0 && right < 63 ? left >> right : 0;
      else left = InRange(op == "+"   ? CheckedAdd(left, right)
                          : op == "-" ? CheckedSubtract(left, right)
                          : op == "*" ? CheckedMultiply(left, right)
                          : op == "/" ? CheckedDivide(left, right)
                                      : CheckedRemainder(left, right),
                          place);
    }
  }

  // Turns an empty result from the checked arithmetic into an error.
  static std::int64_t InRange(std::optional<std::int64_t> value, const Place& place) {
    if (!value) Fail(place, "expression out of range");
    return *value;
  }

  // Handles numbers, names, !, unary minus, ~ and parentheses; a unary + or an operator in operand
  // position fails.
  std::int64_t Unary(const std::vector<Token>& t, size_t* p, const Place& place) {
    if (*p >= t.size()) Fail(place, "bad #if expression");
    const Token& tok = t[(*p)++];
    if (tok.kind == Token::Kind::kNumber) return tok.value;
    if (tok.kind == Token::Kind::kIdent) {
      auto it = BuiltinConstants().find(tok.text);
      // Identifiers left after macro expansion take a built-in constant's value when one exists
      // and are 0 otherwise.
      return it == BuiltinConstants().end() ? 0 : it->second;
    }
    if (tok.text == "!") return !Unary(t, p, place);
    if (tok.text == "-") return InRange(CheckedNegate(Unary(t, p, place)), place);
    if (tok.text == "~") return ~Unary(t, p, place);
    if (tok.text == "(") {
      std::int64_t v = Ternary(t, p, place);
      if (*p >= t.size() || t[*p].text != ")") Fail(place, "missing ) in #if");
      ++*p;
      return v;
    }
    Fail(place, "bad #if expression");
  }

  // Held by reference, so the options must outlive the Reader.
  const Options& options_;
  // Written to for every file read, so it must not be null.
  std::vector<std::filesystem::path>* inputs_;
  std::map<std::string, Macro> macros_;
  // Names of the macros currently being expanded, which stops self-referencing macros from
  // looping.
  std::set<std::string> expanding_;
  // Shared across included files, so an #if opened in one file stays on the stack while its
  // includes are read.
  std::vector<Condition> conditions_;
  std::vector<Token> out_;
  Place last_place_;
};

}  // namespace

// Checks existence, kind and size before opening, so each failure gets its own message; what, when
// given, prefixes the name, for example "icon 'a.ico'".
std::string ReadInput(const std::filesystem::path& file, const Place& from, const std::string& what) {
  // 16 << 20 is 16,777,216 bytes, the 16 MiB of the message.
  constexpr std::uintmax_t kMaxInputSize = 16u << 20;
  const std::string name = (what.empty() ? "" : what + " ") + "'" + file.string() + "'";
  std::error_code error;
  const auto status = std::filesystem::status(file, error);
  if (error || !std::filesystem::exists(status)) Fail(from, "cannot open " + name);
  if (!std::filesystem::is_regular_file(status)) Fail(from, name + " is not a regular file");
  if (std::filesystem::file_size(file, error) > kMaxInputSize || error)
    Fail(from, name + " is larger than 16 MiB");
  // Binary mode keeps CR bytes, which SplitLines then removes itself.
  std::ifstream in(file, std::ios::binary);
  if (!in) Fail(from, "cannot open " + name);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// A fresh Reader per call, so no macros or conditions carry over between scripts.
std::vector<Token> ReadScript(const std::filesystem::path& script, const Options& options,
                              std::vector<std::filesystem::path>* inputs) {
  Reader reader(options, inputs);
  return reader.Run(script);
}

}  // namespace zx::rcc
