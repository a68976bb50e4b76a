// zxsim's commands on the running programs' windows: the list that show prints, answering a message
// box, and the notification-area icon's clicks as the shell sends them.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zx::sim {

extern const char* const kWindowsUsage;

// Every running program's top-level windows: process, class, caption, place and size, shown or hidden,
// modal; a message box's text and buttons, an open menu's items.
std::string DescribeWindows();

// "answer PID BUTTON" and "tray dblclick|rclick|click [ICON]". Returns false when `cmd` is neither;
// throws std::invalid_argument for bad use, std::runtime_error when the command cannot be carried out.
bool RunWindowsCommand(const std::string& cmd, const std::vector<std::string>& args, std::ostream& out);

}  // namespace zx::sim
