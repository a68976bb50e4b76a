// The statements of resource scripts: LANGUAGE, STRINGTABLE, DIALOG/DIALOGEX with their controls,
// DLGINIT (initial combo and list box items), MENU, ICON, BITMAP and VERSIONINFO.
#include <algorithm>
#include <cctype>
#include <set>

#include "arithmetic.h"
#include "tokens.h"
#include "zx/gdi/surface.h"

namespace zx::rcc {

std::string Diagnostic::Text() const {
  return (file.empty() ? std::string("<input>") : file) + ":" + std::to_string(line) + ": error: " + message;
}

namespace {

std::string JoinDiagnostics(const std::vector<Diagnostic>& diagnostics) {
  std::string text;
  for (const auto& d : diagnostics) text += (text.empty() ? "" : "\n") + d.Text();
  return text;
}

}  // namespace

CompileError::CompileError(std::vector<Diagnostic> diagnostics)
    : std::runtime_error(JoinDiagnostics(diagnostics)), diagnostics_(std::move(diagnostics)) {}

namespace {

constexpr std::uint32_t kChild = 0x40000000, kVisible = 0x10000000, kTabStop = 0x00010000, kGroup = 0x00020000;
constexpr std::uint32_t kBorder = 0x00800000, kCaption = 0x00C00000, kPopup = 0x80000000, kSysMenu = 0x00080000;
constexpr std::uint32_t kSetFont = 0x40;
constexpr int kEnglish = 1033;

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

// Style bits: what the expression sets and what its NOT terms clear.
struct Style {
  std::uint32_t set = 0;
  std::uint32_t clear = 0;
  std::uint32_t Apply(std::uint32_t defaults) const { return (defaults | set) & ~clear; }
};

// A control statement's class, default style and whether it has a text field.
struct ControlKind {
  const char* class_name;
  std::uint32_t style;
  bool has_text;
};

const std::map<std::string, ControlKind>& ControlKinds() {
  static const std::map<std::string, ControlKind> kKinds = {
      {"LTEXT", {"Static", 0x0 | kGroup, true}},
      {"CTEXT", {"Static", 0x1 | kGroup, true}},
      {"RTEXT", {"Static", 0x2 | kGroup, true}},
      {"PUSHBUTTON", {"Button", 0x0 | kTabStop, true}},
      {"DEFPUSHBUTTON", {"Button", 0x1 | kTabStop, true}},
      {"PUSHBOX", {"Button", 0xA | kTabStop, true}},
      {"CHECKBOX", {"Button", 0x2 | kTabStop, true}},
      {"AUTOCHECKBOX", {"Button", 0x3 | kTabStop, true}},
      {"STATE3", {"Button", 0x5 | kTabStop, true}},
      {"AUTO3STATE", {"Button", 0x6 | kTabStop, true}},
      {"RADIOBUTTON", {"Button", 0x4 | kTabStop, true}},
      {"AUTORADIOBUTTON", {"Button", 0x9 | kTabStop, true}},
      {"GROUPBOX", {"Button", 0x7, true}},
      {"EDITTEXT", {"Edit", 0x0 | kBorder | kTabStop, false}},
      {"COMBOBOX", {"ComboBox", 0x1 | kTabStop, false}},
      {"LISTBOX", {"ListBox", 0x1 | kBorder, false}},
      {"SCROLLBAR", {"ScrollBar", 0x0, false}},
  };
  return kKinds;
}

const std::map<std::string, std::string>& ClassKeywords() {
  static const std::map<std::string, std::string> kClasses = {
      {"BUTTON", "Button"},     {"EDIT", "Edit"},           {"STATIC", "Static"},
      {"LISTBOX", "ListBox"},   {"SCROLLBAR", "ScrollBar"}, {"COMBOBOX", "ComboBox"}};
  return kClasses;
}

bool IsMemoryOption(const std::string& word) {
  static const std::set<std::string> kOptions = {"DISCARDABLE", "MOVEABLE", "FIXED",      "PURE",    "IMPURE",
                                                 "PRELOAD",     "LOADONCALL", "SHARED", "NONSHARED"};
  return kOptions.count(word) > 0;
}

class Parser {
 public:
  Parser(std::vector<Token> tokens, Script* script, bool fixed_texts)
      : t_(std::move(tokens)), script_(script), fixed_texts_(fixed_texts) {}

