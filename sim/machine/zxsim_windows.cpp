// zxsim show's window list, zxsim answer and zxsim tray.
#include "zxsim_windows.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <stdexcept>

#include "win32/user.h"
#include "zx/ui/machine_windows.h"

namespace zx::sim {

// The lines are appended to zxsim's usage text; the explanations start in one column, including
// the tray line's continuation.
const char* const kWindowsUsage =
    "  answer PID BUTTON                    press a button (its text or id) of PID's open message box\n"
    "  tray dblclick|rclick|click [ICON]    click a notification-area icon (its id; default the first)\n"
    "                                       as the shell tells its owner\n";

namespace {

// Wraps the text in double quotes and puts a backslash before each quote and backslash; a newline
// becomes \n. A title Say "hi" prints as "Say \"hi\"".
std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\n') out += "\\n";
    else if (c == '"' || c == '\\')
      out += std::string("\\") + c;
    else
      out += c;
  }
  return out + "\"";
}

std::string Lower(std::string s) {
  // The cast to unsigned char keeps std::tolower defined for bytes above 127.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The class name is compared exactly here, while IsMessageBox folds case.
bool IsMenu(const zx::ui::machine::WindowRecord& r) { return r.class_name == "#32768"; }

// A message box is a dialog with the buttons a user can press.
bool IsMessageBox(const zx::ui::machine::WindowRecord& r) {
  // All three must hold: the class matches regardless of case, there is at least one choice, and
  // the window is visible. A hidden box cannot be answered.
  return Lower(r.class_name) == "#32770" && !r.choices.empty() && r.visible;
}

std::uint32_t ParsePid(const std::string& text) {
  try {
    size_t used = 0;
    const unsigned long pid = std::stoul(text, &used);
    // Only text that stoul uses up entirely and that lies within 1..0xFFFFFFFF passes. "12x", "0"
    // and an overflow all reach the same invalid_argument, because stoul's own exceptions are
    // swallowed.
    if (used == text.size() && pid > 0 && pid <= 0xFFFFFFFFul) return static_cast<std::uint32_t>(pid);
  } catch (...) {
  }
  throw std::invalid_argument("'" + text + "' is not a process id");
}

// The button matches by its text, ignoring case, or by its decimal id: "ok", "OK" or "1" all press
// an OK button with id 1. Only the first message box of the process is tried. If it lacks the
// button, the error lists that box's buttons and any later box is not searched.
int Answer(const std::vector<std::string>& args, std::ostream& out) {
  if (args.size() != 2) throw std::invalid_argument("answer takes a process id and a button");
  const std::uint32_t pid = ParsePid(args[0]);
  for (const auto& r : zx::ui::machine::Windows()) {
    if (r.pid != pid || !IsMessageBox(r)) continue;
    for (const auto& c : r.choices) {
      if (Lower(c.text) != Lower(args[1]) && std::to_string(c.id) != args[1]) continue;
      // Posts the WM_COMMAND a button sends its parent: the id in the low word and BN_CLICKED in
      // the high word. The post returns before the box handles it, so "pressed" only means the
      // message was queued.
      if (!PostMessageA(r.hwnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(c.id), BN_CLICKED), 0))
        throw std::runtime_error("the box of process " + args[0] + " did not take the button");
      out << "pressed " << c.text << " in " << Quoted(r.title) << " of process " << pid << "\n";
      return 0;
    }
    std::string names;
    for (const auto& c : r.choices) names += (names.empty() ? "" : ", ") + c.text;
    throw std::runtime_error("the box " + Quoted(r.title) + " has no button '" + args[1] + "' (it has " + names + ")");
  }
  throw std::runtime_error("process " + args[0] + " has no message box open");
}

int Tray(const std::vector<std::string>& args, std::ostream& out) {
  if (args.empty() || args.size() > 2) throw std::invalid_argument("tray takes dblclick, rclick or click and an icon id");
  std::vector<UINT> messages;
  // Each mode is the mouse sequence the owner would get from the shell; dblclick is down, up,
  // double-click, up.
  if (args[0] == "click") messages = {WM_LBUTTONDOWN, WM_LBUTTONUP};
  else if (args[0] == "dblclick")
    messages = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP};
  else if (args[0] == "rclick")
    messages = {WM_RBUTTONDOWN, WM_RBUTTONUP};
  else
    throw std::invalid_argument("tray takes dblclick, rclick or click, not '" + args[0] + "'");
  const auto icons = zx::ui::machine::TrayIcons();
  // Without an id the first icon is used; with no icons at all, begin equals end and the error
  // follows.
  auto icon = icons.begin();
  if (args.size() == 2)
    icon = std::find_if(icons.begin(), icons.end(), [&](const auto& t) { return std::to_string(t.id) == args[1]; });
  if (icon == icons.end())
    throw std::runtime_error(args.size() == 2 ? "no notification-area icon with id " + args[1]
                                              : std::string("no notification-area icon"));
  // A callback of 0 means the owner registered no callback message, so there is nothing to post.
  if (!icon->callback) throw std::runtime_error("the icon's owner asked for no messages");
  for (UINT m : messages)
    if (!PostMessageA(icon->hwnd, icon->callback, icon->id, static_cast<LPARAM>(m)))
      throw std::runtime_error("the icon's owner (process " + std::to_string(icon->pid) + ") did not take the message");
  out << args[0] << " sent to icon " << icon->id << " of process " << icon->pid << "\n";
  return 0;
}

}  // namespace

std::string DescribeWindows() {
  std::ostringstream out;
  out << "windows:\n";
  const auto windows = zx::ui::machine::Windows();
  if (windows.empty()) out << "  no windows\n";
  for (const auto& r : windows) {
    // Width and height are derived from the rectangle: left 10, right 110 prints 100 wide.
    out << "  pid " << r.pid << ": " << r.class_name << " " << Quoted(r.title) << " " << r.rect.left << ","
        << r.rect.top << " " << (r.rect.right - r.rect.left) << "x" << (r.rect.bottom - r.rect.top) << " "
        << (r.visible ? "shown" : "hidden") << (r.modal ? ", modal" : "") << "\n";
    if (!r.text.empty()) out << "    text " << Quoted(r.text) << "\n";
    if (r.choices.empty()) continue;
    // Menu choices are labelled items and every other window's choices are labelled buttons, each
    // followed by its id in parentheses.
    out << (IsMenu(r) ? "    items:" : "    buttons:");
    for (size_t i = 0; i < r.choices.size(); ++i)
      out << (i ? ", " : " ") << Quoted(r.choices[i].text) << " (" << r.choices[i].id << ")";
    out << "\n";
  }
  return out.str();
}

bool RunWindowsCommand(const std::string& cmd, const std::vector<std::string>& args, std::ostream& out) {
  // The comma operator drops the command's int result. True only means the command was recognised;
  // failures arrive as exceptions.
  if (cmd == "answer") return Answer(args, out), true;
  if (cmd == "tray") return Tray(args, out), true;
  return false;
}

}  // namespace zx::sim
