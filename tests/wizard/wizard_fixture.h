// The wizard host's window opened in a running TAVELIX: the generated skin beside the program, a window
// of the test's standing in for the monitor window, and a stand-in profile frame that records what the
// wizard hands back. Helpers act on the steps as a user does.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ProfileWizardDlg.h"
#include "WizardState.h"
#include "engine_machine_rig.h"
#include "main_frame_fixture.h"
#include "win32/paths.h"

namespace wizard_testing {

using engine_testing::kDriverKey;
const std::string kStationKey = std::string(kDriverKey) + "\\Profile\\Station";

// The profile frame as the wizard sees it.
class FrameStandIn : public CProfileWizardOwner {
 public:
  void EnableFrameTabs() override { calls.push_back("tabs"); }
  void OnSettingsClosed() override { calls.push_back("closed"); }
  void ShowFrame(BOOL bShow) override { calls.push_back(bShow ? "show" : "hide"); }
  std::vector<std::string> calls;
};

class WizardTest : public frame_testing::MainFrameTest {
 protected:
  // The machine, the skin (less the files named) and the program with the host over a window of ours.
  void Open(const std::string& scenario = frame_testing::StreetScenario(),
            const std::vector<std::string>& missing_skin = {}) {
    MakeMachine(scenario);
    InstallSkin(missing_skin);
    StartProgram();
    Ui().RunOnProgram([this] {
      ProfileWizardMode = 0;
      // A dialog, as the monitor window is: its activation gives the focus back to the control that had it.
      monitor_ = std::make_unique<CDialog>();
      monitor_->Create(IDD_MAINFRAME, AfxGetMainWnd());
      monitor_->SetWindowPos(nullptr, 100, 100, 612, 384, SWP_NOZORDER | SWP_SHOWWINDOW);
      host_ = std::make_unique<CProfileWizardDlg>();
      host_->Create(IDD_PROFILE_WIZARD, monitor_.get());
      host_->SetOwnerFrame(&frame_);
    });
  }
  // The generated skin beside the program, less the files named.
  static void InstallSkin(const std::vector<std::string>& missing_skin = {}) {
    const std::filesystem::path skin = *zx::paths::ToHost(zx::paths::ProgramFolder()) / "res" / "English";
    std::filesystem::create_directories(skin);
    std::filesystem::copy(ZX_SKIN_FOLDER, skin,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    for (const auto& file : missing_skin) std::filesystem::remove(skin / file);
  }
  void TearDown() override {
    if (host_) Ui().RunOnProgram([this] {
        host_.reset();
        monitor_.reset();
      });
    MainFrameTest::TearDown();
  }

  // What the profile frame's New and Edit do.
  void New() {
    Ui().RunOnProgram([this] {
      host_->StartWizard("", PROFILE_ENCRYPTION_DISABLED, PROFILE_AUTH_OPEN, TRUE, 1);
      host_->ShowWindow(SW_SHOW);
    });
  }
  void Edit(const std::string& name) {
    Ui().RunOnProgram([this, name] {
      host_->StartWizard(name.c_str(), 0, 0, FALSE, 0);
      host_->ShowWindow(SW_SHOW);
    });
  }

  CWizardStepDlg* Steps(int n) {  // 1 to 7 but 4
    switch (n) {
      case 1: return &Host()->m_Step1;
      case 2: return &Host()->m_Step2;
      case 3: return &Host()->m_Step3;
      case 5: return &Host()->m_Step5;
      case 6: return &Host()->m_Step6;
      default: return &Host()->m_Step7;
    }
  }
  HWND Step(int n) { return Steps(n)->GetSafeHwnd(); }
  // The steps on screen, by number (the host itself must be up for any of them to be).
  std::vector<int> Shown() {
    std::vector<int> shown;
    if (!Ui().Visible(Host()->GetSafeHwnd())) return shown;
    for (int n : {1, 2, 3, 5, 6, 7})
      if (Ui().Visible(Step(n))) shown.push_back(n);
    return shown;
  }
  HWND Item(int step, int id) { return Ui().Control(Step(step), id); }
  void Press(int step, int id) { Ui().ClickControl(Step(step), id); }
  void TypeInto(int step, int id, const std::string& text) {
    Ui().Click(Item(step, id));
    Ui().Key(VK_END);
    for (int i = 0; i < 64; ++i) Ui().Key(VK_BACK);
    Ui().Type(text);
  }
  void Choose(int step, int id, int index) { Ui().ChooseComboItem(Item(step, id), index); }
  int Selected(int step, int id) { return Ui().ComboSelection(Item(step, id)); }
  // An IP address control filled from its first field.
  void TypeAddress(int id, const std::string& address) {
    RECT r = Ui().ScreenRect(Item(6, id));
    Ui().Click(POINT{r.left + 4, (r.top + r.bottom) / 2});
    for (int i = 0; i < 16; ++i) Ui().Key(VK_BACK);
    Ui().Type(address);
  }
  HWND Focus() {
    HWND focus = nullptr;
    Ui().RunOnProgram([&focus] { focus = ::GetFocus(); });
    return focus;
  }
  std::string Text(int step, int id) { return Ui().Text(Item(step, id)); }
  // The balloon's text while it is up, else "".
  std::string BalloonText(int step) {
    CBalloonTip& balloon = Steps(step)->Balloon();
    return Ui().Visible(balloon.GetSafeHwnd()) ? std::string(balloon.GetText()) : std::string();
  }

  // Whether the focus is in the control (an extended combo box passes it to the list inside).
  bool FocusIn(int step, int id) {
    HWND focus = Focus();
    HWND item = Item(step, id);
    return focus && (focus == item || ::IsChild(item, focus));
  }
  // From step 1 of a new run to the given step, with the page's defaults (security off, IP setting on
  // for step 6 and beyond, static addresses).
  void WalkTo(int step, const std::string& name = "walk") {
    if (step == 1) return;
    TypeInto(1, IDC_PROFILE_NAME, name);
    Press(1, IDC_STEP_NEXT);
    if (step == 2) return;
    TypeInto(2, IDC_SSID, name + "-net");
    Press(2, IDC_STEP_NEXT);
    if (step == 3) return;
    Press(3, IDC_STEP_NEXT);
    if (step == 5) return;
    Choose(5, IDC_IP_SETTING, 1);
    Press(5, IDC_STEP_NEXT);
    Choose(6, IDC_DHCP_STATUS, 0);
    if (step == 6) return;
    TypeAddress(IDC_IP_ADDRESS, "192.168.7.20");
    TypeAddress(IDC_SUB_MASK, "255.255.255.0");
    Press(6, IDC_STEP_NEXT);
  }

  // Steps 1 and 2 of a new profile.
  void NameAndNetwork(const std::string& name, const std::string& ssid) {
    TypeInto(1, IDC_PROFILE_NAME, name);
    Press(1, IDC_STEP_NEXT);
    TypeInto(2, IDC_SSID, ssid);
    Press(2, IDC_STEP_NEXT);
  }

  // From step 3 to the summary: no IP settings.
  void ToSummary() {
    Press(3, IDC_STEP_NEXT);
    Press(5, IDC_STEP_NEXT);
  }
  void Finish() { Press(7, IDC_STEP_FINISH); }

  static std::optional<std::string> Value(const std::string& profile, const char* name) {
    auto value = engine_testing::ReadValue(kStationKey + "\\" + profile, name);
    if (!value) return std::nullopt;
    std::string text = value->Text();
    if (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
  }
  // Every value of the profile's key as name=text.
  static std::vector<std::string> AllValues(const std::string& profile) {
    std::vector<std::string> out;
    for (const auto& v : engine_testing::ReadValues(kStationKey + "\\" + profile)) out.push_back(v.name + "=" + v.Text());
    return out;
  }
  static bool KeyExists(const std::string& profile) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (kStationKey + "\\" + profile).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
      return false;
    RegCloseKey(key);
    return true;
  }

  // The host the helpers act on: the test's own, unless the program's is named.
  CProfileWizardDlg* Host() const { return wizard_ ? wizard_ : host_.get(); }

  std::unique_ptr<CDialog> monitor_;
  std::unique_ptr<CProfileWizardDlg> host_;
  CProfileWizardDlg* wizard_ = nullptr;
  FrameStandIn frame_;
};

}  // namespace wizard_testing
