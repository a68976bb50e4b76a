// The lock-step test driver and the layer's event log.
#include "zx/ui/test_driver.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "desk.h"
#include "zx/ui/screen.h"

namespace zx::ui::detail {

namespace {

// Drives a program under test in lock step with the test thread on a virtual clock, and keeps a
// mutex-guarded log of UI events. The Baton is shared by both threads: the program runs only while
// program_turn is true. WaitHook, installed on the clock, hands the turn back each time the
// program's message loop is about to wait, and notes its next timer deadline. Driver methods fake
// input through the screen layer and then give the program one turn (Idle), or pump the test
// thread's own queue when no program runs. Build the Driver first and then Start the program; the
// destructor closes the program and joins it, or detaches it if it does not end.
struct Log {
  std::mutex lock;
  std::vector<zx::ui::test::Event> events;
};
// Allocated once and never deleted, so the log is not destroyed during static destruction at
// process exit.
Log& TheLog() {
  static Log* log = new Log;
  return *log;
}

// The baton: whose turn it is, and what the program's loop waits for.
struct Baton {
  std::mutex lock;
  std::condition_variable changed;
  // Set by the constructor and cleared by the destructor; while it is false WaitHook does nothing,
  // so every wait runs as normal.
  bool active = false;
  // True while the program thread may run; the test thread waits for it to turn false again, and
  // the program waits for it to turn true.
  bool program_turn = false;
  bool started = false;
  bool exited = false;
  // Set by the destructor; the program's next message-loop wait then posts WM_QUIT instead of
  // yielding.
  bool stopping = false;
  int exit_code = 0;
  // Thread ids that WaitHook compares with the waiting thread; 0 until they are set.
  DWORD program_thread = 0;
  DWORD test_thread = 0;
  std::optional<std::uint64_t> deadline;  // the program's next timer when it stopped
  // The test thread's own probe for its next timer (no program).
  bool probing = false;
  // Clock time the test thread's probe may run to; WaitHook sets probe_done once no timer falls at
  // or before it.
  std::uint64_t probe_target = 0;
  bool probe_done = false;
  std::function<void()> on_program;  // to run on the program thread at its next wait
};
// Same never-deleted singleton pattern as TheLog.
Baton& TheBaton() {
  static Baton* b = new Baton;
  return *b;
}

// Called by the clock before a thread waits. For the program thread it is the lock-step switch
// point, and for the test thread it is how AdvanceTestThread moves time from timer to timer. Every
// other thread, and every wait while the driver is inactive, returns at once.
void WaitHook(const zx::clock::WaitRequest& r) {
  Baton& b = TheBaton();
  std::unique_lock<std::mutex> guard(b.lock);
  if (!b.active) return;
  // Only message-loop waits of a started program that has not exited yield; apart from exiting,
  // this is where the program gives the turn back.
  if (b.started && !b.exited && r.thread_id == b.program_thread) {
    if (r.reason != zx::clock::WaitReason::kMessageLoop) return;  // Sleep and object waits run on
    // During shutdown the loop is told to quit instead of being parked, and the lock is released
    // before posting.
    if (b.stopping) {
      guard.unlock();
      PostQuitMessage(0);
      return;
    }
    // The deadline is saved before the turn flips, so Advance can read where the program's next
    // timer lies as soon as the test thread wakes.
    b.deadline = r.deadline;
    b.program_turn = false;
    b.changed.notify_all();
    b.changed.wait(guard, [&] { return b.program_turn; });
    // A function left by RunOnProgram runs here on the program thread with the lock released, so
    // it may call back into the driver; exchange clears it, so it runs once.
    if (b.on_program) {
      std::function<void()> fn = std::exchange(b.on_program, nullptr);
      guard.unlock();
      fn();
    }
    return;
  }
  if (r.thread_id == b.test_thread && r.reason == zx::clock::WaitReason::kMessageLoop) {
    // The test thread looks for its next timer up to the target, or ends the probe.
    const std::uint64_t target = b.probing ? b.probe_target : zx::clock::Now();
    guard.unlock();
    // Example: with probe target 1500 and a pending timer at 1200, the clock moves to 1200 so that
    // timer can fire. With no timer at or before 1500, the clock goes to 1500 and the probe ends.
    if (r.deadline && *r.deadline <= target) {
      zx::clock::AdvanceTo(*r.deadline);
    } else {
      zx::clock::AdvanceTo(target);
      std::lock_guard<std::mutex> again(b.lock);
      b.probe_done = true;
      // Posting WM_NULL to its own thread makes the pending WaitMessage return, so
      // AdvanceTestThread sees probe_done and stops looping.
      PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
    }
  }
}

}  // namespace

// Appends under the log mutex, so any thread may record.
void RecordEvent(const std::string& kind, const std::string& detail) {
  std::lock_guard<std::mutex> guard(TheLog().lock);
  TheLog().events.push_back(zx::ui::test::Event{kind, detail});
}

// True only on the test thread while a started program is still running.
bool DriverActiveOnThisThread() {
  Baton& b = TheBaton();
  std::lock_guard<std::mutex> guard(b.lock);
  return b.active && b.started && !b.exited && GetCurrentThreadId() == b.test_thread;
}

// Lets the test thread, when it would block on the program, hand over one turn and wait until the
// program waits again or exits. Returns false without doing anything when the caller is not the
// test thread of a running program.
bool DriverSendAcrossThreads(const std::function<bool()>& done) {
  if (!DriverActiveOnThisThread()) return false;
  Baton& b = TheBaton();
  std::unique_lock<std::mutex> guard(b.lock);
  b.program_turn = true;
  b.changed.notify_all();
  b.changed.wait(guard, [&] { return !b.program_turn || b.exited; });
  (void)done;
  return true;
}

}  // namespace zx::ui::detail

