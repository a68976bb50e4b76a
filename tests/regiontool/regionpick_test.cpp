// regionpick run through its entry point on simulated machines: the dialog, the region table, the apply
// sequence in its order on XP and on 98 SE, and the systems and users it refuses or cannot change.
#include <cstdio>

#include "ChannelSelectDlg.h"
#include "regionpick_rig.h"
#include "zx/present/presenter.h"
#include "zx/ui/screen.h"

namespace regionpick_testing {
namespace {

using zx::ui::test::Driver;

std::string CardKey() { return std::string(kNtClass) + "\\0001"; }

// The region code the region table gives each list index (77 follows its text: channels 1-11).
int ExpectedRegion(int index) {
  switch (index) {
    case 0: case 7: case 9: case 12: case 45: case 69: case 74: case 77: return 0;
    case 66: return 3;
    case 22: case 36: return 4;
    case 35: return 5;
    case 34: return 6;
    case 32: return 7;
    default: return 2;
  }
}

// The channel range an item's text names: "Name - (first-last)".
bool RangeOfText(const std::string& item, int* first, int* last) {
  const size_t open = item.rfind('(');
  char tail = 0;
  return open != std::string::npos && std::sscanf(item.c_str() + open, "(%d-%d%c", first, last, &tail) == 3 && tail == ')' &&
         item.back() == ')';
}

class RegionPickXp : public RegionPickMachine {
 protected:
  void SetUp() override {
    RegionPickMachine::SetUp();
    MakeMachine(kXpOneCard);
  }
  // Channel values of an earlier, wider choice, to be removed by the next one; one of them longer than a
  // channel's two digits by far.
  static void SeedOldChannels() {
    std::map<std::string, std::string> old;
    for (const auto& [name, data] : ChannelRange(1, 14)) old[name] = "x" + data;
    old["14"] = std::string(40, '4');
    SetTexts(CardKey() + kChannels, old);
  }
};

// The dialog is the template's, with its countries and the initial selection.
TEST_F(RegionPickXp, DialogAndCountries) {
  StartProgram();
  HWND dlg = Dialog();
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(D().Visible(dlg));
  EXPECT_EQ(GetWindowLongA(dlg, GWL_STYLE) & WS_SYSMENU, 0) << "the title bar has no close button";
  EXPECT_NE(CWnd::FromHandle(dlg)->GetIcon(TRUE), nullptr);
  EXPECT_NE(CWnd::FromHandle(dlg)->GetIcon(FALSE), nullptr);
  HWND combo = D().Control(dlg, kCountry);
  std::vector<std::string> items = D().ComboItems(combo);
  ASSERT_EQ(items.size(), 78u);
  EXPECT_EQ(items[0], "Argentina - (1-11)");
  EXPECT_EQ(items[1], "Australia -  (1-13)");
  EXPECT_EQ(items[17], "Denmark -(1-13)");
  EXPECT_EQ(items[40], "Liechenstein - (1-13)");
  EXPECT_EQ(items[43], "Macedonia, The Former Yugoslav Republic of - (1-13)");
  EXPECT_EQ(items[77], "Yugoslavia - (1-11)");
  EXPECT_EQ(D().ComboSelection(combo), 74);
  EXPECT_EQ(items[74], "United States of America - (1-11)");
  EXPECT_TRUE(D().Visible(D().Control(dlg, IDCANCEL)));
  EXPECT_EQ(D().Text(D().Control(dlg, IDCANCEL)), "OK");
  EXPECT_FALSE(D().Visible(D().Control(dlg, IDOK)));
  EXPECT_EQ(D().Text(D().Control(dlg, IDOK)), "確定");
  // Dragging the minimised dialog shows its icon.
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(dlg, WM_QUERYDRAGICON, 0, 0)), CWnd::FromHandle(dlg)->GetIcon(TRUE));

