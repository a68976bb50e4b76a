// The resource compiler on small scripts: what it reads, and the errors it gives with file and line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "compiler.h"

namespace {

using ::testing::HasSubstr;
using zx::rcc::CompileError;
using zx::rcc::Script;

class RcCompiler : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("zxrc_test_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return dir_ / name;
  }
  Script Compile(const std::string& text) { return zx::rcc::Compile(Write("t.rc", text), {}); }
  // The text of the first error, with the file name cut to its base name.
  std::string ErrorOf(const std::string& text) {
    try {
      Compile(text);
    } catch (const CompileError& e) {
      const auto& d = e.Diagnostics().front();
      return std::filesystem::path(d.file).filename().string() + ":" + std::to_string(d.line) + ": " + d.message;
    }
    return "no error";
  }

  std::filesystem::path dir_;
};

constexpr const char* kBothLanguages =
    "LANGUAGE 9, 1\nSTRINGTABLE BEGIN 1 \"One\" END\nLANGUAGE 4, 1\nSTRINGTABLE BEGIN 1 \"壹\" END\n";

TEST_F(RcCompiler, ReadsDialogsWithDefaultsStylesAndComboItems) {
  Write("ids.h", "#define IDD_X 150\n#define IDC_LIST (1000 + 1)\n");
  Script s = Compile(std::string("#include \"ids.h\"\n") + kBothLanguages +
                     "LANGUAGE 9, 1\n"
                     "IDD_X DIALOG 1, 2, 100, 50\n"
                     "CAPTION \"Title\"\n"
                     "FONT 8, \"MS Sans Serif\"\n"
                     "BEGIN\n"
                     "  AUTOCHECKBOX \"&Check\", 10, 1, 2, 3, 4, WS_GROUP\n"
                     "  RTEXT \"Right\", -1, 1, 2, 3, 4\n"
                     "  COMBOBOX IDC_LIST, 5, 6, 7, 8, CBS_DROPDOWN | CBS_SORT\n"
                     "  CONTROL \"\", 11, BUTTON, BS_OWNERDRAW | NOT WS_VISIBLE, 1, 1, 1, 1\n"
                     "END\n"
                     "IDD_X DLGINIT BEGIN IDC_LIST, \"b\", IDC_LIST, \"a\", 0 END\n");
  ASSERT_EQ(s.dialogs.size(), 1u);
  const auto& d = s.dialogs[0];
  EXPECT_EQ(d.name.id, 150);
  EXPECT_FALSE(d.extended);
  // No STYLE: popup, border, system menu; the caption and the font add their bits.
  EXPECT_EQ(d.style, 0x80000000u | 0x00800000u | 0x00080000u | 0x00C00000u | 0x40u);
  EXPECT_EQ(d.font_points, 8);
  EXPECT_EQ(d.font_face, "MS Sans Serif");
  ASSERT_EQ(d.controls.size(), 4u);
  EXPECT_EQ(d.controls[0].class_name, "Button");
  EXPECT_EQ(d.controls[0].style, 0x50000000u | 0x3u | 0x00010000u | 0x00020000u);
  EXPECT_EQ(d.controls[1].style, 0x50000000u | 0x2u | 0x00020000u);
  EXPECT_EQ(d.controls[2].id, 1001);
  EXPECT_EQ(d.controls[2].style, 0x50000000u | 0x102u | 0x00010000u);
  EXPECT_THAT(d.controls[2].init_items, ::testing::ElementsAre("b", "a"));  // order kept, sorting is the box's
  EXPECT_EQ(d.controls[2].init_message, 0x0143u);
  EXPECT_EQ(d.controls[3].class_name, "Button");
  EXPECT_EQ(d.controls[3].style, 0x40000000u | 0xBu);
}