using namespace zx::ui::detail;

namespace zx::ui::test {

// Switches the clock to virtual time at start_ms unless it is already virtual. Then it resets
// every baton flag, so a Driver built after an earlier one starts clean, records the calling
// thread as the test thread, installs WaitHook and empties the event log.
Driver::Driver(std::uint64_t start_ms) : start_ms_(start_ms) {
  if (!zx::clock::IsVirtual()) zx::clock::UseVirtual(start_ms);
  Baton& b = TheBaton();
  {
    std::lock_guard<std::mutex> guard(b.lock);
    b.program_turn = b.started = b.exited = b.stopping = b.probing = b.probe_done = false;
    b.exit_code = 0;
    b.program_thread = 0;
    b.deadline.reset();
    b.active = true;
    b.test_thread = GetCurrentThreadId();
  }
  zx::clock::SetWaitHook(WaitHook);
  ClearEvents();
}

// Shutdown: with stopping set, each round posts WM_CLOSE to every live top-level window and gives
// the program a turn, in which its loop also sees stopping and quits; this goes on for up to 1000
// rounds.
Driver::~Driver() {
  Baton& b = TheBaton();
  if (program_.joinable()) {
    {
      std::lock_guard<std::mutex> guard(b.lock);
      b.stopping = true;
    }
    for (int round = 0; round < 1000 && Running(); ++round) {
      for (HWND h : TopLevelWindows())
        if (IsWindow(h)) PostMessageA(h, WM_CLOSE, 0, 0);
      Resume();
    }
    if (Running()) {
      // The program does not end: let it run on its own and leave it.
      std::lock_guard<std::mutex> guard(b.lock);
      // Clearing active makes WaitHook pass every later wait through, and setting program_turn
      // releases a parked program, so the detached thread keeps running freely.
      b.active = false;
      b.program_turn = true;
      b.changed.notify_all();
      program_.detach();
    } else {
      program_.join();
    }
  }
  // The hook is removed whether or not a program ran.
  zx::clock::SetWaitHook({});
  std::lock_guard<std::mutex> guard(b.lock);
  b.active = false;
}

// program_turn is set before the thread exists, so the wait below blocks until the program reaches
// its first message-loop wait or returns from entry.
void Driver::Start(std::function<int()> entry) {
  Baton& b = TheBaton();
  {
    std::lock_guard<std::mutex> guard(b.lock);
    b.started = true;
    b.exited = false;
    b.program_turn = true;
  }
  program_ = std::thread([entry = std::move(entry)] {
    Baton& bb = TheBaton();
    {
      std::lock_guard<std::mutex> guard(bb.lock);
      // Stored under the lock before entry runs, so WaitHook can recognise this thread from its
      // first wait.
      bb.program_thread = GetCurrentThreadId();
    }
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists from the start
    const int code = entry();
    // On return the exit code is stored and the turn is handed back, which wakes a Start or Resume
    // waiting on the test thread.
    std::lock_guard<std::mutex> guard(bb.lock);
    bb.exit_code = code;
    bb.exited = true;
    bb.program_turn = false;
    bb.changed.notify_all();
  });
  std::unique_lock<std::mutex> guard(b.lock);
  b.changed.wait(guard, [&] { return !b.program_turn || b.exited; });
}

bool Driver::Running() const {
  Baton& b = TheBaton();
  std::lock_guard<std::mutex> guard(b.lock);
  return b.started && !b.exited;
}

// Empty until the program has returned from entry.
std::optional<int> Driver::ExitCode() const {
  Baton& b = TheBaton();
  std::lock_guard<std::mutex> guard(b.lock);
  if (!b.exited) return std::nullopt;
  return b.exit_code;
}

// Gives the program one turn: it sets program_turn, then blocks until the program's next
// message-loop wait clears it or the program exits. Does nothing before Start or after exit.
void Driver::Resume() {
  Baton& b = TheBaton();
  std::unique_lock<std::mutex> guard(b.lock);
  if (!b.started || b.exited) return;
  b.program_turn = true;
  b.changed.notify_all();
  b.changed.wait(guard, [&] { return !b.program_turn || b.exited; });
}

// Drains the test thread's queue without blocking. Message filters see each message first under
// MSGF_DIALOGBOX. Messages for a window whose root is a dialog go through IsDialogMessageA so
// dialog keys work, and the rest are translated and dispatched.
void Driver::PumpTestThread() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (RunMsgFilter(&msg, MSGF_DIALOGBOX)) continue;
    HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    Window* w = root ? FindLive(root) : nullptr;
    if (w && w->dialog && IsDialogMessageA(root, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// One step of progress after an action: the program gets a turn if it runs, otherwise the test
// thread handles what was posted to it.
void Driver::Idle() {
  if (Running()) Resume();
  else
    PumpTestThread();
}

// Moves virtual time to target on the test thread alone, firing its timers in order. Each round
// pumps, arms the probe and calls WaitMessage; WaitHook then moves the clock to the next timer
// deadline at or before target, or to target itself, which ends the probe. Example: now 1000,
// target 1500 and timers at 1200 and 1400 take three rounds.
void Driver::AdvanceTestThread(std::uint64_t target) {
  Baton& b = TheBaton();
  for (;;) {
    PumpTestThread();
    {
      std::lock_guard<std::mutex> guard(b.lock);
      b.probing = true;
      b.probe_target = target;
      b.probe_done = false;
    }
    WaitMessage();
    bool done = false;
    {
      std::lock_guard<std::mutex> guard(b.lock);
      done = b.probe_done;
      b.probing = false;
    }
    if (done) break;
  }
  // A final pump handles whatever the last round posted.
  PumpTestThread();
}

// With a program running, timers fire one by one. While the program's saved next deadline lies at
// or before target, the clock moves to it and the program gets a turn, after which it yields with
// a fresh deadline. Example: now 0, ms 100 and deadlines 30, then 70, then 150 give turns at 30
// and 70; then the clock goes to 100 for a last turn.
void Driver::Advance(std::uint64_t ms) {
  const std::uint64_t target = zx::clock::Now() + ms;
  if (!Running()) {
    AdvanceTestThread(target);
    return;
  }
  Baton& b = TheBaton();
  for (;;) {
    std::optional<std::uint64_t> next;
    {
      std::lock_guard<std::mutex> guard(b.lock);
      next = b.deadline;
    }
    // Stops when the program exits, has no timer, or has its next timer past target.
    if (!Running() || !next || *next > target) break;
    zx::clock::AdvanceTo(*next);
    Resume();
  }
  zx::clock::AdvanceTo(target);
  Resume();
}

// Keeps only the handles the desk still knows as live, in the desk's own order.
std::vector<HWND> Driver::TopLevelWindows() const {
  std::vector<HWND> out;
  for (HWND h : TheDesk().top_levels)
    if (FindLive(h)) out.push_back(h);
  return out;
}

// Returns the first live top-level window whose text equals caption exactly, or nullptr when none
// does.
HWND Driver::FindWindow(const std::string& caption) const {
  for (HWND h : TopLevelWindows())
    if (Text(h) == caption) return h;
  return nullptr;
}

// Empty for an unknown handle. For these classes the text is read through GetWindowTextA, at most
// 4095 bytes, because the control reports it itself; other windows return the stored text.
std::string Driver::Text(HWND hwnd) const {
  Window* w = Find(hwnd);
  if (!w) return "";
  if (IsClass(hwnd, "combobox") || IsClass(hwnd, "edit") || IsClass(hwnd, "comboboxex32") ||
      IsClass(hwnd, "sysipaddress32")) {
    char buf[4096] = {};
    GetWindowTextA(hwnd, buf, sizeof buf);
    return buf;
  }
  return w->text;
}

int Driver::Checked(HWND button) const { return static_cast<int>(SendMessageA(button, BM_GETCHECK, 0, 0)); }

// CB_GETLBTEXTLEN can return a negative error, which the max turns into an empty string; the
// string is sized to the length so CB_GETLBTEXT fills it in place.
std::vector<std::string> Driver::ComboItems(HWND combo) const {
  std::vector<std::string> out;
  const int n = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    std::string s(static_cast<size_t>(std::max<LRESULT>(0, SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0))), '\0');
    SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
    out.push_back(s);
  }
  return out;
}

int Driver::ComboSelection(HWND combo) const { return static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0)); }

