// Compiled resources of a program: dialog templates (with their controls and the initial items of
// their combo and list boxes), string tables per language, menus, icons, bitmaps and the version block.
//
// The resource compiler (tools/rc) turns a resource script into one C++ source of constant tables of
// the records below; that source registers its Module when the program starts, and the lookups here
// (and LoadStringA, LoadIconA) answer from the registered module. The records are plain aggregates
// that point into static arrays; nothing is allocated and nothing is freed.
//
// Languages: a resource exists per language id (1033 English, 1028 Traditional Chinese). Lookups ask
// for the machine's user language (setting user_lcid: 1028 Traditional Chinese, anything else English)
// and fall back to English, then to any language, one resource (one string) at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "win32/errors.h"
#include "win32/types.h"

// ----- Windows names -----

#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)

#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define LANG_CHINESE 0x04
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_ENGLISH_US 0x01
#define SUBLANG_CHINESE_TRADITIONAL 0x01
#define MAKELANGID(p, s) (static_cast<WORD>((static_cast<WORD>(s) << 10) | static_cast<WORD>(p)))
#define PRIMARYLANGID(lgid) (static_cast<WORD>(lgid) & 0x3ff)
#define SUBLANGID(lgid) (static_cast<WORD>(lgid) >> 10)

// The messages a dialog's initialisation data sends to its controls (Win32 values).
#define ZX_CB_ADDSTRING 0x0143u
#define ZX_LB_ADDSTRING 0x0180u
#define ZX_CBEM_INSERTITEMA 0x0401u

// The string `uID` of the module's table in the user's language (English when that language lacks
// it), copied into lpBuffer with its NUL, cut to cchBufferMax - 1 bytes (never inside a UTF-8
// sequence). Returns the bytes copied without the NUL; 0 when the string does not exist (the buffer
// then holds ""). cchBufferMax 0 stores into lpBuffer a pointer to the read-only text and returns its
// length. hInstance NULL or the process module: the program's own resources.
int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);

// An icon resource of the module as an icon object (the image nearest to the system icon size,
// 32 x 32). Implemented with the drawing layer's icon objects; NULL with ERROR_RESOURCE_NAME_NOT_FOUND.
// The handle is shared: every call for one resource (in one language) returns the same handle, which
// DestroyIcon does not destroy; zx::gdi::IconResourceId tells the resource number it came from.
HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x00000000u
#define LR_MONOCHROME 0x00000001u
#define LR_LOADFROMFILE 0x00000010u
#define LR_LOADTRANSPARENT 0x00000020u
#define LR_DEFAULTSIZE 0x00000040u
#define LR_LOADMAP3DCOLORS 0x00001000u
#define LR_CREATEDIBSECTION 0x00002000u
#define LR_SHARED 0x00008000u

// An image as a handle: IMAGE_BITMAP gives an HBITMAP, IMAGE_ICON an HICON.
// With LR_LOADFROMFILE, name is a file path (Windows form, read through the machine's drive mapping; a
// doubled separator reads as one): a BMP file (1, 4, 8, 16, 24 or 32 bits per pixel, bottom-up or
// top-down, 12-, 40-, 52-, 56-, 108- or 124-byte headers, BI_RGB, BI_BITFIELDS, BI_RLE8 and BI_RLE4)
// for IMAGE_BITMAP, a .ico file for IMAGE_ICON (the image nearest cx x cy, or the system icon size
// with cx and cy 0, or the first image's size with LR_DEFAULTSIZE off and cx, cy 0 for a bitmap: its
// natural size). A bitmap of another cx x cy than its own is scaled. Files are checked against their
// own sizes: a missing, truncated or inconsistent file gives NULL (ERROR_FILE_NOT_FOUND or
// ERROR_INVALID_DATA), never a partial image. The handle remembers the file's name
// (zx::gdi::LoadedFileName). Without LR_LOADFROMFILE, name is a resource of the module: IMAGE_ICON
// the module's icons (LR_SHARED gives LoadIconA's shared handle), IMAGE_BITMAP its bitmaps (scaled to
// cx x cy when given; LR_SHARED gives one handle per resource, made again once it was deleted); an
// unknown one fails with ERROR_RESOURCE_NAME_NOT_FOUND. Bitmaps are 32 bits per pixel whatever
// LR_CREATEDIBSECTION says (always a DIB section); LR_LOADMAP3DCOLORS and LR_LOADTRANSPARENT are
// accepted and change nothing.
HANDLE WINAPI LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad);
#define LoadImage LoadImageA

// A bitmap resource of the module as a new bitmap (a DIB section in its own size), which the caller
// deletes with DeleteObject. NULL with ERROR_RESOURCE_NAME_NOT_FOUND for an unknown one.
HBITMAP WINAPI LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName);
#define LoadBitmap LoadBitmapA