TEST_F(RcCompiler, ReadsMenusAndPreprocessorConditions) {
  Script s = Compile(std::string(kBothLanguages) +
                     "#define FEATURE 2\n"
                     "#if defined(FEATURE) && FEATURE > 1\n"
                     "5 MENU BEGIN POPUP \"&File\" BEGIN MENUITEM \"&Open\", 100, CHECKED GRAYED\n"
                     "  MENUITEM SEPARATOR\n POPUP \"More\" BEGIN MENUITEM \"X\", 101 END END END\n"
                     "#else\n"
                     "#error not taken\n"
                     "#endif\n");
  ASSERT_EQ(s.menus.size(), 1u);
  const auto& file = s.menus[0].items.at(0);
  EXPECT_EQ(file.text, "&File");
  EXPECT_EQ(file.flags, 0x10u);
  ASSERT_EQ(file.children.size(), 3u);
  EXPECT_EQ(file.children[0].id, 100u);
  EXPECT_EQ(file.children[0].flags, 0x8u | 0x1u);
  EXPECT_EQ(file.children[1].flags, 0x800u);
  EXPECT_EQ(file.children[2].children.at(0).id, 101u);
  EXPECT_EQ(s.menus[0].language, 1028);  // the LANGUAGE in force
}

TEST_F(RcCompiler, StringTextsKeepEscapesAndUtf8) {
  Script s = Compile(
      "STRINGTABLE BEGIN 7 \"a\\tb\\n\"\"q\"\" \\x41\\101\" 8, \"單\" END\n"
      "LANGUAGE 1028\nSTRINGTABLE BEGIN 7 \"x\" 8 \"y\" END\n");
  EXPECT_EQ(s.strings.at(1033).at(7).text, "a\tb\n\"q\" AA");
  EXPECT_EQ(s.strings.at(1033).at(8).text, "單");
}

TEST_F(RcCompiler, VersionBlockHasTheFileLayout) {
  Script s = Compile(
      "1 VERSIONINFO FILEVERSION 1,2,3,4 PRODUCTVERSION 5,6 FILEOS 4 FILETYPE 1\n"
      "BEGIN BLOCK \"StringFileInfo\" BEGIN BLOCK \"040904B0\" BEGIN VALUE \"FileVersion\", \"1.2\\0\" END END\n"
      "BLOCK \"VarFileInfo\" BEGIN VALUE \"Translation\", 0x409, 1200 END END\n");
  ASSERT_TRUE(s.version);
  EXPECT_EQ(s.version->file_version[0], 0x00010002u);
  EXPECT_EQ(s.version->file_version[1], 0x00030004u);
  EXPECT_EQ(s.version->product_version[0], 0x00050006u);
  EXPECT_EQ(s.version->tables.at(0).strings.at(0).second, "1.2");
  std::vector<unsigned char> b = zx::rcc::BuildVersionBlock(*s.version);
  auto u16 = [&](size_t at) { return b.at(at) | (b.at(at + 1) << 8); };
  auto u32 = [&](size_t at) { return static_cast<std::uint32_t>(u16(at) | (u16(at + 2) << 16)); };
  EXPECT_EQ(u16(0), static_cast<int>(b.size()));  // wLength
  EXPECT_EQ(u16(2), 52);                          // VS_FIXEDFILEINFO
  EXPECT_EQ(u16(4), 0);
  EXPECT_EQ(u16(6), 'V');                         // "VS_VERSION_INFO" in UTF-16
  // Header 6 + key 32 bytes = 38, aligned to 40: the fixed info.
  EXPECT_EQ(u32(40), 0xFEEF04BDu);
  EXPECT_EQ(u32(48), 0x00010002u);
  EXPECT_EQ(u32(52), 0x00030004u);
  // The fixed info ends at 92, where StringFileInfo starts: a text node, inside the block.
  EXPECT_EQ(u16(96), 1);
  EXPECT_EQ(u16(98), 'S');
  EXPECT_LE(92 + u16(92), static_cast<int>(b.size()));
  const std::string utf16_value("1\0.\0" "2\0\0\0", 8);
  EXPECT_NE(std::string(b.begin(), b.end()).find(utf16_value), std::string::npos);
}

