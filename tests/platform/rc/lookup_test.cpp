// Compiled resources at run time: the sample script's tables, the language choice of LoadStringA and
// its fallback to English per string.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "data/sample_ids.h"
#include "win32/errors.h"
#include "win32/machine.h"
#include "win32/resources.h"
#include "zx/gdi/surface.h"

namespace {

using ::testing::ElementsAre;

// A machine of its own, with the user locale a test asks for.
class Machine {
 public:
  explicit Machine(const std::string& settings) {
    root_ = std::filesystem::temp_directory_path() /
            ("zx_rc_machine_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
    std::filesystem::create_directories(root_);
    std::ofstream(root_ / "machine.ini") << settings;
    zx::machine::UseRoot(root_);
  }
  ~Machine() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

 private:
  static inline int counter_ = 0;
  std::filesystem::path root_;
};

const zx::rc::Module& Sample() {
  const zx::rc::Module* m = zx::rc::Find("sample");
  if (!m) throw std::runtime_error("the sample module is not registered");
  return *m;
}

std::string Load(UINT id, int size = 256) {
  std::vector<char> buffer(static_cast<size_t>(size) + 1, '#');
  int n = LoadStringA(nullptr, id, buffer.data(), size);
  std::string text(buffer.data());
  EXPECT_EQ(static_cast<size_t>(n), text.size());
  return text;
}

TEST(RcModule, TheProgramsScriptIsTheCurrentModule) {
  EXPECT_EQ(zx::rc::Current(), &Sample());
  EXPECT_EQ(zx::rc::FromInstance(nullptr), &Sample());
  EXPECT_EQ(zx::rc::FromInstance(reinterpret_cast<HINSTANCE>(0x00400000)), &Sample());
  EXPECT_EQ(zx::rc::FromInstance(zx::rc::HandleOf(Sample())), &Sample());
  EXPECT_EQ(zx::rc::FromInstance(reinterpret_cast<HINSTANCE>(0x1234)), nullptr);
}

TEST(RcModule, DialogTemplateWithControlsAndComboItems) {
  Machine machine("user_lcid = 1033\n");
  const zx::rc::DialogTemplate* d = zx::rc::FindDialog(zx::rc::NameFrom(MAKEINTRESOURCEA(IDD_COUNTRY)));
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->extended);
  EXPECT_EQ(d->cx, 231);
  EXPECT_EQ(d->cy, 105);
  EXPECT_STREQ(d->caption, "Country Channel Select");
  EXPECT_STREQ(d->font_face, "新細明體");
  EXPECT_EQ(d->font_points, 9);
  EXPECT_EQ(d->font_charset, 136);
  EXPECT_EQ(d->style, 0x80000000u | 0x00C00000u | 0x80u | 0x40u);  // popup, caption, modal frame, font
  ASSERT_EQ(d->Controls().size(), 8u);
  const zx::rc::DialogControl* combo = d->Control(IDC_COUNTRY);
  ASSERT_NE(combo, nullptr);
  EXPECT_STREQ(combo->class_name, "ComboBox");
  EXPECT_EQ(combo->style & 0xF, 3u);  // CBS_DROPDOWNLIST
  EXPECT_EQ(combo->init_message, ZX_CB_ADDSTRING);
  std::vector<std::string> items(combo->InitItems().begin(), combo->InitItems().end());
  EXPECT_THAT(items, ElementsAre("Argentina - (1-11)", "Australia -  (1-13)", "Denmark -(1-13)", "Taiwan - (1-11)"));
  const zx::rc::DialogControl* ok = d->Control(1)  /* IDOK */;
  ASSERT_NE(ok, nullptr);
  EXPECT_STREQ(ok->text, "確定");
  EXPECT_EQ(ok->style & 0x10000000u, 0u);  // NOT WS_VISIBLE
  EXPECT_EQ(d->Controls()[6].text_id, IDI_APP);
  EXPECT_STREQ(d->Controls()[7].class_name, "SysListView32");
  EXPECT_EQ(zx::rc::FindDialog(zx::rc::NameFrom("#102")), d);
  EXPECT_EQ(zx::rc::FindDialog(zx::rc::NameFrom(MAKEINTRESOURCEA(999))), nullptr);
}

TEST(RcModule, MenuVersionAndIcon) {
  const zx::rc::MenuTemplate* menu = zx::rc::FindMenu(zx::rc::NameFrom(MAKEINTRESOURCEA(IDR_TRAY)));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->Items().size(), 1u);
  const auto& popup = menu->Items()[0];
  EXPECT_EQ(popup.flags, zx::rc::kMenuPopup);
  ASSERT_EQ(popup.Children().size(), 3u);
  EXPECT_EQ(popup.Children()[0].id, static_cast<UINT>(ID_LAUNCH));
  EXPECT_STREQ(popup.Children()[0].text, "  Lanuch Config Utilities ");
  EXPECT_EQ(popup.Children()[1].flags, zx::rc::kMenuSeparator);
  EXPECT_EQ(popup.Children()[2].flags, zx::rc::kMenuGrayed);
  EXPECT_STREQ(popup.Children()[2].text, "E&xit\tAlt+X");

