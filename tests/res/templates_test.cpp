// Every dialog template of TAVELIX and regionpick, made as the dialog manager makes it, in the font it is
// shown in: each label's text fits its control as the label draws it (wrapped where it wraps), so what
// was laid out to fit does not lose a word or a colon here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "monitor_ids.h"
#include "win32/clock.h"
#include "win32/machine.h"
#include "win32/resources.h"
#include "win32/user.h"
#include "zx/ui/dialogs.h"

namespace {

// Templates whose window places every label itself, in pixels, where the label fits: the signal status
// window's labels are 116 pixels wide there, not the template's 58 units.
bool PlacedByItsCode(const char* program, const zx::rc::DialogTemplate& t) {
  return std::string(program) == "tavelix" && t.name.id == IDD_SIGNAL_STATUS;
}

INT_PTR CALLBACK Quiet(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG ? TRUE : FALSE; }

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string NameOf(const zx::rc::DialogTemplate& t) {
  return (t.name.name ? std::string(t.name.name) : std::to_string(t.name.id)) + " (language " +
         std::to_string(t.language) + ")";
}

// The format a static of this style draws its text with (as the label control does), or 0 when it shows
// no text (pictures, frames, owner-drawn).
UINT TextFormat(DWORD style) {
  UINT format = DT_CALCRECT | DT_EXPANDTABS | ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0);
  switch (style & SS_TYPEMASK) {
    case SS_LEFT:
    case SS_CENTER:
    case SS_RIGHT: return (style & SS_CENTERIMAGE) ? format | DT_SINGLELINE : format | DT_WORDBREAK;
    case SS_LEFTNOWORDWRAP:
    case SS_SIMPLE: return format | DT_SINGLELINE;
    default: return 0;
  }
}

// What of the label does not fit: "" when all of it does.
std::string Overflow(HWND label) {
  char text[512] = {};
  GetWindowTextA(label, text, sizeof text);
  const UINT format = TextFormat(static_cast<DWORD>(GetWindowLongA(label, GWL_STYLE)));
  if (!format || !*text) return "";
  RECT client{};
  GetClientRect(label, &client);
  HDC dc = GetDC(label);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(label, WM_GETFONT, 0, 0)));
  RECT need = client;
  DrawTextA(dc, text, -1, &need, format);
  SelectObject(dc, old);
  ReleaseDC(label, dc);
  if (need.right <= client.right && need.bottom <= client.bottom) return "";
  return std::string("\"").append(text) + "\" needs " + std::to_string(need.right) + " x " +
         std::to_string(need.bottom) + ", has " + std::to_string(client.right) + " x " + std::to_string(client.bottom);
}

class TemplatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("zx-templates-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    std::ofstream(root_ / zx::machine::kSettingsFile) << "";
    zx::machine::UseRoot(root_);
    zx::clock::UseVirtual(1000000);
    host_ = CreateWindowExA(0, "#32770", "host", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    DestroyWindow(host_);
    std::filesystem::remove_all(root_);
  }

  std::filesystem::path root_;
  HWND host_ = nullptr;
};

TEST_F(TemplatesTest, EveryLabelFitsItsControlInTheDialogFont) {
  int labels = 0;
  for (const char* program : {"tavelix", "regionpick"}) {
    const zx::rc::Module* module = zx::rc::Find(program);
    ASSERT_NE(module, nullptr) << program;
    for (const zx::rc::DialogTemplate& t : module->Dialogs()) {
      if (PlacedByItsCode(program, t)) continue;
      HWND dlg = zx::ui::CreateDialogFromTemplate(zx::rc::HandleOf(*module), t, host_, Quiet, 0);
      ASSERT_NE(dlg, nullptr) << program << " " << NameOf(t);
      for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char cls[64] = {};
        GetClassNameA(c, cls, sizeof cls);
        if (Lower(cls) != "static") continue;
        ++labels;
        EXPECT_EQ(Overflow(c), "") << program << " " << NameOf(t) << ", control " << GetDlgCtrlID(c);
      }
      DestroyWindow(dlg);
    }
  }
  EXPECT_GT(labels, 0) << "no template was made";
}

}  // namespace