  // The country list open, for a person to look at.
  D().Click(combo);
  std::string error;
  EXPECT_TRUE(D().Screenshot(fs::current_path() / "regionpick_list_headless.png", &error)) << error;
  D().Key(VK_ESCAPE);  // closes the list only
  EXPECT_TRUE(D().Running());
  EXPECT_TRUE(D().Visible(dlg));
}

// The dialog with a way in for the test: WM_APP + 1 selects list item wParam and maps it as the apply
// sequence does.
class CMappingDlg : public CChannelSelectDlg {
 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != WM_APP + 1) return CChannelSelectDlg::WindowProc(message, wParam, lParam);
    m_ctlCountry.SetCurSel(static_cast<int>(wParam));
    return SelectionToRegion();
  }
};

TEST_F(RegionPickXp, EveryCountryMapsToTheChannelRangeItsTextNames) {
  CMappingDlg dlg;
  driver_ = std::make_unique<Driver>();
  driver_->Start([&] { return static_cast<int>(dlg.DoModal()); });
  HWND hwnd = Dialog();
  ASSERT_NE(hwnd, nullptr);
  const std::vector<std::string> items = D().ComboItems(D().Control(hwnd, kCountry));
  ASSERT_EQ(items.size(), 78u);
  for (int index = 0; index < 78; ++index) {
    SCOPED_TRACE(items[index]);
    int first = 0, last = 0;
    ASSERT_TRUE(RangeOfText(items[index], &first, &last));
    PostMessageA(hwnd, WM_APP + 1, static_cast<WPARAM>(index), 0);
    D().Idle();
    EXPECT_EQ(dlg.m_nSelection, index);
    EXPECT_EQ(dlg.m_nRegion, ExpectedRegion(index));
    EXPECT_EQ(dlg.m_nFirstChannel, first);
    EXPECT_EQ(dlg.m_nLastChannel, last);
  }
  // No selection at all maps like the countries outside the table.
  PostMessageA(hwnd, WM_APP + 1, static_cast<WPARAM>(-1), 0);
  D().Idle();
  EXPECT_EQ(dlg.m_nSelection, -1);
  EXPECT_EQ(dlg.m_nRegion, 2);
  EXPECT_EQ(dlg.m_nFirstChannel, 1);
  EXPECT_EQ(dlg.m_nLastChannel, 13);
  D().Key(VK_RETURN);  // the dialog ends before the object it runs on goes
  EXPECT_EQ(D().ExitCode(), std::optional<int>(IDOK));
}