RECT Driver::ScreenRect(HWND hwnd) const {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

// Builds one input event, hands it to the screen layer, then runs one Idle step. Key events ignore
// p and take the desk's current cursor position instead.
void Driver::Feed(int kind, POINT p, int button, unsigned vk, unsigned modifiers, const std::string& text) {
  present::InputEvent e;
  e.kind = static_cast<present::InputEvent::Kind>(kind);
  e.x = p.x;
  e.y = p.y;
  e.button = button;
  e.vk = vk;
  e.modifiers = modifiers;
  e.text = text;
  if (kind == static_cast<int>(present::InputEvent::Kind::kKeyDown) ||
      kind == static_cast<int>(present::InputEvent::Kind::kKeyUp)) {
    e.x = TheDesk().cursor.x;
    e.y = TheDesk().cursor.y;
  }
  zx::ui::screen::InjectInput(e);
  Idle();
}

using Kind = present::InputEvent::Kind;

void Driver::MoveMouse(POINT p) { Feed(static_cast<int>(Kind::kMouseMove), p, 0, 0, 0, ""); }

// Left click: a move to p, then button 1 down and up, each followed by its own Idle step.
void Driver::Click(POINT p) {
  MoveMouse(p);
  Feed(static_cast<int>(Kind::kButtonDown), p, 1, 0, 0, "");
  Feed(static_cast<int>(Kind::kButtonUp), p, 1, 0, 0, "");
}

void Driver::Click(HWND hwnd) {
  RECT r = ScreenRect(hwnd);
  Click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

// Same as Click but with button 3.
void Driver::RightClick(POINT p) {
  MoveMouse(p);
  Feed(static_cast<int>(Kind::kButtonDown), p, 3, 0, 0, "");
  Feed(static_cast<int>(Kind::kButtonUp), p, 3, 0, 0, "");
}

// Two full clicks at the same point, with no clock change between them.
void Driver::DoubleClick(POINT p) {
  Click(p);
  Click(p);
}

// The move to the midpoint adds one mouse move in between while the button is held.
void Driver::Drag(POINT from, POINT to) {
  MoveMouse(from);
  Feed(static_cast<int>(Kind::kButtonDown), from, 1, 0, 0, "");
  MoveMouse(POINT{(from.x + to.x) / 2, (from.y + to.y) / 2});
  MoveMouse(to);
  Feed(static_cast<int>(Kind::kButtonUp), to, 1, 0, 0, "");
}

// Built by hand because Feed has no wheel field; notches is passed on as given.
void Driver::Wheel(POINT p, int notches) {
  MoveMouse(p);
  present::InputEvent e;
  e.kind = Kind::kWheel;
  e.x = p.x;
  e.y = p.y;
  e.wheel = notches;
  zx::ui::screen::InjectInput(e);
  Idle();
}

// Down and up for one virtual key; both carry the same modifiers.
void Driver::Key(unsigned vk, unsigned modifiers) {
  Feed(static_cast<int>(Kind::kKeyDown), {}, 0, vk, modifiers, "");
  Feed(static_cast<int>(Kind::kKeyUp), {}, 0, vk, modifiers, "");
}

// Turns each ASCII character into the virtual key, plus Shift where needed, that a US layout types
// it with, and sends everything else as text.
void Driver::Type(const std::string& text) {
  static const std::string shifted_digits = ")!@#$%^&*(";
  struct Punct {
    char plain, shifted;
    unsigned vk;
  };
  static const Punct punct[] = {{'-', '_', VK_OEM_MINUS}, {'=', '+', VK_OEM_PLUS}, {',', '<', VK_OEM_COMMA},
                                {'.', '>', VK_OEM_PERIOD}, {';', ':', VK_OEM_1},   {'/', '?', VK_OEM_2},
                                {'`', '~', VK_OEM_3},     {'[', '{', VK_OEM_4},   {'\\', '|', VK_OEM_5},
                                {']', '}', VK_OEM_6},     {'\'', '"', VK_OEM_7}};
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    unsigned vk = 0, mods = 0;
    if (c >= 'a' && c <= 'z') vk = c - 'a' + 'A';
    else if (c >= 'A' && c <= 'Z') {
      vk = c;
      mods = present::kShift;
    } else if (c >= '0' && c <= '9')
      vk = c;
    else if (c == ' ')
      vk = VK_SPACE;
    else if (c == '\b')
      vk = VK_BACK;
    else if (c == '\t')
      vk = VK_TAB;
    else if (c == '\n' || c == '\r')
      vk = VK_RETURN;
    else if (auto pos = shifted_digits.find(static_cast<char>(c)); pos != std::string::npos) {
      // A shifted digit maps by its position in shifted_digits: '@' at index 2 becomes key '2'
      // with Shift.
      vk = static_cast<unsigned>('0' + pos);
      mods = present::kShift;
    } else {
      // A punctuation character matches either the plain or the shifted member of one table entry;
      // the shifted match adds Shift.
      for (const Punct& p : punct) {
        if (c == static_cast<unsigned char>(p.plain)) vk = p.vk;
        if (c == static_cast<unsigned char>(p.shifted)) {
          vk = p.vk;
          mods = present::kShift;
        }
      }
    }
    if (vk) {
      Key(vk, mods);
      continue;
    }
    // Any other character (non-ASCII text) arrives as typed text, one UTF-8 sequence at a time.
    size_t len = 1;
    while (i + len < text.size() && (static_cast<unsigned char>(text[i + len]) & 0xC0) == 0x80) ++len;
    // The lead byte and its continuation bytes go out together as one key-down with no virtual
    // key; the line below then skips past the continuation bytes.
    Feed(static_cast<int>(Kind::kKeyDown), {}, 0, 0, 0, text.substr(i, len));
    i += len - 1;
  }
}

// Does nothing when the dialog has no control with that id.
void Driver::ClickControl(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  if (c) Click(c);
}

// Works on the inner combo of a ComboBoxEx. If no drop-down list is open, a click 6 pixels inside
// the right edge at mid height opens it. Returns without clicking when the row has no rectangle.
void Driver::ChooseComboItem(HWND combo, int index) {
  if (HWND inner = ComboInsideComboEx(combo)) combo = inner;
  if (!ComboListOf(combo)) {
    RECT r = ScreenRect(combo);
    Click(POINT{r.right - 6, (r.top + r.bottom) / 2});  // the arrow opens both kinds
  }
  RECT row{};
  if (!ComboListRowRect(combo, index, &row)) return;
  Idle();  // the list repaints with the row in view
  // The rectangle is read again after the repaint, because the row can move once the list scrolls
  // it into view.
  ComboListRowRect(combo, index, &row);
  Click(POINT{(row.left + row.right) / 2, (row.top + row.bottom) / 2});
}

// Chooses the first item whose text matches exactly; returns false, with no click, when none does.
bool Driver::ChooseComboItem(HWND combo, const std::string& text) {
  std::vector<std::string> items = ComboItems(combo);
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] == text) {
      ChooseComboItem(combo, static_cast<int>(i));
      return true;
    }
  return false;
}