  void Run() {
    while (!AtEnd()) Statement();
    AttachDialogInits();
    CheckTranslations();
  }

 private:
  // ----- tokens -----

  const Token& Peek(size_t ahead = 0) const { return t_[std::min(pos_ + ahead, t_.size() - 1)]; }
  bool AtEnd() const { return Peek().kind == Token::Kind::kEnd; }
  const Token& Next() {
    const Token& t = Peek();
    if (!AtEnd()) ++pos_;
    return t;
  }
  bool IsWord(const char* word, size_t ahead = 0) const {
    return Peek(ahead).kind == Token::Kind::kIdent && Peek(ahead).text == word;
  }
  bool IsPunct(const char* p, size_t ahead = 0) const {
    return Peek(ahead).kind == Token::Kind::kPunct && Peek(ahead).text == p;
  }
  bool Accept(const char* p) {
    if (!IsPunct(p)) return false;
    Next();
    return true;
  }
  std::string Describe(const Token& t) const {
    switch (t.kind) {
      case Token::Kind::kEnd: return "end of file";
      case Token::Kind::kString: return "a string";
      case Token::Kind::kNumber: return "number " + std::to_string(t.value);
      default: return "'" + t.text + "'";
    }
  }
  [[noreturn]] void Expected(const std::string& what) { Fail(Peek().place, "expected " + what + ", found " + Describe(Peek())); }
  void Expect(const char* p) {
    if (!Accept(p)) Expected(std::string("'") + p + "'");
  }
  void Comma() { Expect(","); }
  bool IsBegin() const { return IsWord("BEGIN") || IsPunct("{"); }
  bool IsEndBlock() const { return IsWord("END") || IsPunct("}"); }
  void Begin() {
    if (!IsBegin()) Expected("BEGIN");
    Next();
  }
  void EndBlock() {
    if (!IsEndBlock()) Expected("END");
    Next();
  }
  std::string String(const char* what) {
    if (Peek().kind != Token::Kind::kString) Expected(what);
    return Next().text;
  }

  // ----- expressions -----