TEST_F(RegionPickXp, TheNamedCasesWriteExactlyTheirRegionAndChannelTexts) {
  struct Case {
    const char* name;
    int index;  // -1: the initial selection, applied as it is
    bool escape;
    const char* region;
    std::map<std::string, std::string> channels;
  };
  const Case cases[] = {
      {"initial selection", -1, false, "0",
       {{"1", "01"}, {"2", "02"}, {"3", "03"}, {"4", "04"}, {"5", "05"}, {"6", "06"}, {"7", "07"}, {"8", "08"},
        {"9", "09"}, {"10", "10"}, {"11", "11"}}},
      {"Japan2", 35, false, "5", {{"14", "14"}}},
      {"Israel", 32, false, "7", {{"3", "03"}, {"4", "04"}, {"5", "05"}, {"6", "06"}, {"7", "07"}, {"8", "08"}, {"9", "09"}}},
      {"Spain, by Escape", 66, true, "3", {{"10", "10"}, {"11", "11"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeedOldChannels();
    SetTexts(CardKey(), {{"CountryRegion", "2"}});
    StartProgram();
    HWND dlg = Dialog();
    ASSERT_NE(dlg, nullptr);
    if (c.index >= 0) D().ChooseComboItem(D().Control(dlg, kCountry), c.index);
    if (c.escape) D().Key(VK_ESCAPE);
    else D().ClickControl(dlg, IDCANCEL);
    ASSERT_EQ(D().ExitCode(), std::optional<int>(0));
    EXPECT_EQ(D().FindWindow(kDialogTitle), nullptr);
    EXPECT_EQ(Text(CardKey(), "CountryRegion"), c.region);
    EXPECT_EQ(Values(CardKey() + kChannels), c.channels);
    EXPECT_EQ(Text(CardKey(), "Radio"), "0");
    driver_.reset();
  }
}

// The radio is off while the sequence works, and each instance gets back the "Radio" it had: a radio
// that the user had switched off stays off, and a value that was not there is not made up.
TEST_F(RegionPickXp, TheRadioComesBackAsItWas) {
  const std::optional<std::string> befores[] = {"0", "1", std::nullopt};
  for (const auto& before : befores) {
    SCOPED_TRACE(before.value_or("absent"));
    zx::registry::Batch batch;
    if (before) batch.SetText("HKEY_LOCAL_MACHINE\\" + CardKey(), "Radio", *before);
    else batch.DeleteValue("HKEY_LOCAL_MACHINE\\" + CardKey(), "Radio");
    batch.Commit();
    sleeps_.clear();
    StartProgram();
    WatchSleeps([] { return Text(CardKey(), "Radio").value_or("absent"); });
    ChooseAndApply(66);
    ASSERT_EQ(D().ExitCode(), std::optional<int>(0));
    ASSERT_FALSE(sleeps_.empty());
    EXPECT_EQ(sleeps_[0].state, "1") << "off while the region is written";
    EXPECT_EQ(Text(CardKey(), "Radio"), before);
    EXPECT_EQ(Text(CardKey(), "CountryRegion"), "3");
    driver_.reset();
  }
}

TEST_F(RegionPickXp, EnterClosesWithoutChangingAnything) {
  Utility utility;
  ASSERT_NE(FindWindowA(nullptr, kUtilityTitle), nullptr);
  const std::string registry_before = ReadFile(root_ / "registry.reg") + ReadFile(root_ / "registry.journal");
  const auto card_before = zx::devices::FindByAdapter("card");
  StartProgram();
  HWND dlg = Dialog();
  D().ChooseComboItem(D().Control(dlg, kCountry), 35);
  D().Key(VK_RETURN);
  ASSERT_EQ(D().ExitCode(), std::optional<int>(0));
  EXPECT_EQ(ReadFile(root_ / "registry.reg") + ReadFile(root_ / "registry.journal"), registry_before);
  EXPECT_EQ(zx::devices::FindByAdapter("card")->start_count, card_before->start_count);
  EXPECT_NE(FindWindowA(nullptr, kUtilityTitle), nullptr) << "the utility is left running";
  EXPECT_FALSE(utility.Ended());
}

// On XP the utility is closed and every adapter restarted two seconds apart.
TEST_F(RegionPickMachine, XpApplySequence) {
  MakeMachine(kXpTwoAdapters);
  // A third instance of the card's kind at the last index, its id in lower case with a suffix.
  const std::string last = Instance(kNtClass, 9999);
  SetTexts(last, {{"MatchingDeviceId", "pci\\ven_1f3a&dev_0201&subsys_00011f3a"}, {"Radio", "0"}});
  SetTexts(last + kChannels, ChannelRange(1, 11));
  const std::string card = Instance(kNtClass, 1), stick = Instance(kNtClass, 2);
  const auto wired_values = Values(Instance(kNtClass, 0));
  const std::string card_device = "\\\\.\\" + *Text(card, "NetCfgInstanceId");
  const std::string stick_device = "\\\\.\\" + *Text(stick, "NetCfgInstanceId");
  ASSERT_EQ(DriverRegion(card_device), std::optional<DWORD>(0));  // both drivers run with the old region
  ASSERT_EQ(DriverRegion(stick_device), std::optional<DWORD>(0));
  const std::uint32_t card_starts = zx::devices::FindByAdapter("card")->start_count;
  const std::uint32_t stick_starts = zx::devices::FindByAdapter("stick")->start_count;

  Utility utility;
  ASSERT_NE(FindWindowA(nullptr, kUtilityTitle), nullptr);
  StartProgram();
  WatchSleeps([&] {
    auto flag = [](const std::optional<std::string>& v) { return v.value_or("-"); };
    return std::string("utility=") + (FindWindowA(nullptr, kUtilityTitle) ? "up" : "gone") +
           " radio=" + flag(Text(card, "Radio")) + flag(Text(stick, "Radio")) + flag(Text(last, "Radio")) +
           " region=" + flag(Text(card, "CountryRegion")) + flag(Text(stick, "CountryRegion")) +
           " card=" + (zx::devices::FindByAdapter("card")->enabled ? "on" : "off") +
           " stick=" + (zx::devices::FindByAdapter("stick")->enabled ? "on" : "off");
  });
  const std::uint64_t pressed = zx::clock::Now();
  ChooseAndApply(34);  // Japan - (1-14)
  ASSERT_EQ(D().ExitCode(), std::optional<int>(0));

  ASSERT_EQ(sleeps_.size(), 3u);
  EXPECT_EQ(sleeps_[0].ms, 500u);
  EXPECT_EQ(sleeps_[0].state, "utility=gone radio=111 region=00 card=on stick=on");
  EXPECT_EQ(sleeps_[1].ms, 2000u);
  EXPECT_EQ(sleeps_[1].state, "utility=gone radio=000 region=66 card=off stick=on");
  EXPECT_EQ(sleeps_[2].ms, 2000u);
  EXPECT_EQ(sleeps_[2].state, "utility=gone radio=000 region=66 card=on stick=off");
  EXPECT_EQ(zx::clock::Now() - pressed, 4500u);

  auto run = utility.Run();
  ASSERT_TRUE(run);
  EXPECT_EQ(run->exit_code, std::optional<int>(0));
  EXPECT_EQ(run->result, "closed by WM_CLOSE");
  for (const std::string& key : {card, stick, last}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(Text(key, "CountryRegion"), "6");
    EXPECT_EQ(Text(key, "Radio"), "0");
    EXPECT_EQ(Values(key + kChannels), ChannelRange(1, 14));
  }
  EXPECT_EQ(Values(Instance(kNtClass, 0)), wired_values) << "the wired card is no instance of the adapter";
  EXPECT_TRUE(zx::devices::FindByAdapter("card")->enabled);
  EXPECT_TRUE(zx::devices::FindByAdapter("stick")->enabled);
  EXPECT_EQ(zx::devices::FindByAdapter("card")->start_count, card_starts + 1);
  EXPECT_EQ(zx::devices::FindByAdapter("stick")->start_count, stick_starts + 1);
  EXPECT_EQ(DriverRegion(card_device), std::optional<DWORD>(6));
  EXPECT_EQ(DriverRegion(stick_device), std::optional<DWORD>(6));
}

// From the initial "United States of America" to countries far up the list with the mouse alone: the
// wheel, the scroll bar's arrow, its track and its thumb bring the row into view, a click on it picks it.
TEST_F(RegionPickXp, CountriesReachedWithTheMouseAlone) {
  enum class Means { kWheel, kArrow, kTrack, kThumb };
  struct Case {
    const char* name;
    int index;
    Means means;
    const char* region;
  } cases[] = {
      {"Japan2 by the wheel", 35, Means::kWheel, "5"},
      {"Israel by the up arrow", 32, Means::kArrow, "7"},
      {"France by the track", 22, Means::kTrack, "4"},
      {"Argentina by the thumb", 0, Means::kThumb, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartProgram();
    HWND combo = D().Control(Dialog(), kCountry);
    const RECT field = D().ScreenRect(combo);
    D().Click(POINT{field.left + 10, (field.top + field.bottom) / 2});
    ASSERT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    RECT dropped{};
    SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    const RECT list{dropped.left, field.bottom, dropped.right, dropped.bottom};
    const int row = static_cast<int>(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
    const int rows = (list.bottom - list.top - 2) / row;
    const int bar_x = list.right - 1 - GetSystemMetrics(SM_CXVSCROLL) / 2;
    auto top = [&] { return static_cast<int>(SendMessageA(combo, CB_GETTOPINDEX, 0, 0)); };
    for (int step = 0; step < 100 && c.index < top(); ++step) {
      switch (c.means) {
        case Means::kWheel: D().Wheel(POINT{list.left + 20, list.top + 20}, 1); break;
        case Means::kArrow: D().Click(POINT{bar_x, list.top + 5}); break;
        case Means::kTrack: D().Click(POINT{bar_x, list.top + GetSystemMetrics(SM_CYVSCROLL) + 2}); break;
        case Means::kThumb: D().Drag(POINT{bar_x, list.bottom - GetSystemMetrics(SM_CYVSCROLL) - 4}, POINT{bar_x, list.top - 50}); break;
      }
      ASSERT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0)) << "scrolling keeps the list open";
    }
    ASSERT_LE(top(), c.index);
    ASSERT_LT(c.index, top() + rows);
    D().Click(POINT{list.left + 20, list.top + 1 + (c.index - top()) * row + row / 2});
    EXPECT_EQ(D().ComboSelection(combo), c.index);
    D().ClickControl(Dialog(), IDCANCEL);
    ASSERT_EQ(D().ExitCode(), std::optional<int>(0));
    EXPECT_EQ(Text(CardKey(), "CountryRegion"), c.region);
    driver_.reset();
  }
}

// The windows a user sees, as last presented, at each wait of the apply sequence: the dialog has gone
// from it before the first one, by OK and by Escape alike.
TEST_F(RegionPickXp, TheDialogLeavesTheScreenBeforeTheWaits) {
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "OK");
    zx::present::HeadlessPresenter* screen = nullptr;
    driver_ = std::make_unique<Driver>();
    driver_->Start([&screen] {
      auto presenter = std::make_unique<zx::present::HeadlessPresenter>(zx::ui::screen::Width(), zx::ui::screen::Height());
      screen = presenter.get();
      zx::ui::screen::AttachPresenter(std::move(presenter));
      return AfxWinMain(nullptr, nullptr, const_cast<LPTSTR>(""), SW_SHOWNORMAL);
    });
    const RECT r = D().ScreenRect(Dialog());
    // What the presenter shows there: a shown window over the dialog's place.
    auto on_screen = [&] {
      for (const auto& [key, w] : screen->Windows())
        if (w.state.shown && !zx::gdi::IsEmpty(zx::gdi::Intersect(w.state.rect, r))) return true;
      return false;
    };
    ASSERT_TRUE(on_screen());
    sleeps_.clear();
    WatchSleeps([&] { return std::string(on_screen() ? "shown" : "hidden"); });
    if (escape) D().Key(VK_ESCAPE);
    else D().ClickControl(Dialog(), IDCANCEL);
    ASSERT_EQ(D().ExitCode(), std::optional<int>(0));
    ASSERT_FALSE(sleeps_.empty());
    for (const SleepView& v : sleeps_) EXPECT_EQ(v.state, "hidden") << "at the wait of " << v.ms << " ms";
    driver_.reset();  // its wait hook goes, and the probe with it
    zx::ui::screen::AttachPresenter(nullptr);
  }
}

TEST_F(RegionPickMachine, On98SeTheUtilityIsTerminatedAndARebootIsAskedFor) {
  // In English also for a user whose language is Traditional Chinese: the texts are fixed.
  MakeMachine("[machine]\nos = 98se\nuser_lcid = 1028\nsystem_lcid = 1028\n[adapter.card]\nbus = pci\n");
  const std::string card = Instance(k9xClass, 1);
  ASSERT_EQ(Text(card, "MatchingDeviceId").has_value(), true);
  SetTexts(card + kChannels, ChannelRange(1, 13));
  const std::uint32_t starts = zx::devices::FindByAdapter("card")->start_count;
  Utility utility;
  ASSERT_NE(utility.Pid(), 0u);
  ASSERT_TRUE(utility.Run(false)) << "the utility runs";

  StartProgram();
  ChooseAndApply(32);  // Israel - (3-9)
  auto box = D().MessageBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text, "Country Channel would active after reboot PC");
  EXPECT_EQ(box->flags & 0xF, static_cast<UINT>(MB_OK));
  EXPECT_FALSE(D().Visible(Dialog())) << "hidden from the first step on";
  // By the time the box is up, everything else is done.
  EXPECT_TRUE(utility.Ended());
  EXPECT_EQ(Text(card, "CountryRegion"), "7");
  EXPECT_EQ(Text(card, "Radio"), "0");
  EXPECT_EQ(Values(card + kChannels), ChannelRange(3, 9));
  D().AnswerBox(IDOK);
  ASSERT_EQ(D().ExitCode(), std::optional<int>(0));

  auto run = utility.Run();
  ASSERT_TRUE(run);
  EXPECT_EQ(run->exit_code, std::optional<int>(-1));
  EXPECT_EQ(run->result, "terminated");
  EXPECT_EQ(zx::devices::FindByAdapter("card")->start_count, starts) << "no device is restarted on 98/ME";
}

