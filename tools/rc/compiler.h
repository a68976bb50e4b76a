// The resource compiler: reads a resource script (the .rc subset the programs need) and writes a C++
// source of the zx::rc tables (win32/resources.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "zx/rc/version_block.h"

namespace zx::rcc {

// One error at a place of a script; what() is "file:line: error: message".
struct Diagnostic {
  std::string file;
  int line = 0;
  std::string message;
  std::string Text() const;
};

class CompileError : public std::runtime_error {
 public:
  explicit CompileError(std::vector<Diagnostic> diagnostics);
  const std::vector<Diagnostic>& Diagnostics() const { return diagnostics_; }

 private:
  std::vector<Diagnostic> diagnostics_;
};

struct Name {
  int id = 0;          // 0 when named
  std::string name;    // upper case; empty when numbered
  bool operator==(const Name&) const = default;
  std::string Text() const { return name.empty() ? std::to_string(id) : name; }
};

struct Place {
  std::string file;
  int line = 0;
};

struct Control {
  int id = 0;
  std::string class_name;
  std::string text;
  int text_id = 0;
  std::uint32_t style = 0, ex_style = 0, help_id = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::uint32_t init_message = 0;
  std::vector<std::string> init_items;
};

struct Dialog {
  Name name;
  int language = 0;
  bool extended = false;
  std::uint32_t style = 0, ex_style = 0, help_id = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::string caption;
  Name menu;
  std::string class_name;
  int font_points = 0;
  std::string font_face;
  int font_weight = 0;
  bool font_italic = false;
  int font_charset = 1;
  std::vector<Control> controls;
  Place place;
};

struct MenuItem {
  std::uint32_t id = 0;
  std::string text;
  std::uint32_t flags = 0;
  std::vector<MenuItem> children;
};

struct Menu {
  Name name;
  int language = 0;
  std::vector<MenuItem> items;
  Place place;
};

struct StringEntry {
  std::uint32_t id = 0;
  std::string text;
  Place place;
};

struct Icon {
  Name name;
  int language = 0;
  std::filesystem::path file;
  std::vector<unsigned char> bytes;
  Place place;
};

// The fields of the block (zx::rc::VersionFields) and where the script gave them.
struct Bitmap {
  Name name;
  int language = 0;
  std::filesystem::path file;
  std::vector<unsigned char> bytes;
  Place place;
};

struct VersionInfo : zx::rc::VersionFields {
  Name name;
  Place place;
};

// Initial items of dialog controls, before they are attached to their dialog.
struct DialogInit {
  Name dialog;
  int language = 0;
  struct Item {
    int control = 0;
    std::uint32_t message = 0;  // 0: by the control's class
    std::string text;
    Place place;
  };
  std::vector<Item> items;
  Place place;
};

struct Script {
  std::vector<Dialog> dialogs;
  std::map<int, std::map<std::uint32_t, StringEntry>> strings;  // language -> id -> entry
  std::vector<Menu> menus;
  std::vector<Icon> icons;
  std::vector<Bitmap> bitmaps;
  std::optional<VersionInfo> version;
  std::vector<std::filesystem::path> inputs;  // every file read (script, includes, icons, bitmaps)
};

struct Options {
  std::vector<std::filesystem::path> include_dirs;
  std::map<std::string, std::string> defines;
  bool fixed_texts = false;  // the program's texts are English whatever the user's language
};

// Reads and checks a script: syntax, ids, the icon and bitmap files, and that every English (1033)
// string has a Traditional Chinese (1028) text (with fixed_texts: that there is no Traditional Chinese
// string). Throws CompileError.
Script Compile(const std::filesystem::path& script, const Options& options);

// The C++ source of the tables; `module_name` names the module (zx::rc::Find).
std::string EmitCpp(const Script& script, const std::string& module_name, const std::string& source_name);

// The version block in the layout GetFileVersionInfoA hands out; CompileError when it is too large.
std::vector<unsigned char> BuildVersionBlock(const VersionInfo& version);

}  // namespace zx::rcc