  std::int64_t Primary() {
    const Token& t = Peek();
    if (t.kind == Token::Kind::kNumber) return Next().value;
    if (t.kind == Token::Kind::kIdent) {
      auto it = BuiltinConstants().find(t.text);
      if (it == BuiltinConstants().end()) Fail(t.place, "undefined symbol '" + t.text + "'");
      Next();
      return it->second;
    }
    if (Accept("(")) {
      std::int64_t v = Expression();
      Expect(")");
      return v;
    }
    if (IsPunct("-")) {
      const Place place = Next().place;
      return InRange(CheckedNegate(Primary()), place);
    }
    if (Accept("~")) return ~Primary();
    if (Accept("!")) return !Primary();
    Expected("a number");
  }
  static std::int64_t InRange(std::optional<std::int64_t> value, const Place& place) {
    if (!value) Fail(place, "expression out of range");
    return *value;
  }
  std::int64_t Product() {
    std::int64_t v = Primary();
    for (;;) {
      const Place place = Peek().place;
      if (Accept("*")) {
        v = InRange(CheckedMultiply(v, Primary()), place);
      } else if (IsPunct("/") || IsPunct("%")) {
        bool divide = Next().text == "/";
        std::int64_t d = Primary();
        if (d == 0) Fail(place, "division by zero");
        v = InRange(divide ? CheckedDivide(v, d) : CheckedRemainder(v, d), place);
      } else {
        return v;
      }
    }
  }
  std::int64_t Sum() {
    std::int64_t v = Product();
    for (;;) {
      const Place place = Peek().place;
      if (Accept("+")) v = InRange(CheckedAdd(v, Product()), place);
      else if (Accept("-")) v = InRange(CheckedSubtract(v, Product()), place);
      else return v;
    }
  }
  std::int64_t AndTerm() {
    std::int64_t v = Sum();
    while (Accept("&")) v &= Sum();
    return v;
  }
  std::int64_t Expression() {
    std::int64_t v = AndTerm();
    while (Accept("|")) v |= AndTerm();
    return v;
  }
  std::uint32_t Number32() { return static_cast<std::uint32_t>(Expression()); }
  int Coordinate(const char* what) {
    Place place = Peek().place;
    std::int64_t v = Expression();
    if (v < -32768 || v > 32767) Fail(place, std::string(what) + " out of range: " + std::to_string(v));
    return static_cast<int>(v);
  }
  int ControlId() {
    Place place = Peek().place;
    std::int64_t v = Expression();
    if (v < -32768 || v > 0xFFFF) Fail(place, "control id out of range: " + std::to_string(v));
    return v == 0xFFFF ? -1 : static_cast<int>(v);
  }
  Style StyleExpression() {
    Style style;
    do {
      if (IsWord("NOT")) {
        Next();
        style.clear |= static_cast<std::uint32_t>(AndTerm());
      } else {
        style.set |= static_cast<std::uint32_t>(AndTerm());
      }
    } while (Accept("|"));
    style.set &= ~style.clear;
    return style;
  }

  // A resource name: a number (or an expression, or a constant) or an identifier nobody defined.
  Name ResourceName() {
    const Token& t = Peek();
    Name name;
    if (t.kind == Token::Kind::kIdent && !BuiltinConstants().count(t.text)) {
      name.name = Upper(Next().text);
      return name;
    }
    if (t.kind == Token::Kind::kString) {
      name.name = Upper(Next().text);
      if (name.name.empty()) Fail(t.place, "empty resource name");
      return name;
    }
    Place place = t.place;
    std::int64_t v = Sum();
    if (v < 1 || v > 0xFFFF) Fail(place, "resource id out of range: " + std::to_string(v));
    name.id = static_cast<int>(v);
    return name;
  }

  int Language() {
    Place place = Peek().place;
    std::int64_t primary = Expression();
    if (!Accept(",")) {  // a whole language id, e.g. LANGUAGE 1028
      if (primary < 0 || primary > 0xFFFF) Fail(place, "bad language id");
      return static_cast<int>(primary);
    }
    std::int64_t sub = Expression();
    if (primary < 0 || primary > 0x3FF || sub < 0 || sub > 0x3F) Fail(place, "bad language");
    return static_cast<int>((sub << 10) | primary);
  }

  void SkipMemoryOptions() {
    while (Peek().kind == Token::Kind::kIdent && IsMemoryOption(Peek().text)) Next();
  }

  // ----- statements -----

  void Statement() {
    if (IsWord("LANGUAGE")) {
      Next();
      language_ = Language();
      return;
    }
    if (IsWord("STRINGTABLE")) {
      StringTable();
      return;
    }
    Place place = Peek().place;
    Name name = ResourceName();
    if (Peek().kind != Token::Kind::kIdent) Expected("a resource type");
    std::string type = Peek().text;
    Next();
    if (type == "DIALOG" || type == "DIALOGEX") Dialog(name, type == "DIALOGEX", place);
    else if (type == "MENU") MenuResource(name, place);
    else if (type == "ICON") IconResource(name, place);
    else if (type == "BITMAP") BitmapResource(name, place);
    else if (type == "VERSIONINFO") Version(name, place);
    else if (type == "DLGINIT") DialogInitResource(name, place);
    else Fail(place, "resource type " + type + " is not supported");
  }