// Stops at the first item CBEM_GETITEMA fails on, so the result can be shorter than the count;
// text is cut to the 1024-byte buffer.
std::vector<ComboExItemInfo> Driver::ComboExItems(HWND comboex) const {
  std::vector<ComboExItemInfo> out;
  const int n = static_cast<int>(SendMessageA(comboex, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[1024] = {};
    COMBOBOXEXITEMA item{};
    item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_OVERLAY | CBEIF_INDENT;
    item.iItem = i;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    if (!SendMessageA(comboex, CBEM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) break;
    out.push_back(ComboExItemInfo{text, item.iImage, item.iSelectedImage, item.iOverlay, item.iIndent});
  }
  return out;
}

std::vector<std::string> Driver::IpFields(HWND ip) const { return IpAddressFields(ip); }

// ----- tab controls -----

std::vector<std::string> Driver::TabLabels(HWND tab) const {
  std::vector<std::string> out;
  // Labels longer than the 255 bytes the buffer holds are cut.
  const int n = static_cast<int>(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[256] = {};
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(tab, TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    out.push_back(text);
  }
  return out;
}

int Driver::TabSelection(HWND tab) const { return static_cast<int>(SendMessageA(tab, TCM_GETCURSEL, 0, 0)); }

// The item rectangle comes back in the tab's client coordinates and is turned into screen
// coordinates before its centre is clicked; an index with no rectangle does nothing.
void Driver::ClickTab(HWND tab, int index) {
  RECT r{};
  if (!SendMessageA(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r))) return;
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(tab, &p);
  Click(p);
}

// ----- list views -----

namespace {

// Text of one cell, limited to a 4096-byte buffer; subitem 0 is the item's own label.
std::string ListText(HWND list, int row, int subitem) {
  std::vector<char> buffer(4096, '\0');
  LVITEMA item{};
  item.iSubItem = subitem;
  item.pszText = buffer.data();
  item.cchTextMax = static_cast<int>(buffer.size());
  SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return buffer.data();
}

}  // namespace

// Walks the columns from 0 until LVM_GETCOLUMNA fails, reading each title and width.
std::vector<ListColumnInfo> Driver::ListColumns(HWND list) const {
  std::vector<ListColumnInfo> out;
  for (int c = 0;; ++c) {
    char title[256] = {};
    LVCOLUMNA col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.pszText = title;
    col.cchTextMax = sizeof title;
    if (!SendMessageA(list, LVM_GETCOLUMNA, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col))) break;
    out.push_back(ListColumnInfo{title, col.cx});
  }
  return out;
}

// Each row gets one text per column, read by that column's subitem index, in column order.
std::vector<ListRowInfo> Driver::ListRows(HWND list) const {
  std::vector<int> subitems;
  for (int c = 0;; ++c) {
    LVCOLUMNA col{};
    col.mask = LVCF_SUBITEM;
    if (!SendMessageA(list, LVM_GETCOLUMNA, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col))) break;
    subitems.push_back(col.iSubItem);
  }
  // With no columns the list still yields the item label as the single text.
  if (subitems.empty()) subitems.push_back(0);
  std::vector<ListRowInfo> out;
  const int n = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < n; ++row) {
    ListRowInfo info;
    for (int subitem : subitems) info.texts.push_back(ListText(list, row, subitem));
    LVITEMA item{};
    item.mask = LVIF_IMAGE | LVIF_STATE;
    item.iItem = row;
    item.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
    SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    // Any negative image index is reported as -1.
    info.image = item.iImage < 0 ? -1 : item.iImage;
    info.focused = (item.state & LVIS_FOCUSED) != 0;
    info.selected = (item.state & LVIS_SELECTED) != 0;
    out.push_back(std::move(info));
  }
  return out;
}