TEST_F(RcCompiler, MissingTraditionalChineseStringsFailWithTheirLines) {
  try {
    Compile("STRINGTABLE\nBEGIN\n  1 \"One\"\n  2 \"Two\"\n  3 \"Three\"\nEND\n"
            "LANGUAGE LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL\nSTRINGTABLE BEGIN 2 \"貳\" END\n");
    FAIL() << "compiled";
  } catch (const CompileError& e) {
    ASSERT_EQ(e.Diagnostics().size(), 2u);
    EXPECT_EQ(e.Diagnostics()[0].line, 3);
    EXPECT_THAT(e.Diagnostics()[0].message, HasSubstr("string 1 has no Traditional Chinese"));
    EXPECT_EQ(e.Diagnostics()[1].line, 5);
    EXPECT_THAT(e.what(), HasSubstr("t.rc:5: error: string 3"));
  }
}

TEST_F(RcCompiler, AScriptOfFixedTextsNeedsNoTranslationAndMayHaveNone) {
  zx::rcc::Options fixed;
  fixed.fixed_texts = true;
  Script s = zx::rcc::Compile(Write("t.rc", "STRINGTABLE BEGIN 1 \"One\" END\n"), fixed);
  EXPECT_EQ(s.strings.count(1028), 0u);
  try {
    zx::rcc::Compile(Write("t.rc", "STRINGTABLE BEGIN 1 \"One\" END\n"
                                   "LANGUAGE LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL\nSTRINGTABLE BEGIN 1 \"壹\" END\n"),
                     fixed);
    FAIL() << "compiled";
  } catch (const CompileError& e) {
    ASSERT_EQ(e.Diagnostics().size(), 1u);
    EXPECT_EQ(e.Diagnostics()[0].line, 3);
    EXPECT_THAT(e.Diagnostics()[0].message, HasSubstr("string 1 is translated, but the texts are fixed"));
  }
}

TEST_F(RcCompiler, ErrorsNameFileAndLine) {
  Write("bad.h", "#define A 1\n#define B (\n");
  const std::pair<const char*, const char*> kCases[] = {
      {"1 DIALOG 0, 0, 10, 10\nBEGIN\n  PUSHBUTTON \"x\" 1, 0, 0, 1, 1\nEND\n", "t.rc:3: expected ','"},
      {"1 DIALOG 0, 0, 10, 10\nBEGIN\n  PUSHBUTTON \"x\", IDC_NOPE, 0, 0, 1, 1\nEND\n",
       "t.rc:3: undefined symbol 'IDC_NOPE'"},
      {"\n\nSTRINGTABLE BEGIN 1 \"open\nEND\n", "t.rc:3: string not closed"},
      {"STRINGTABLE BEGIN 1 \"a\" 1 \"b\" END\n", "t.rc:1: string 1 is defined twice"},
      {"1 CURSOR \"x.cur\"\n", "t.rc:1: resource type CURSOR is not supported"},
      {"1 ICON \"missing.ico\"\n", "t.rc:1: cannot open icon file"},
      {"#include \"nothere.h\"\n", "t.rc:1: cannot find include file 'nothere.h'"},
      {"#include \"bad.h\"\n1 DIALOG 0,0,1,1 BEGIN LTEXT \"\", B, 0,0,1,1 END\n", "t.rc:2: expected a number"},
      {"#ifdef X\n", "t.rc:1: #if without #endif"},
      {"1 DIALOG 0, 0, 10, 10 BEGIN LTEXT \"\", 1, 0, 99999, 1, 1 END\n", "t.rc:1: y out of range"},
      {"1 DIALOG 0,0,1,1 BEGIN END\n1 DLGINIT BEGIN 5, \"x\", 0 END\n", "t.rc:2: dialog 1 has no control 5"},
      {"STRINGTABLE BEGIN 1 \"\\xff\" END\n", "t.rc:1: text is not valid UTF-8"},
      {"1 MENU BEGIN MENUITEM \"a\" END\n", "t.rc:1: expected ','"},
  };
  for (const auto& [script, error] : kCases) EXPECT_THAT(ErrorOf(script), HasSubstr(error)) << script;
}