  void StringTable() {
    Next();
    SkipMemoryOptions();
    int language = language_;
    while (!IsBegin()) {
      if (IsWord("LANGUAGE")) {
        Next();
        language = Language();
      } else if (IsWord("CHARACTERISTICS") || IsWord("VERSION")) {
        Next();
        Expression();
      } else {
        Expected("BEGIN");
      }
    }
    Begin();
    auto& table = script_->strings[language];
    while (!IsEndBlock()) {
      Place place = Peek().place;
      std::int64_t id = Expression();
      if (id < 0 || id > 0xFFFF) Fail(place, "string id out of range: " + std::to_string(id));
      Accept(",");
      std::string text = String("the string's text");
      auto uid = static_cast<std::uint32_t>(id);
      if (table.count(uid))
        Fail(place, "string " + std::to_string(uid) + " is defined twice for language " + std::to_string(language) +
                        " (first defined at " + Where(table[uid].place) + ")");
      table[uid] = StringEntry{uid, std::move(text), place};
    }
    EndBlock();
  }

  void Dialog(const Name& name, bool extended, const Place& place) {
    SkipMemoryOptions();
    rcc::Dialog d;
    d.name = name;
    d.extended = extended;
    d.language = language_;
    d.place = place;
    d.x = Coordinate("x");
    Comma();
    d.y = Coordinate("y");
    Comma();
    d.cx = Coordinate("width");
    Comma();
    d.cy = Coordinate("height");
    if (extended && Accept(",")) d.help_id = Number32();
    bool have_style = false;
    Style style;
    while (!IsBegin()) {
      if (Peek().kind != Token::Kind::kIdent) Expected("BEGIN");
      std::string word = Next().text;
      if (word == "STYLE") {
        style = StyleExpression();
        have_style = true;
      } else if (word == "EXSTYLE") {
        d.ex_style = StyleExpression().Apply(0);
      } else if (word == "CAPTION") {
        d.caption = String("the caption");
      } else if (word == "FONT") {
        Place font_place = Peek().place;
        std::int64_t points = Expression();
        if (points <= 0 || points > 1000) Fail(font_place, "bad font size");
        d.font_points = static_cast<int>(points);
        Comma();
        d.font_face = String("the font's face name");
        if (extended && Accept(",")) {
          d.font_weight = static_cast<int>(Expression());
          if (Accept(",")) d.font_italic = Expression() != 0;
          if (Accept(",")) d.font_charset = static_cast<int>(Expression() & 0xFF);
        }
      } else if (word == "MENU") {
        d.menu = ResourceName();
      } else if (word == "CLASS") {
        d.class_name = Next().text;  // a string or a bare name
      } else if (word == "LANGUAGE") {
        d.language = Language();
      } else if (word == "CHARACTERISTICS" || word == "VERSION") {
        Expression();
      } else {
        Fail(t_[pos_ - 1].place, "unknown dialog statement " + word);
      }
    }
    d.style = have_style ? style.Apply(0) : (kPopup | kBorder | kSysMenu);
    if (!d.caption.empty()) d.style |= kCaption;
    if (d.font_points) d.style |= kSetFont;
    Begin();
    while (!IsEndBlock()) d.controls.push_back(ControlStatement(extended));
    EndBlock();
    for (const auto& other : script_->dialogs)
      if (other.name == d.name && other.language == d.language)
        Fail(place, "dialog " + d.name.Text() + " is defined twice for language " + std::to_string(d.language) +
                        " (first defined at " + Where(other.place) + ")");
    script_->dialogs.push_back(std::move(d));
  }

  // The text field of a control: a string, or an ordinal (icon id).
  void ControlText(Control* c) {
    if (Peek().kind == Token::Kind::kString) {
      c->text = Next().text;
      return;
    }
    Place place = Peek().place;
    std::int64_t v = Sum();
    if (v < 0 || v > 0xFFFF) Fail(place, "bad ordinal text");
    c->text_id = static_cast<int>(v);
  }

