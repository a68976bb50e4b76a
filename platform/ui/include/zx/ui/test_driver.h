// The lock-step test driver.
//
// Start() runs a program's entry point on a thread of its own. Exactly one side runs at a time: the
// program runs until its current message loop (outermost or nested: a modal dialog, a message box, a
// menu) finds nothing to do, then it stops there and the test runs. Every call below that acts (input,
// Advance, Idle...) hands control to the program and returns when the program waits again (or has
// ended), so a test reads the state the program left, and runs repeat exactly.
//
// Without Start() the same calls work on windows the test thread created itself: they run the test
// thread's messages until none is left. (Modal loops need a program thread.)
//
// The machine runs on its virtual clock while a driver exists; only Advance (and the program's own
// Sleep calls) move it. Sleep in the program does not stop the program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "win32/user.h"

namespace zx::ui::test {

struct MessageBoxInfo {
  HWND hwnd = nullptr;
  std::string text;
  std::string caption;
  UINT flags = 0;  // the MessageBoxA type: buttons, icon, default button
};

struct MenuItemInfo {
  UINT id = 0;
  std::string text;
  bool enabled = false;
  bool separator = false;
  RECT rect{};  // where it is drawn, on the screen
};

struct TrayIconInfo {
  HWND hwnd = nullptr;
  UINT id = 0;
  UINT callback = 0;
  HICON icon = nullptr;
  int icon_id = 0;  // the icon's resource number (LoadIconA), 0 when none or not from a resource
  std::string tip;
};

struct ComboExItemInfo {
  std::string text;
  int image = -1;
  int selected_image = -1;
  int overlay = 0;
  int indent = 0;
  bool operator==(const ComboExItemInfo&) const = default;
};

struct ListColumnInfo {
  std::string title;
  int width = 0;
  bool operator==(const ListColumnInfo&) const = default;
};

struct ListRowInfo {
  std::vector<std::string> texts;  // one per column, zero-width columns too
  int image = -1;                  // negative: none
  bool focused = false;
  bool selected = false;
  bool operator==(const ListRowInfo&) const = default;
};

// What the layer recorded: "beep" (detail: the MessageBeep type), "box" (caption|text|type) and
// "box-result" (caption|text|type|result), "menu" / "menu-result" (the chosen id), "tray".
struct Event {
  std::string kind;
  std::string detail;
};

class Driver {
 public:
  // Puts the machine on a virtual clock reading start_ms (unless it is virtual already).
  explicit Driver(std::uint64_t start_ms = 1000000);
  // A program still running gets WM_QUIT (and its windows are closed) until it ends.
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  // ----- the program -----
  void Start(std::function<int()> entry);
  bool Running() const;
  std::optional<int> ExitCode() const;
  // Lets the program (or the test thread's own windows) run until it waits again.
  void Idle();
  // Moves the clock forward, firing every timer that comes due on the way at its moment, in order.
  void Advance(std::uint64_t ms);

  // ----- finding and reading -----
  std::vector<HWND> TopLevelWindows() const;  // this process's, front first
  HWND FindWindow(const std::string& caption) const;  // a top-level window by its text, or NULL
  HWND Control(HWND dialog, int id) const { return GetDlgItem(dialog, id); }
  std::string Text(HWND hwnd) const;
  bool Visible(HWND hwnd) const { return IsWindowVisible(hwnd) != FALSE; }
  bool Enabled(HWND hwnd) const { return IsWindowEnabled(hwnd) != FALSE; }
  int Checked(HWND button) const;
  std::vector<std::string> ComboItems(HWND combo) const;
  int ComboSelection(HWND combo) const;
  RECT ScreenRect(HWND hwnd) const;

  // ----- acting as a user -----
  void MoveMouse(POINT screen);
  void Click(POINT screen);
  void Click(HWND hwnd);  // its centre
  void RightClick(POINT screen);
  void DoubleClick(POINT screen);
  void Drag(POINT from, POINT to);
  void Wheel(POINT screen, int notches);  // +1 a notch away from the user (up), -1 towards
  void Key(unsigned vk, unsigned modifiers = 0);  // down and up; modifiers as zx::present::kShift...
  void Type(const std::string& text);             // each character as its key (others as typed text)
  void ClickControl(HWND dialog, int id);
  // Opens the list, brings the row into view and clicks it, as a user picks an item.
  void ChooseComboItem(HWND combo, int index);
  bool ChooseComboItem(HWND combo, const std::string& text);

  // Extended combo boxes (ComboItems, ComboSelection and ChooseComboItem take them too).
  std::vector<ComboExItemInfo> ComboExItems(HWND comboex) const;
  // An IP address control's four fields as typed (empty: blank); Text gives "a.b.c.d".
  std::vector<std::string> IpFields(HWND ip) const;

  // ----- tab controls -----
  std::vector<std::string> TabLabels(HWND tab) const;
  int TabSelection(HWND tab) const;
  void ClickTab(HWND tab, int index);

  // ----- list views -----
  std::vector<ListColumnInfo> ListColumns(HWND list) const;
  std::vector<ListRowInfo> ListRows(HWND list) const;
  int ListTopRow(HWND list) const;
  // Scrolls the row into view with the scroll bar, as a user does, then clicks it.
  void ChooseListRow(HWND list, int row);
  void DoubleClickListRow(HWND list, int row);
  // Clicks the vertical scroll bar's arrows: + rows down, - rows up.
  void ScrollList(HWND list, int rows);

  // ----- the program's own thread -----
  // Runs fn on the program thread at its next wait (as if one of its messages did), then lets the
  // program run until it waits again, maybe in a loop fn started. Without a program: on this thread.
  void RunOnProgram(std::function<void()> fn);

  // ----- message boxes -----
  std::optional<MessageBoxInfo> MessageBox() const;  // the topmost box that is up
  // Presses the box's button with that id (Escape for IDCANCEL when it has no such button).
  void AnswerBox(int id);

  // ----- menus -----
  bool MenuOpen() const;
  std::vector<MenuItemInfo> MenuItems() const;
  void ChooseMenuItem(UINT id);  // clicks the item
  void DismissMenu();            // Escape

  // ----- the notification area -----
  std::vector<TrayIconInfo> TrayIcons() const;
  std::optional<TrayIconInfo> TrayIcon(UINT id) const;  // the first icon with that id
  void TrayClick(UINT id);
  void TrayDoubleClick(UINT id);
  void TrayRightClick(UINT id);

  // ----- the machine -----
  // WM_POWERBROADCAST to every top-level window of this process, as the system broadcasts it.
  void PowerEvent(WPARAM event);
  bool Screenshot(const std::filesystem::path& file, std::string* error = nullptr);
  bool WindowShot(HWND hwnd, const std::filesystem::path& file, std::string* error = nullptr);

  // ----- what happened -----
  std::vector<Event> Events() const;
  int Beeps() const;
  void ClearEvents();

 private:
  void Feed(int kind, POINT p, int button, unsigned vk, unsigned modifiers, const std::string& text);
  void PumpTestThread();
  void AdvanceTestThread(std::uint64_t target);
  void Resume();
  void BringListRowIntoView(HWND list, int row);
  std::optional<POINT> ListRowPoint(HWND list, int row) const;

  std::thread program_;
  std::uint64_t start_ms_;
};

}  // namespace zx::ui::test