TEST_F(RcCompiler, ExpressionsOutOfRangeAndUnreadableFilesFailWithTheirLines) {
  const std::pair<const char*, const char*> kCases[] = {
      {"STRINGTABLE BEGIN\n -0x80000000*0x80000000*2/-1 \"x\" END\n", "t.rc:2: expression out of range"},
      {"\n#if -0x80000000*0x80000000*2/-1\n#endif\n", "t.rc:2: expression out of range"},
      {"#if 0x80000000*0x80000000*2 > 0\n#endif\n", "t.rc:1: expression out of range"},
      {"#if -(-0x80000000*0x80000000*2) \n#endif\n", "t.rc:1: expression out of range"},
      {"#if -0x80000000*0x80000000*2 - 1\n#endif\n", "t.rc:1: expression out of range"},
      {"1 DIALOG 0, 0, 10, 10\nBEGIN\n LTEXT \"\", 0x7FFFFFFF*0x7FFFFFFF*4, 0, 0, 1, 1\nEND\n",
       "t.rc:3: expression out of range"},
      {"1 DIALOG 0, 0, 10, -0x80000000*0x80000000*2 - 1 BEGIN END\n", "t.rc:1: expression out of range"},
      {"1 ICON \"/dev/zero\"\n", "t.rc:1: icon file '/dev/zero' is not a regular file"},
      {"#include \"/dev/zero\"\n", "t.rc:1: cannot find include file '/dev/zero'"},
      {"1 ICON \".\"\n", "is not a regular file"},
  };
  for (const auto& [script, error] : kCases) EXPECT_THAT(ErrorOf(script), HasSubstr(error)) << script;
  // The largest values still compute, as C does.
  EXPECT_EQ(ErrorOf("#if -0x80000000*0x80000000*2 / 1 < 0 && 7 % -1 == 0\n#else\n#error no\n#endif\n"
                    "STRINGTABLE BEGIN 1 \"a\" END\nLANGUAGE 4, 1\nSTRINGTABLE BEGIN 1 \"b\" END\n"),
            "no error");
}