  void OptionalTail(Control* c, bool extended, bool with_style, std::uint32_t defaults) {
    Style style;
    if (with_style && Accept(",")) style = StyleExpression();
    // A combo box's type (simple, drop-down, drop-down list) replaces the default CBS_SIMPLE.
    if (c->class_name == "ComboBox" && (style.set & 0x3)) defaults &= ~0x3u;
    c->style = style.Apply(kChild | kVisible | defaults);
    if (Accept(",")) c->ex_style = StyleExpression().Apply(0);
    if (extended && Accept(",")) c->help_id = Number32();
  }

  void Geometry(Control* c) {
    c->x = Coordinate("x");
    Comma();
    c->y = Coordinate("y");
    Comma();
    c->cx = Coordinate("width");
    Comma();
    c->cy = Coordinate("height");
  }

  Control ControlStatement(bool extended) {
    if (Peek().kind != Token::Kind::kIdent) Expected("a control statement");
    Place place = Peek().place;
    std::string word = Next().text;
    Control c;
    if (word == "CONTROL") {
      ControlText(&c);
      Comma();
      c.id = ControlId();
      Comma();
      if (Peek().kind == Token::Kind::kString) {
        c.class_name = Next().text;
      } else if (Peek().kind == Token::Kind::kIdent && ClassKeywords().count(Upper(Peek().text))) {
        c.class_name = ClassKeywords().at(Upper(Next().text));
      } else {
        Expected("a window class");
      }
      if (c.class_name.empty()) Fail(place, "empty window class");
      Comma();
      Style style = StyleExpression();
      Comma();
      Geometry(&c);
      c.style = style.Apply(kChild | kVisible);
      if (Accept(",")) c.ex_style = StyleExpression().Apply(0);
      if (extended && Accept(",")) c.help_id = Number32();
      return c;
    }
    if (word == "ICON") {
      ControlText(&c);
      Comma();
      c.id = ControlId();
      Comma();
      c.x = Coordinate("x");
      Comma();
      c.y = Coordinate("y");
      c.class_name = "Static";
      std::uint32_t defaults = 0x3;  // SS_ICON
      if (Accept(",")) {
        c.cx = Coordinate("width");
        Comma();
        c.cy = Coordinate("height");
        OptionalTail(&c, extended, true, defaults);
      } else {
        c.style = kChild | kVisible | defaults;
      }
      return c;
    }
    auto kind = ControlKinds().find(word);
    if (kind == ControlKinds().end()) Fail(place, "unknown control statement " + word);
    c.class_name = kind->second.class_name;
    if (kind->second.has_text) {
      ControlText(&c);
      Comma();
    }
    c.id = ControlId();
    Comma();
    Geometry(&c);
    OptionalTail(&c, extended, true, kind->second.style);
    return c;
  }