namespace zx::rc {

inline constexpr LANGID kEnglish = 1033;
inline constexpr LANGID kTraditionalChinese = 1028;

// Names a resource: by number (the usual case, from the #defines of resource.h) or, when the script
// used an identifier that no #define gives, by that name (upper-cased, as the Windows loader compares).
struct ResourceName {
  int id = 0;                  // 0 when named
  const char* name = nullptr;  // nullptr when numbered
};

// ----- dialog templates -----

struct DialogControl {
  int id;                  // control id; IDC_STATIC is -1
  const char* class_name;  // "Button", "Static", "Edit", "ComboBox", "ListBox", "ScrollBar" or a class
                           // name the script gave ("SysListView32", ...)
  const char* text;        // UTF-8 window text; "" when none or when text_id is used
  int text_id;             // an ordinal as text (ICON statements, CONTROL 128, ...): the icon id; else 0
  DWORD style;             // complete: WS_CHILD, WS_VISIBLE and the statement's defaults included
  DWORD ex_style;
  DWORD help_id;
  short x, y, cx, cy;      // dialog units
  // Initial items (DLGINIT data of the script) sent in order with init_message after creation.
  UINT init_message;       // ZX_CB_ADDSTRING, ZX_LB_ADDSTRING, ZX_CBEM_INSERTITEMA; 0 when none
  const char* const* init_items;
  std::size_t init_count;

  std::span<const char* const> InitItems() const { return {init_items, init_count}; }
};

struct DialogTemplate {
  ResourceName name;
  LANGID language;
  bool extended;           // DIALOGEX
  DWORD style;             // DS_SETFONT when a FONT was given, WS_CAPTION when a CAPTION was
  DWORD ex_style;
  DWORD help_id;
  short x, y, cx, cy;      // dialog units
  const char* caption;     // "" when none
  ResourceName menu;       // id 0 and name nullptr when none
  const char* class_name;  // "" when none (the dialog class)
  int font_points;         // 0 when no FONT statement
  const char* font_face;   // "" when none
  int font_weight;         // DIALOGEX only; 0 otherwise (FW_DONTCARE)
  bool font_italic;
  BYTE font_charset;
  const DialogControl* controls;  // in template order (the z-order and tab order)
  std::size_t control_count;

  std::span<const DialogControl> Controls() const { return {controls, control_count}; }
  const DialogControl* Control(int id) const;  // first control with that id, or nullptr
};

// ----- string tables -----

struct StringEntry {
  UINT id;
  const char* text;  // UTF-8
  std::size_t length;
};

struct StringTable {
  LANGID language;
  const StringEntry* entries;  // sorted by id, ids unique
  std::size_t count;

  std::span<const StringEntry> Entries() const { return {entries, count}; }
};

// ----- menus -----

// Flags of a menu item, with the Windows MF_ values.
inline constexpr UINT kMenuGrayed = 0x0001;      // MF_GRAYED
inline constexpr UINT kMenuDisabled = 0x0002;    // MF_DISABLED (INACTIVE)
inline constexpr UINT kMenuChecked = 0x0008;     // MF_CHECKED
inline constexpr UINT kMenuPopup = 0x0010;       // MF_POPUP
inline constexpr UINT kMenuBarBreak = 0x0020;    // MF_MENUBARBREAK
inline constexpr UINT kMenuBreak = 0x0040;       // MF_MENUBREAK
inline constexpr UINT kMenuSeparator = 0x0800;   // MF_SEPARATOR
inline constexpr UINT kMenuHelp = 0x4000;        // MF_HELP

struct MenuItem {
  UINT id;                    // command id; 0 for popups and separators
  const char* text;           // UTF-8 with '&' mnemonics and "\t" accelerators as written; "" for separators
  UINT flags;                 // kMenu... bits
  const MenuItem* children;   // the items of a popup
  std::size_t child_count;

  std::span<const MenuItem> Children() const { return {children, child_count}; }
};

struct MenuTemplate {
  ResourceName name;
  LANGID language;
  const MenuItem* items;      // the top level (a menu bar's entries, or the popups of a context menu)
  std::size_t count;

  std::span<const MenuItem> Items() const { return {items, count}; }
};

// ----- icons -----

// An icon file as the script named it, kept byte for byte (the .ico format: header, directory,
// images). The compiler has checked it with zx::gdi::ReadIco; the drawing layer decodes it.
struct IconResource {
  ResourceName name;
  LANGID language;
  const unsigned char* data;
  std::size_t size;