int Driver::ListTopRow(HWND list) const { return static_cast<int>(SendMessageA(list, LVM_GETTOPINDEX, 0, 0)); }

// Does nothing for a row outside 0..count-1. Gives up after 2*count+4 clicks, or when the scroll
// bar offers no spot to click.
void Driver::BringListRowIntoView(HWND list, int row) {
  const int n = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  if (row < 0 || row >= n) return;
  // Page clicks while far off, arrow clicks when near; each press moves the view, so this ends.
  for (int round = 0; round < 2 * n + 4; ++round) {
    const int top = ListTopRow(list);
    const int per_page = static_cast<int>(SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0));
    if (row >= top && row < top + per_page) return;
    const bool down = row >= top + per_page;
    // Distance counts from the last visible row when the target is below, or from the top row when
    // it is above. With top 10 and 5 per page, rows 10 to 14 show, so row 30 is 16 away and gets a
    // page click, while row 16 is 2 away and gets a line click.
    const int distance = down ? row - (top + per_page - 1) : top - row;
    POINT p{};
    const bool page = distance >= per_page &&
                      ListBarPoint(list, down ? ListBarSpot::kPageDown : ListBarSpot::kPageUp, &p);
    if (!page && !ListBarPoint(list, down ? ListBarSpot::kLineDown : ListBarSpot::kLineUp, &p)) return;
    Click(p);
  }
}