  void DialogInitResource(const Name& name, const Place& place) {
    SkipMemoryOptions();
    DialogInit init;
    init.dialog = name;
    init.language = language_;
    init.place = place;
    Begin();
    while (!IsEndBlock()) {
      Place item_place = Peek().place;
      std::int64_t control = Expression();
      if (control == 0 && (IsEndBlock() || (Accept(",") && IsEndBlock()))) break;  // the closing 0
      Comma();
      DialogInit::Item item;
      item.control = control == 0xFFFF ? -1 : static_cast<int>(control);
      item.place = item_place;
      if (Peek().kind == Token::Kind::kString) {  // our form: id, "text"
        item.text = Next().text;
        Accept(",");
      } else {  // the packed form: id, message, byte count, 0, then the bytes as 16-bit words
        std::int64_t message = Expression();
        Comma();
        std::int64_t length = Expression();
        Comma();
        Expression();  // the count's high word
        if (length < 0 || length > 0xFFFF) Fail(item_place, "bad DLGINIT length");
        item.message = MessageOf(message, item_place);
        std::string bytes;
        while (static_cast<std::int64_t>(bytes.size()) < length) {
          Accept(",");
          if (Peek().kind == Token::Kind::kString) {
            bytes += Next().text;
            continue;
          }
          if (IsEndBlock()) Fail(Peek().place, "DLGINIT data shorter than its length");
          std::int64_t word = Expression();
          bytes += static_cast<char>(word & 0xFF);
          bytes += static_cast<char>((word >> 8) & 0xFF);
        }
        Accept(",");
        bytes.resize(static_cast<size_t>(length));
        while (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
        if (bytes.find('\0') != std::string::npos) Fail(item_place, "DLGINIT text holds a NUL");
        if (!IsValidUtf8(bytes)) Fail(item_place, "DLGINIT text is not valid UTF-8");
        item.text = std::move(bytes);
      }
      init.items.push_back(std::move(item));
    }
    EndBlock();
    inits_.push_back(std::move(init));
  }

  static std::uint32_t MessageOf(std::int64_t message, const Place& place) {
    switch (message) {
      case 0x0403: return 0x0143;  // the 16-bit CB_ADDSTRING the format keeps
      case 0x0401: return 0x0180;  // the 16-bit LB_ADDSTRING
      case 0x1234: return 0x0401;  // an extended combo box's item
      default: Fail(place, "DLGINIT message " + std::to_string(message) + " is not supported");
    }
  }

  static std::uint32_t MessageForClass(const std::string& class_name) {
    std::string upper = Upper(class_name);
    if (upper == "LISTBOX") return 0x0180;
    if (upper == "COMBOBOXEX32") return 0x0401;
    return 0x0143;
  }

  void AttachDialogInits() {
    for (auto& init : inits_) {
      rcc::Dialog* dialog = nullptr;
      for (auto& d : script_->dialogs)
        if (d.name == init.dialog && d.language == init.language) dialog = &d;
      if (!dialog) Fail(init.place, "DLGINIT " + init.dialog.Text() + " has no dialog of that id and language");
      for (auto& item : init.items) {
        auto control = std::find_if(dialog->controls.begin(), dialog->controls.end(),
                                    [&](const Control& c) { return c.id == item.control; });
        if (control == dialog->controls.end())
          Fail(item.place, "dialog " + dialog->name.Text() + " has no control " + std::to_string(item.control));
        std::uint32_t message = item.message ? item.message : MessageForClass(control->class_name);
        if (control->init_message && control->init_message != message)
          Fail(item.place, "control " + std::to_string(item.control) + " gets items of two kinds");
        control->init_message = message;
        control->init_items.push_back(item.text);
      }
    }
  }

  void CheckTranslations() {
    std::vector<Diagnostic> missing;
    auto english = script_->strings.find(kEnglish);
    if (english == script_->strings.end()) return;
    const auto& chinese = script_->strings[1028];
    if (fixed_texts_) {
      for (const auto& [id, entry] : chinese)
        missing.push_back({entry.place.file, entry.place.line,
                           "string " + std::to_string(id) + " is translated, but the texts are fixed"});
    } else {
      for (const auto& [id, entry] : english->second)
        if (!chinese.count(id))
          missing.push_back({entry.place.file, entry.place.line,
                             "string " + std::to_string(id) + " has no Traditional Chinese (LANGUAGE 1028) text"});
    }
    if (script_->strings[1028].empty()) script_->strings.erase(1028);
    if (!missing.empty()) throw CompileError(std::move(missing));
  }

  // ----- menus -----

  void MenuResource(const Name& name, const Place& place) {
    SkipMemoryOptions();
    Menu menu;
    menu.name = name;
    menu.language = language_;
    menu.place = place;
    while (!IsBegin()) {
      if (IsWord("LANGUAGE")) {
        Next();
        menu.language = Language();
      } else if (IsWord("CHARACTERISTICS") || IsWord("VERSION")) {
        Next();
        Expression();
      } else {
        Expected("BEGIN");
      }
    }
    menu.items = MenuItems();
    for (const auto& other : script_->menus)
      if (other.name == menu.name && other.language == menu.language)
        Fail(place, "menu " + menu.name.Text() + " is defined twice for language " + std::to_string(menu.language) +
                        " (first defined at " + Where(other.place) + ")");
    script_->menus.push_back(std::move(menu));
  }

  std::uint32_t MenuOptions() {
    static const std::map<std::string, std::uint32_t> kOptions = {
        {"CHECKED", 0x0008}, {"GRAYED", 0x0001}, {"INACTIVE", 0x0002},
        {"MENUBARBREAK", 0x0020}, {"MENUBREAK", 0x0040}, {"HELP", 0x4000}};
    std::uint32_t flags = 0;
    for (;;) {
      bool comma = Accept(",");
      if (Peek().kind == Token::Kind::kIdent && kOptions.count(Peek().text)) {
        flags |= kOptions.at(Next().text);
      } else {
        if (comma) Expected("a menu option");
        return flags;
      }
    }
  }

  std::vector<MenuItem> MenuItems() {
    Begin();
    std::vector<MenuItem> items;
    while (!IsEndBlock()) {
      MenuItem item;
      if (IsWord("POPUP")) {
        Next();
        item.text = String("the popup's text");
        item.flags = MenuOptions() | 0x0010;
        item.children = MenuItems();
      } else if (IsWord("MENUITEM")) {
        Next();
        if (IsWord("SEPARATOR")) {
          Next();
          item.flags = 0x0800;
        } else {
          item.text = String("the item's text");
          Comma();
          Place place = Peek().place;
          std::int64_t id = Expression();
          if (id < 0 || id > 0xFFFF) Fail(place, "menu item id out of range: " + std::to_string(id));
          item.id = static_cast<std::uint32_t>(id);
          item.flags = MenuOptions();
        }
      } else {
        Expected("POPUP or MENUITEM");
      }
      items.push_back(std::move(item));
    }
    EndBlock();
    return items;
  }

  // ----- icons -----

  // The bytes of a file the script names (relative to the script), tracked as an input.
  std::vector<unsigned char> ResourceFile(const Place& place, const char* what, std::filesystem::path* path) {
    std::string file = String((std::string("the ") + what + "'s file name").c_str());
    std::replace(file.begin(), file.end(), '\\', '/');  // Windows separators in the script
    *path = std::filesystem::path(place.file).parent_path() / file;
    const std::string text = ReadInput(*path, place, std::string(what) + " file");
    script_->inputs.push_back(*path);
    return std::vector<unsigned char>(text.begin(), text.end());
  }

  void IconResource(const Name& name, const Place& place) {
    SkipMemoryOptions();
    Icon icon;
    icon.name = name;
    icon.language = language_;
    icon.place = place;
    icon.bytes = ResourceFile(place, "icon", &icon.file);
    std::vector<gdi::IconImage> images;
    std::string error;
    if (!gdi::ReadIco(icon.bytes, &images, &error)) Fail(place, "icon file '" + icon.file.string() + "': " + error);
    for (const auto& other : script_->icons)
      if (other.name == icon.name && other.language == icon.language)
        Fail(place, "icon " + icon.name.Text() + " is defined twice (first defined at " + Where(other.place) +
                        ")");
    script_->icons.push_back(std::move(icon));
  }

  void BitmapResource(const Name& name, const Place& place) {
    SkipMemoryOptions();
    Bitmap bitmap;
    bitmap.name = name;
    bitmap.language = language_;
    bitmap.place = place;
    bitmap.bytes = ResourceFile(place, "bitmap", &bitmap.file);
    gdi::Surface picture;
    std::string error;
    if (!gdi::ReadBmp(bitmap.bytes, &picture, &error))
      Fail(place, "bitmap file '" + bitmap.file.string() + "': " + error);
    for (const auto& other : script_->bitmaps)
      if (other.name == bitmap.name && other.language == bitmap.language)
        Fail(place, "bitmap " + bitmap.name.Text() + " is defined twice (first defined at " + Where(other.place) +
                        ")");
    script_->bitmaps.push_back(std::move(bitmap));
  }

  // ----- version -----

  void VersionPair(std::uint32_t out[2]) {
    std::uint32_t part[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
      Place place = Peek().place;
      std::int64_t v = Expression();
      if (v < 0 || v > 0xFFFF) Fail(place, "version part out of range");
      part[i] = static_cast<std::uint32_t>(v);
      if (i < 3 && !Accept(",")) break;
    }
    out[0] = (part[0] << 16) | part[1];
    out[1] = (part[2] << 16) | part[3];
  }

  void Version(const Name& name, const Place& place) {
    if (script_->version) Fail(place, "a second VERSIONINFO");
    VersionInfo v;
    v.name = name;
    v.place = place;
    while (!IsBegin()) {
      if (Peek().kind != Token::Kind::kIdent) Expected("BEGIN");
      std::string word = Next().text;
      if (word == "FILEVERSION") VersionPair(v.file_version);
      else if (word == "PRODUCTVERSION") VersionPair(v.product_version);
      else if (word == "FILEFLAGSMASK") v.file_flags_mask = Number32();
      else if (word == "FILEFLAGS") v.file_flags = Number32();
      else if (word == "FILEOS") v.file_os = Number32();
      else if (word == "FILETYPE") v.file_type = Number32();
      else if (word == "FILESUBTYPE") v.file_subtype = Number32();
      else Fail(t_[pos_ - 1].place, "unknown VERSIONINFO statement " + word);
    }
    Begin();
    while (!IsEndBlock()) {
      if (!IsWord("BLOCK")) Expected("BLOCK");
      Next();
      std::string block = String("the block's name");
      if (block == "StringFileInfo") {
        Begin();
        while (!IsEndBlock()) {
          if (!IsWord("BLOCK")) Expected("BLOCK");
          Next();
          VersionInfo::Table table;
          Place table_place = Peek().place;
          table.block = String("the string table's name");
          if (table.block.size() != 8 || !std::all_of(table.block.begin(), table.block.end(), [](unsigned char c) {
                return std::isxdigit(c);
              }))
            Fail(table_place, "string table name must be 8 hexadecimal digits (language and code page)");
          Begin();
          while (!IsEndBlock()) {
            if (!IsWord("VALUE")) Expected("VALUE");
            Next();
            std::string key = String("the value's name");
            Comma();
            std::string value;
            do {
              value += String("the value's text");
            } while (Accept(","));
            while (!value.empty() && value.back() == '\0') value.pop_back();
            table.strings.emplace_back(std::move(key), std::move(value));
          }
          EndBlock();
          v.tables.push_back(std::move(table));
        }
        EndBlock();
      } else if (block == "VarFileInfo") {
        Begin();
        while (!IsEndBlock()) {
          if (!IsWord("VALUE")) Expected("VALUE");
          Next();
          Place value_place = Peek().place;
          if (String("the value's name") != "Translation") Fail(value_place, "only the Translation value is supported");
          while (Accept(",")) {
            auto language = static_cast<std::uint16_t>(Expression());
            Comma();
            auto code_page = static_cast<std::uint16_t>(Expression());
            v.translations.emplace_back(language, code_page);
          }
        }
        EndBlock();
      } else {
        Fail(place, "unknown version block \"" + block + "\"");
      }
    }
    EndBlock();
    script_->version = std::move(v);
  }

  std::vector<Token> t_;
  size_t pos_ = 0;
  Script* script_;
  bool fixed_texts_;
  int language_ = kEnglish;
  std::vector<DialogInit> inits_;
};

}  // namespace

Script Compile(const std::filesystem::path& script_file, const Options& options) {
  Script script;
  std::vector<Token> tokens = ReadScript(script_file, options, &script.inputs);
  Parser parser(std::move(tokens), &script, options.fixed_texts);
  parser.Run();
  return script;
}

}  // namespace zx::rcc
