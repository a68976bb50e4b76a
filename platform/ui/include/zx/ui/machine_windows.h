// Windows and notification-area icons across the processes of one machine.
//
// Every process that has top-level windows records them in <root>/windows/<pid>.windows and its
// notification-area icons in <root>/windows/<pid>.tray (text, one record a line, rewritten whole on each
// change; removed when the process ends, by a signal too, and ignored once their process is gone):
//   <pid>.windows   hwnd(hex) TAB visible(0/1) TAB class TAB title TAB left TAB top TAB width TAB height
//                   TAB modal(0/1) TAB text TAB choices
//                   (text: a message box's text; choices: its buttons, or an open menu's items, as
//                   id:text separated by TAB-escaped \t, mnemonic marks removed)
//   <pid>.tray      hwnd(hex) TAB id TAB callback message TAB icon resource id TAB tip
// (the icon resource id is the number of the module's icon that LoadIconA gave; 0 for other icons).
// Texts are escaped: backslash as \\, tab as \t, line break as \n.
//
// Each such process also has an inbox, a Unix datagram socket <root>/inbox/<pid>.sock (an abstract
// socket named after the root when that path is too long for a socket address), read by the message
// loop of the thread that created its first top-level window. PostMessageA and SendMessageA to another
// process's window go through it; SendMessageA waits for the reply. Only messages whose parameters are
// plain numbers travel: WM_NULL, WM_CLOSE, WM_COMMAND, WM_SYSCOMMAND, WM_POWERBROADCAST and the
// application ranges (WM_USER and up); others fail with ERROR_ACCESS_DENIED, as pointers cannot cross.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win32/user.h"

namespace zx::ui::machine {

struct Choice {
  int id = 0;
  std::string text;
};

struct WindowRecord {
  std::uint32_t pid = 0;
  HWND hwnd = nullptr;
  bool visible = false;
  std::string class_name;
  std::string title;
  RECT rect{};
  bool modal = false;           // a modal dialog or message box: its owner waits for it
  std::string text;             // a message box's text
  std::vector<Choice> choices;  // a message box's buttons, an open menu's items
};

struct TrayRecord {
  std::uint32_t pid = 0;
  HWND hwnd = nullptr;
  UINT id = 0;
  UINT callback = 0;
  int icon_id = 0;  // the icon's resource number (LoadIconA), 0 when none or not from a resource
  std::string tip;
};

// The records of every live process of the machine (this one included).
std::vector<WindowRecord> Windows();
std::vector<TrayRecord> TrayIcons();
// Removes the records and inboxes that processes no longer running left (a process killed outright
// cannot remove its own). A process's first record sweeps them too.
void SweepDeadRecords();

// Posts WM_POWERBROADCAST(event) to every top-level window of every process of the machine, as the
// system does when the machine suspends or resumes. Returns how many windows it reached.
int BroadcastPower(WPARAM event);

}  // namespace zx::ui::machine