// Screen point for clicking a row: 8 pixels into its selection bounds, clamped to the visible
// client width, at mid height; empty when the list gives no rectangle. For example, a row whose
// left edge is at -20 after horizontal scrolling yields x 0.
std::optional<POINT> Driver::ListRowPoint(HWND list, int row) const {
  RECT r{};
  // LVM_GETITEMRECT reads which bounds to return from the left member.
  r.left = LVIR_SELECTBOUNDS;
  if (!SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r))) return std::nullopt;
  RECT client{};
  GetClientRect(list, &client);
  POINT p{std::clamp<LONG>(r.left + 8, 0, std::max<LONG>(0, std::min(r.right, client.right) - 1)), (r.top + r.bottom) / 2};
  ClientToScreen(list, &p);
  return p;
}

// Scrolls first so the point lands on the row; there is no click when no point is found.
void Driver::ChooseListRow(HWND list, int row) {
  BringListRowIntoView(list, row);
  if (std::optional<POINT> p = ListRowPoint(list, row)) Click(*p);
}

void Driver::DoubleClickListRow(HWND list, int row) {
  BringListRowIntoView(list, row);
  if (std::optional<POINT> p = ListRowPoint(list, row)) DoubleClick(*p);
}

// Clicks the line arrow once per row, downward for a positive count; stops early if no arrow spot
// exists.
void Driver::ScrollList(HWND list, int rows) {
  for (int i = 0; i < std::abs(rows); ++i) {
    POINT p{};
    if (!ListBarPoint(list, rows > 0 ? ListBarSpot::kLineDown : ListBarSpot::kLineUp, &p)) return;
    Click(p);
  }
}