// A user who is no administrator changes nothing and the program ends.
TEST_F(RegionPickMachine, NonAdministratorChangesNothing) {
  MakeMachine(kXpTwoAdapters, zx::sim::InitOptions{std::nullopt, false});
  const std::string registry_before = ReadFile(root_ / "registry.reg") + ReadFile(root_ / "registry.journal");
  const std::uint32_t starts = zx::devices::FindByAdapter("card")->start_count;
  StartProgram();
  ChooseAndApply(35);
  ASSERT_EQ(D().ExitCode(), std::optional<int>(0));
  EXPECT_FALSE(D().MessageBox());
  for (const auto& event : D().Events()) EXPECT_NE(event.kind, "box") << event.detail;
  EXPECT_EQ(ReadFile(root_ / "registry.reg") + ReadFile(root_ / "registry.journal"), registry_before);
  EXPECT_EQ(zx::devices::FindByAdapter("card")->start_count, starts);
  EXPECT_TRUE(zx::devices::FindByAdapter("card")->enabled);
}

TEST_F(RegionPickMachine, RefusedSystemsTellTheUserAndEndWithExitCodeZero) {
  struct Case {
    const char* scenario;
    const char* text;
  };
  const Case cases[] = {
      {"[machine]\nos = 95\n",
       "This software does not support Windows 95 or Windows 98 First Edition.\n Please upgrade your operating system "
       "to install."},
      {"[machine]\nos = 98\n[adapter.card]\nbus = pci\n",
       "This software does not support Windows 95 or Windows 98 First Edition.\n Please upgrade your operating system "
       "to install."},
      {"[machine]\nos = xp\nversion_fails = yes\n[adapter.card]\nbus = pci\n", "Unable to determine Operating System."},
      // The texts are fixed: a user whose language is Traditional Chinese reads them in English too.
      {"[machine]\nos = 95\nuser_lcid = 1028\nsystem_lcid = 1028\n",
       "This software does not support Windows 95 or Windows 98 First Edition.\n Please upgrade your operating system "
       "to install."},
      {"[machine]\nos = xp\nversion_fails = yes\nuser_lcid = 1028\n[adapter.card]\nbus = pci\n",
       "Unable to determine Operating System."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    MakeMachine(c.scenario);
    const std::string registry_before = ReadFile(root_ / "registry.reg") + ReadFile(root_ / "registry.journal");
    StartProgram();
    auto box = D().MessageBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, c.text);
    EXPECT_EQ(box->flags & 0xF, static_cast<UINT>(MB_OK));
    HWND dlg = Dialog();
    EXPECT_TRUE(dlg == nullptr || !D().Visible(dlg)) << "the dialog is never shown";
    D().AnswerBox(IDOK);
    ASSERT_EQ(D().ExitCode(), std::optional<int>(0));
    EXPECT_EQ(ReadFile(root_ / "registry.reg") + ReadFile(root_ / "registry.journal"), registry_before);
    driver_.reset();
  }
}

}  // namespace
}  // namespace regionpick_testing