  std::span<const unsigned char> Bytes() const { return {data, size}; }
};

// ----- bitmaps -----

// A .bmp file as the script named it, kept byte for byte; the compiler has checked it with
// zx::gdi::ReadBmp.
struct BitmapResource {
  ResourceName name;
  LANGID language;
  const unsigned char* data;
  std::size_t size;

  std::span<const unsigned char> Bytes() const { return {data, size}; }
};

// ----- version block -----

struct VersionString {
  const char* key;    // "CompanyName", "FileVersion", ...
  const char* value;  // UTF-8
};

struct VersionStringTable {
  const char* block;  // the block name, e.g. "040904B0" (language and code page in hexadecimal)
  const VersionString* strings;
  std::size_t count;

  std::span<const VersionString> Strings() const { return {strings, count}; }
};

struct VersionTranslation {
  WORD language;
  WORD code_page;
};

struct VersionInfo {
  ResourceName name;  // 1 (VS_VERSION_INFO) as a rule
  DWORD file_version_ms, file_version_ls;
  DWORD product_version_ms, product_version_ls;
  DWORD file_flags_mask, file_flags, file_os, file_type, file_subtype;
  const VersionStringTable* tables;
  std::size_t table_count;
  const VersionTranslation* translations;  // VarFileInfo "Translation"
  std::size_t translation_count;
  // The whole block in the layout GetFileVersionInfoA hands out: VS_VERSIONINFO with UTF-16 keys and
  // values, VS_FIXEDFILEINFO (signature 0xFEEF04BD), StringFileInfo and VarFileInfo, 32-bit aligned.
  const unsigned char* block;
  std::size_t block_size;

  std::span<const VersionStringTable> Tables() const { return {tables, table_count}; }
  std::span<const VersionTranslation> Translations() const { return {translations, translation_count}; }
  std::span<const unsigned char> Block() const { return {block, block_size}; }
};

// ----- a program's resources -----

struct Module {
  const char* name;  // the script's base name, e.g. "regionpick"
  const DialogTemplate* dialogs;
  std::size_t dialog_count;
  const StringTable* string_tables;
  std::size_t string_table_count;
  const MenuTemplate* menus;
  std::size_t menu_count;
  const IconResource* icons;
  std::size_t icon_count;
  const VersionInfo* version;  // nullptr when the script has none
  const BitmapResource* bitmaps = nullptr;
  std::size_t bitmap_count = 0;

  std::span<const DialogTemplate> Dialogs() const { return {dialogs, dialog_count}; }
  std::span<const StringTable> StringTables() const { return {string_tables, string_table_count}; }
  std::span<const MenuTemplate> Menus() const { return {menus, menu_count}; }
  std::span<const IconResource> Icons() const { return {icons, icon_count}; }
  std::span<const BitmapResource> Bitmaps() const { return {bitmaps, bitmap_count}; }
};

// Registration: the compiled source of every script calls Register from a static initialiser. The
// first module registered is the process's own (the program's script); tests that link several
// choose one with Use.
void Register(const Module& module);
const Module* Find(std::string_view name);  // by Module::name, or nullptr
void Use(const Module* module);             // nullptr: back to the first registered
const Module* Current();                    // the module lookups answer from, or nullptr

// The module an HINSTANCE names: NULL and the process module are the current one; the handles
// HandleOf gives name the others.
const Module* FromInstance(HINSTANCE instance);
HINSTANCE HandleOf(const Module& module);

// The language resources are looked up in: 1028 when the machine's user_lcid is 1028, else 1033.
LANGID UserLanguage();

// Turns a Windows resource name (MAKEINTRESOURCE value or text) into a ResourceName. A text "#123"
// names resource 123, as on Windows.
ResourceName NameFrom(LPCSTR name);
bool Matches(const ResourceName& name, const ResourceName& wanted);  // names compared case-insensitively

// Lookups with the language rule above (wanted language, else English, else any). nullptr when none.
const DialogTemplate* FindDialog(const Module& module, ResourceName name, LANGID language);
const MenuTemplate* FindMenu(const Module& module, ResourceName name, LANGID language);
const IconResource* FindIcon(const Module& module, ResourceName name, LANGID language);
const BitmapResource* FindBitmap(const Module& module, ResourceName name, LANGID language);
// The string `id` in `language`, else in English; nullptr when neither table has it.
const StringEntry* FindString(const Module& module, UINT id, LANGID language);

// The same against the current module in the user's language.
const DialogTemplate* FindDialog(ResourceName name);
const MenuTemplate* FindMenu(ResourceName name);
const IconResource* FindIcon(ResourceName name);
const BitmapResource* FindBitmap(ResourceName name);
const StringEntry* FindString(UINT id);
const VersionInfo* Version();

}  // namespace zx::rc