// Without a running program, fn runs here and the test thread's queue is pumped. Otherwise fn is
// parked in the baton and one Resume lets WaitHook run it on the program thread; Resume returns
// once the program waits again.
void Driver::RunOnProgram(std::function<void()> fn) {
  if (!Running()) {
    fn();
    PumpTestThread();
    return;
  }
  {
    Baton& b = TheBaton();
    std::lock_guard<std::mutex> guard(b.lock);
    b.on_program = std::move(fn);
  }
  Resume();
}

// Returns the first window in ZOrder() that is a live, visible message box whose dialog has not
// ended.
std::optional<MessageBoxInfo> Driver::MessageBox() const {
  for (HWND h : ZOrder()) {
    Window* w = FindLive(h);
    if (!w || !w->dialog || !w->dialog->message_box || !w->Visible() || w->dialog->ended) continue;
    return MessageBoxInfo{h, w->dialog->box_text, w->text, w->dialog->box_flags};
  }
  return std::nullopt;
}

// Clicks the box's button with that id; when the box has no such button and id is IDCANCEL, Escape
// is pressed instead. Nothing happens when no box is shown.
void Driver::AnswerBox(int id) {
  std::optional<MessageBoxInfo> box = MessageBox();
  if (!box) return;
  HWND button = GetDlgItem(box->hwnd, id);
  if (button) Click(button);
  else if (id == IDCANCEL)
    Key(VK_ESCAPE);
}