// Scripts and headers of several subsystems, included by one top script: a name or a resource that two
// of them define is an error that names both places; the same definition reached twice is not.
TEST_F(RcCompiler, SecondDefinitionsNameBothPlaces) {
  // The smallest icon file: one 1 x 1 image, 32 bits, with its AND mask.
  std::string ico("\0\0\1\0\1\0\1\1\0\0\1\0\x20\0\x30\0\0\0\x16\0\0\0", 22);
  ico += std::string("\x28\0\0\0\1\0\0\0\2\0\0\0\1\0\x20\0", 16) + std::string(24, '\0');
  ico += std::string("\x10\x20\x30\xff", 4) + std::string(4, '\0');
  Write("one.ico", ico);
  struct Case {
    const char* first;     // first.rc and second.rc, included in this order
    const char* second;
    const char* error;     // nullptr: compiles; else where the second definition is and what it says
    const char* first_at;  // where the message says the first one is
  } cases[] = {
      {"#define IDS_A 100\n", "// ids\n#define IDS_A 101\n",
       "second.rc:2: IDS_A is defined again with another value", "first.rc:1)"},
      {"#define IDS_A 100\n", "#define IDS_A (100)\n", "second.rc:1: IDS_A is defined again", "first.rc:1)"},
      {"#define IDS_A 100\n", "#define  IDS_A  100 // again\n", nullptr, nullptr},
      {"#define IDS_A 100\n", "#include \"first.rc\"\n", nullptr, nullptr},
      {"#define IDS_A 100\n", "#undef IDS_A\n#define IDS_A 101\n", nullptr, nullptr},
      {"STRINGTABLE BEGIN 7 \"a\" END\n", "\nSTRINGTABLE BEGIN 7 \"b\" END\n",
       "second.rc:2: string 7 is defined twice for language 1033", "first.rc:1)"},
      {"1 DIALOG 0, 0, 1, 1 BEGIN END\n", "1 DIALOG 0, 0, 1, 1 BEGIN END\n",
       "second.rc:1: dialog 1 is defined twice for language 1033", "first.rc:1)"},
      {"\n5 MENU BEGIN MENUITEM \"x\", 1 END\n", "5 MENU BEGIN MENUITEM \"y\", 2 END\n",
       "second.rc:1: menu 5 is defined twice for language 1033", "first.rc:2)"},
      {"9 ICON \"one.ico\"\n", "9 ICON \"one.ico\"\n", "second.rc:1: icon 9 is defined twice", "first.rc:1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    Write("first.rc", c.first);
    Write("second.rc", c.second);
    std::string error = ErrorOf("#include \"first.rc\"\n#include \"second.rc\"\n");
    if (!c.error) {
      EXPECT_EQ(error, "no error");
      continue;
    }
    EXPECT_THAT(error, HasSubstr(c.error));
    EXPECT_THAT(error, HasSubstr("(first defined at " + (dir_ / c.first_at).string()));
  }
}

TEST_F(RcCompiler, IconFilesAreCheckedWhenCompiled) {
  Write("broken.ico", std::string("\0\0\1\0\1\0", 6) + std::string(16, '\x7f'));
  EXPECT_THAT(ErrorOf("1 ICON \"broken.ico\"\n"), HasSubstr("t.rc:1: icon file"));
}

// A 2 x 1 24-bit bottom-up .bmp (blue, red), or its first `cut` bytes.
std::string SmallBmp(std::size_t cut = 0) {
  std::string b(54 + 8, '\0');
  auto put = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put(2, static_cast<std::uint32_t>(b.size()));
  put(10, 54);
  put(14, 40);
  put(18, 2);
  put(22, 1);
  b[26] = 1, b[28] = 24;
  b[54] = '\xFF', b[59] = '\xFF';
  return cut ? b.substr(0, cut) : b;
}

TEST_F(RcCompiler, BitmapFilesAreCheckedAndKept) {
  Write("ok.bmp", SmallBmp());
  Write("cut.bmp", SmallBmp(58));
  Write("header.bmp", SmallBmp(20));
  Script s = Compile("LANGUAGE 9, 1\n188 BITMAP \"ok.bmp\"\n189 BITMAP DISCARDABLE \"ok.bmp\"\n");
  ASSERT_EQ(s.bitmaps.size(), 2u);
  EXPECT_EQ(s.bitmaps[1].name.id, 189);
  EXPECT_EQ(s.bitmaps[0].language, 1033);
  EXPECT_EQ(std::string(s.bitmaps[0].bytes.begin(), s.bitmaps[0].bytes.end()), SmallBmp());
  EXPECT_NE(std::find(s.inputs.begin(), s.inputs.end(), s.bitmaps[0].file), s.inputs.end());
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"\n\n1 BITMAP \"cut.bmp\"\n", "t.rc:3: bitmap file"},
      {"1 BITMAP \"header.bmp\"\n", "t.rc:1: bitmap file"},
      {"1 BITMAP \"none.bmp\"\n", "t.rc:1: cannot open bitmap file"},
      {"1 BITMAP \"ok.bmp\"\n1 BITMAP \"ok.bmp\"\n", "t.rc:2: bitmap 1 is defined twice"},
  };
  for (const Case& c : cases) EXPECT_THAT(ErrorOf(c.script), HasSubstr(c.error)) << c.script;
}

TEST_F(RcCompiler, ToolReportsErrorsAndWritesNoOutput) {
  auto script = Write("t.rc", "STRINGTABLE BEGIN 1 \"a\" END\n");
  auto out = dir_ / "out.cpp";
  Write("out.cpp", "stale");
  std::string command = std::string(ZXRC_PATH) + " -o " + out.string() + " " + script.string() + " 2>" +
                        (dir_ / "err.txt").string();
  EXPECT_NE(std::system(command.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(out));
  std::ifstream err(dir_ / "err.txt");
  std::string line;
  std::getline(err, line);
  EXPECT_THAT(line, HasSubstr("t.rc:1: error: string 1 has no Traditional Chinese"));
}

}  // namespace