  const zx::rc::VersionInfo* v = zx::rc::Version();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->file_version_ms, 0x00010002u);
  EXPECT_EQ(v->file_version_ls, 0x00030004u);
  EXPECT_EQ(v->file_os, 4u);
  ASSERT_EQ(v->Tables().size(), 1u);
  EXPECT_STREQ(v->Tables()[0].block, "040904B0");
  EXPECT_STREQ(v->Tables()[0].Strings()[0].value, "Marvono");
  ASSERT_EQ(v->Translations().size(), 1u);
  EXPECT_EQ(v->Translations()[0].code_page, 1200);
  ASSERT_GT(v->Block().size(), 92u);
  EXPECT_EQ(v->Block()[0] | (v->Block()[1] << 8), static_cast<int>(v->Block().size()));

  const zx::rc::IconResource* icon = zx::rc::FindIcon(zx::rc::NameFrom(MAKEINTRESOURCEA(IDI_APP)));
  ASSERT_NE(icon, nullptr);
  std::ifstream file(std::filesystem::path(SAMPLE_DIR) / "app.ico", std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  const std::string bytes = content.str();
  EXPECT_EQ(std::string(icon->Bytes().begin(), icon->Bytes().end()), bytes);

  // LoadIconA makes an icon object of the image nearest the system icon size.
  HICON loaded = LoadIconA(nullptr, MAKEINTRESOURCEA(IDI_APP));
  ASSERT_NE(loaded, nullptr);
  const zx::gdi::IconImage* image = zx::gdi::ImageOf(loaded);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 32);
  EXPECT_EQ(image->bits_per_pixel, 32);
  EXPECT_TRUE(DestroyIcon(loaded));
  EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(4242)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST(LoadString, PicksTheLanguageOfTheUserLocale) {
  const std::pair<const char*, std::string> kCases[] = {
      {"user_lcid = 1028\n", "重新掃描"},
      {"user_lcid = 0x404\n", "重新掃描"},
      {"user_lcid = 1033\n", "Rescan"},
      {"user_lcid = 2052\n", "Rescan"},  // any other locale: English
      {"", "Rescan"},
  };
  for (const auto& [settings, text] : kCases) {
    Machine machine(settings);
    EXPECT_EQ(Load(IDS_RESCAN), text) << settings;
  }
}

TEST(LoadString, CutsToTheBufferWithoutSplittingCharacters) {
  Machine machine("user_lcid = 1028\n");
  EXPECT_EQ(Load(IDS_RESCAN, 4), "重");     // 3 bytes fit, the NUL takes the fourth
  EXPECT_EQ(Load(IDS_RESCAN, 6), "重");     // a second character would need 6 + NUL
  EXPECT_EQ(Load(IDS_RESCAN, 7), "重新");
  EXPECT_EQ(Load(IDS_RESCAN, 1), "");
  const char* pointer = nullptr;
  EXPECT_EQ(LoadStringA(nullptr, IDS_WEP, reinterpret_cast<LPSTR>(&pointer), 0), 3);
  EXPECT_STREQ(pointer, "WEP");
}

TEST(LoadString, UnknownIdsGiveZeroAndAnEmptyBuffer) {
  Machine machine("user_lcid = 1028\n");
  char buffer[8] = "xxxxxxx";
  EXPECT_EQ(LoadStringA(nullptr, 4242, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(LoadStringA(reinterpret_cast<HINSTANCE>(0x1234), IDS_WEP, buffer, sizeof buffer), 0);
}

// A module written by hand, where the Traditional Chinese table lacks a string and a dialog exists in
// one language only: each lookup falls back to English on its own.
constexpr zx::rc::StringEntry kEnglishStrings[] = {{1, "One", 3}, {2, "Two", 3}};
constexpr zx::rc::StringEntry kChineseStrings[] = {{2, "貳", 3}};
constexpr zx::rc::StringTable kTables[] = {{1028, kChineseStrings, 1}, {1033, kEnglishStrings, 2}};
constexpr zx::rc::DialogTemplate kDialogs[] = {
    {{7, nullptr}, 1033, false, 0, 0, 0, 0, 0, 10, 10, "English", {}, "", 0, "", 0, false, 0, nullptr, 0},
    {{8, nullptr}, 1033, false, 0, 0, 0, 0, 0, 10, 10, "Eight", {}, "", 0, "", 0, false, 0, nullptr, 0},
    {{8, nullptr}, 1028, false, 0, 0, 0, 0, 0, 10, 10, "捌", {}, "", 0, "", 0, false, 0, nullptr, 0},
    {{0, "NAMED"}, 1033, false, 0, 0, 0, 0, 0, 10, 10, "Named", {}, "", 0, "", 0, false, 0, nullptr, 0},
};
constexpr zx::rc::Module kHandMade = {"handmade", kDialogs, 4, kTables, 2, nullptr, 0, nullptr, 0, nullptr};

TEST(LoadString, FallsBackToEnglishPerString) {
  zx::rc::Register(kHandMade);
  zx::rc::Use(&kHandMade);
  {
    Machine machine("user_lcid = 1028\n");
    EXPECT_EQ(Load(1), "One");
    EXPECT_EQ(Load(2), "貳");
    EXPECT_STREQ(zx::rc::FindDialog(zx::rc::NameFrom(MAKEINTRESOURCEA(7)))->caption, "English");
    EXPECT_STREQ(zx::rc::FindDialog(zx::rc::NameFrom(MAKEINTRESOURCEA(8)))->caption, "捌");
    EXPECT_STREQ(zx::rc::FindDialog(zx::rc::NameFrom("named"))->caption, "Named");
  }
  {
    Machine machine("user_lcid = 1033\n");
    EXPECT_EQ(Load(2), "Two");
    EXPECT_STREQ(zx::rc::FindDialog(zx::rc::NameFrom(MAKEINTRESOURCEA(8)))->caption, "Eight");
  }
  // Another module's handle reaches it while the current one is the program's.
  zx::rc::Use(nullptr);
  char buffer[16];
  EXPECT_EQ(LoadStringA(zx::rc::HandleOf(kHandMade), 1, buffer, sizeof buffer), 3);
  EXPECT_EQ(Load(IDS_WEP), "WEP");
}

}  // namespace