bool Driver::MenuOpen() const { return OpenMenuWindow() != nullptr; }

std::vector<MenuItemInfo> Driver::MenuItems() const {
  std::vector<MenuItemInfo> out;
  for (const MenuItemView& v : OpenMenuItems()) out.push_back(MenuItemInfo{v.id, v.text, v.enabled, v.separator, v.rect});
  return out;
}

// Clicks the centre of the first non-separator item with that id in the open menu; otherwise
// nothing happens.
void Driver::ChooseMenuItem(UINT id) {
  for (const MenuItemView& v : OpenMenuItems())
    if (v.id == id && !v.separator) {
      const POINT p{(v.rect.left + v.rect.right) / 2, (v.rect.top + v.rect.bottom) / 2};
      Click(p);
      return;
    }
}

void Driver::DismissMenu() { Key(VK_ESCAPE); }

// Each entry also carries the icon's resource id as zx::gdi::IconResourceId reports it.
std::vector<TrayIconInfo> Driver::TrayIcons() const {
  std::vector<TrayIconInfo> out;
  for (const detail::TrayIcon& t : detail::TrayIcons())
    out.push_back(TrayIconInfo{t.hwnd, t.id, t.callback, t.icon, zx::gdi::IconResourceId(t.icon), t.tip});
  return out;
}

std::optional<TrayIconInfo> Driver::TrayIcon(UINT id) const {
  for (const TrayIconInfo& t : TrayIcons())
    if (t.id == id) return t;
  return std::nullopt;
}

namespace {
// Centre of the tray slot at the icon's index; {-1, -1} marks an unknown id, which the tray click
// methods check before clicking.
POINT TrayPoint(UINT id) {
  auto& icons = detail::TrayIcons();
  for (size_t i = 0; i < icons.size(); ++i)
    if (icons[i].id == id) {
      RECT r = TrayIconRect(i);
      return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
  return POINT{-1, -1};
}
}  // namespace

void Driver::TrayClick(UINT id) {
  POINT p = TrayPoint(id);
  if (p.x >= 0) Click(p);
}

void Driver::TrayDoubleClick(UINT id) {
  POINT p = TrayPoint(id);
  if (p.x >= 0) DoubleClick(p);
}

void Driver::TrayRightClick(UINT id) {
  POINT p = TrayPoint(id);
  if (p.x >= 0) RightClick(p);
}

// Posts the power message to each live top-level window, then runs one Idle step for them to
// handle it.
void Driver::PowerEvent(WPARAM event) {
  for (HWND h : TopLevelWindows()) PostMessageA(h, WM_POWERBROADCAST, event, 0);
  Idle();
}

bool Driver::Screenshot(const std::filesystem::path& file, std::string* error) {
  return zx::ui::screen::Screenshot(file, error);
}

bool Driver::WindowShot(HWND hwnd, const std::filesystem::path& file, std::string* error) {
  return zx::ui::screen::WindowShot(hwnd, file, error);
}

// Returns a copy taken under the lock, so later records do not change it.
std::vector<Event> Driver::Events() const {
  std::lock_guard<std::mutex> guard(TheLog().lock);
  return TheLog().events;
}

// Counts the logged events whose kind is exactly beep.
int Driver::Beeps() const {
  int n = 0;
  for (const Event& e : Events()) n += e.kind == "beep";
  return n;
}

void Driver::ClearEvents() {
  std::lock_guard<std::mutex> guard(TheLog().lock);
  TheLog().events.clear();
}

}  // namespace zx::ui::test
