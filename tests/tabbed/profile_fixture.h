// The Profile tab opened on TAVELIX running whole: station profiles written into the machine's registry
// before the program starts, the tabbed window opened and the Profile tab shown, and the profile store
// read back as stored.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ProfilePage.h"
#include "engine_machine_rig.h"
#include "sheet_fixture.h"
#include "win32/registry.h"

namespace tabbed_testing {

inline constexpr char kDriverKey[] =
    "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\0001";
inline const std::string kStation = std::string(kDriverKey) + "\\Profile\\Station";

using Values = std::vector<std::pair<std::string, std::string>>;
using Profiles = std::vector<std::pair<std::string, Values>>;

// An open profile with no encryption: infrastructure ("1") or ad hoc ("0").
inline Values OpenProfile(const std::string& ssid, const std::string& type = "1") {
  return {{"SSID", ssid}, {"Channel", "1"}, {"NetworkType", type}, {"AuthenType", "0"}, {"Encryption", "1"}};
}

// A text value as stored ("<none>" when missing), the key given from HKEY_LOCAL_MACHINE on.
inline std::string StoredText(const std::string& key, const std::string& name) {
  return engine_testing::StoredText(key, name);
}
inline std::string ProfileValue(const std::string& profile, const std::string& name) {
  return StoredText(kStation + "\\" + profile, name);
}

inline void WriteProfiles(const Profiles& profiles, const std::string& current = "") {
  zx::registry::Batch batch;
  for (const auto& [name, values] : profiles)
    for (const auto& [value, text] : values) batch.SetText(kStation + "\\" + name, value, text);
  if (!current.empty()) batch.SetText(kDriverKey, "CurProfile", current);
  batch.Commit();
}

class ProfilePageTest : public SheetTest {
 protected:
  // The street machine with these profiles and "CurProfile", connected, the sheet open on the Profile tab.
  void Open(const Profiles& profiles, const std::string& current = "", const std::string& scenario_tail = "") {
    MakeMachine(frame_testing::StreetScenario() + scenario_tail);
    WriteProfiles(profiles, current);
    StartProgram();
    Ui().Advance(4000);
    OpenSheet();
    ShowTab("Profile");
  }
  CProfilePage& Page() { return Sheet()->m_ProfilePage; }
  HWND PageWindow() { return Page().GetSafeHwnd(); }
  HWND List() { return Ui().Control(PageWindow(), IDC_PROFILEPAGE_LIST); }
  std::vector<zx::ui::test::ListRowInfo> Rows() { return Ui().ListRows(List()); }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& row : Rows()) names.push_back(row.texts[0]);
    return names;
  }
  std::vector<int> Images() {
    std::vector<int> images;
    for (const auto& row : Rows()) images.push_back(row.image < 0 ? -1 : row.image);
    return images;
  }
  bool ButtonEnabled(int id) { return Ui().Enabled(Ui().Control(PageWindow(), id)); }
  void Click(int id) { Ui().ClickControl(PageWindow(), id); }
  // Answers the box that is up, which must say that text.
  void Answer(const std::string& text, int button) {
    auto box = Ui().MessageBox();
    ASSERT_TRUE(box.has_value()) << "no box saying " << text;
    EXPECT_EQ(box->text, text);
    Ui().AnswerBox(button);
  }
};

}  // namespace tabbed_testing
