// Window classes, window records, the window tree and z-order, window data, and the window manager that
// the kernel's message queue calls.
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "desk.h"
#include "win32/errors.h"

namespace zx::ui::detail {

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

Desk& TheDesk() {
  static Desk* desk = new Desk;  // never destroyed: windows may be touched during exit
  return *desk;
}

namespace {

// This process's id, asked of the system once (and again in a forked child): every message to a window
// looks at it to tell this process's windows from another's.
std::atomic<std::uint64_t> g_own_pid{0};
void ForgetOwnPid() { g_own_pid.store(0, std::memory_order_relaxed); }
std::uint64_t OwnPid() {
  std::uint64_t pid = g_own_pid.load(std::memory_order_relaxed);
  if (pid == 0) {
    [[maybe_unused]] static const bool kForgottenInChildren = ::pthread_atfork(nullptr, nullptr, ForgetOwnPid) == 0;
    pid = static_cast<std::uint64_t>(::getpid());
    g_own_pid.store(pid, std::memory_order_relaxed);
  }
  return pid;
}

std::uint64_t Key(HWND hwnd) { return reinterpret_cast<std::uint64_t>(hwnd); }

// Class names as a template or a program names them: text, or an atom of a built-in class.
std::string ClassNameFrom(LPCSTR name) {
  if (!name) return "";
  if (IS_INTRESOURCE(name)) {
    switch (reinterpret_cast<ULONG_PTR>(name)) {
      case ZX_ATOM_BUTTON: return "button";
      case ZX_ATOM_EDIT: return "edit";
      case ZX_ATOM_STATIC: return "static";
      case ZX_ATOM_LISTBOX: return "listbox";
      case ZX_ATOM_SCROLLBAR: return "scrollbar";
      case ZX_ATOM_COMBOBOX: return "combobox";
      case 0x8002: return "#32770";
      default: break;
    }
    for (auto& [key, cls] : TheDesk().classes)
      if (static_cast<ULONG_PTR>(std::hash<std::string>{}(key) % 0x3FFF + 0xC000) ==
          reinterpret_cast<ULONG_PTR>(name))
        return key;
    return "";
  }
  return Lower(name);
}


void RemoveFromList(std::vector<HWND>& list, HWND hwnd) { std::erase(list, hwnd); }

void InsertAt(std::vector<HWND>& list, size_t index, HWND hwnd) {
  list.push_back(hwnd);
  if (index < list.size() - 1)
    std::rotate(list.begin() + static_cast<std::ptrdiff_t>(index), list.end() - 1, list.end());
}

}  // namespace

Window* Find(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto& windows = TheDesk().windows;
  auto it = windows.find(Key(hwnd));
  return it == windows.end() ? nullptr : it->second.get();
}

Window* FindLive(HWND hwnd) {
  Window* w = Find(hwnd);
  return (w && !w->destroying) ? w : nullptr;
}

bool IsRemote(HWND hwnd) {
  std::uint64_t v = Key(hwnd);
  return hwnd && (v >> 32) != 0 && (v >> 32) != OwnPid();
}

std::uint32_t ProcessOf(HWND hwnd) { return static_cast<std::uint32_t>(Key(hwnd) >> 32); }

HWND Root(HWND hwnd) {
  Window* w = Find(hwnd);
  while (w && w->IsChild() && w->parent) {
    Window* p = Find(w->parent);
    if (!p) break;
    w = p;
  }
  return w ? w->hwnd : nullptr;
}

std::string ClassNameLower(const Window& w) { return Lower(w.cls->name); }

bool IsClass(HWND hwnd, const char* lower_name) {
  Window* w = Find(hwnd);
  return w && ClassNameLower(*w) == lower_name;
}

LRESULT CallProc(Window& w, UINT msg, WPARAM wp, LPARAM lp) {
  WNDPROC proc = w.proc;
  HWND hwnd = w.hwnd;
  return proc ? proc(hwnd, msg, wp, lp) : DefWindowProcA(hwnd, msg, wp, lp);
}

void NotifyParent(HWND control, UINT code) {
  Window* w = FindLive(control);
  if (!w || !w->parent) return;
  Send(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), code), reinterpret_cast<LPARAM>(control));
}

LRESULT NotifyParent(HWND control, UINT code, NMHDR* hdr) {
  Window* w = FindLive(control);
  if (!w || !w->parent || !hdr) return 0;
  hdr->hwndFrom = control;
  hdr->idFrom = static_cast<UINT_PTR>(w->id);
  hdr->code = code;
  return Send(w->parent, WM_NOTIFY, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(hdr));
}

// ----- hooks -----

namespace {

struct Hook {
  int kind;
  HOOKPROC proc;
  DWORD thread;
  HHOOK handle;
};
std::vector<Hook>& Hooks() {
  static std::vector<Hook>* hooks = new std::vector<Hook>;
  return *hooks;
}
std::uintptr_t g_next_hook = 0x40;

std::vector<Hook> HooksOf(int kind) {
  std::vector<Hook> out;
  DWORD tid = GetCurrentThreadId();
  for (auto it = Hooks().rbegin(); it != Hooks().rend(); ++it)
    if (it->kind == kind && it->thread == tid) out.push_back(*it);
  return out;
}

}  // namespace

bool RunCbtCreate(HWND hwnd, CREATESTRUCTA* cs) {
  for (const Hook& h : HooksOf(WH_CBT)) {
    CBT_CREATEWNDA data{cs, HWND_TOP};
    if (h.proc(HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&data))) return false;
  }
  return true;
}

void RunCbtDestroy(HWND hwnd) {
  for (const Hook& h : HooksOf(WH_CBT)) h.proc(HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hwnd), 0);
}

bool RunMsgFilter(MSG* msg, int code) {
  for (const Hook& h : HooksOf(WH_MSGFILTER))
    if (h.proc(code, 0, reinterpret_cast<LPARAM>(msg))) return true;
  return false;
}

// ----- the kernel's window manager -----

namespace {

class Manager final : public zx::message::WindowManager {
 public:
  DWORD WindowThread(HWND hwnd) override {
    Window* w = Find(hwnd);
    return w ? w->thread : 0;
  }
  LRESULT Dispatch(const MSG& msg) override {
    if (msg.message == kMsgCrossSend || msg.message == kMsgRemoteSend) {
      if (msg.message == kMsgRemoteSend) HandleRemoteSend(msg.wParam, msg.lParam);
      else
        HandleCrossSend(msg.lParam);
      return 0;
    }
    Window* w = FindLive(msg.hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    if (msg.message == WM_PAINT) return CallProc(*w, WM_PAINT, 0, 0);
    return CallProc(*w, msg.message, msg.wParam, msg.lParam);
  }
  BOOL PostElsewhere(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (IsRemote(hwnd)) return PostRemote(hwnd, message, wParam, lParam);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  bool PassesFilter(HWND hwnd, HWND filter) override { return hwnd == filter || ::IsChild(filter, hwnd); }
  bool PendingPaint(HWND filter, MSG* msg) override { return FindPendingPaint(filter, msg); }
  BOOL Translate(const MSG& msg) override;
  POINT CursorPos() override { return TheDesk().cursor; }

  static void HandleCrossSend(LPARAM lp);
};

}  // namespace

// A SendMessage from another thread of this process, carried through the target's queue.
struct SentRecord {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
  LRESULT result = 0;
  std::atomic<bool> done{false};
};

void Manager::HandleCrossSend(LPARAM lp) {
  auto* record = reinterpret_cast<SentRecord*>(lp);
  record->result = Send(record->hwnd, record->msg, record->wp, record->lp);
  record->done = true;
}

BOOL Manager::Translate(const MSG& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return FALSE;
  const unsigned vk = static_cast<unsigned>(msg.wParam);
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  if (vk == VK_F1 && msg.message == WM_KEYDOWN && !shift && !control && FindLive(msg.hwnd)) {
    // Help for the window the key went to (the focus); DefWindowProc passes it up the parents.
    HELPINFO help{sizeof(HELPINFO), HELPINFO_WINDOW, GetDlgCtrlID(msg.hwnd), msg.hwnd, 0, TheDesk().cursor};
    Send(msg.hwnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
    return FALSE;
  }
  int ch = -1;
  if (vk >= 'A' && vk <= 'Z') {
    ch = control ? static_cast<int>(vk - 'A' + 1) : (shift ? static_cast<int>(vk) : static_cast<int>(vk - 'A' + 'a'));
  } else if (vk >= '0' && vk <= '9') {
    static const char shifted[] = ")!@#$%^&*(";
    ch = shift ? shifted[vk - '0'] : static_cast<int>(vk);
  } else {
    switch (vk) {
      case VK_BACK: ch = 8; break;
      case VK_TAB: ch = 9; break;
      case VK_RETURN: ch = 13; break;
      case VK_ESCAPE: ch = 27; break;
      case VK_SPACE: ch = ' '; break;
      case VK_OEM_MINUS: ch = shift ? '_' : '-'; break;
      case VK_OEM_PLUS: ch = shift ? '+' : '='; break;
      case VK_OEM_COMMA: ch = shift ? '<' : ','; break;
      case VK_OEM_PERIOD: ch = shift ? '>' : '.'; break;
      case VK_OEM_1: ch = shift ? ':' : ';'; break;
      case VK_OEM_2: ch = shift ? '?' : '/'; break;
      case VK_OEM_3: ch = shift ? '~' : '`'; break;
      case VK_OEM_4: ch = shift ? '{' : '['; break;
      case VK_OEM_5: ch = shift ? '|' : '\\'; break;
      case VK_OEM_6: ch = shift ? '}' : ']'; break;
      case VK_OEM_7: ch = shift ? '"' : '\''; break;
      default: break;
    }
  }
  if (ch < 0) return FALSE;
  PostMessageA(msg.hwnd, msg.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, static_cast<WPARAM>(ch), msg.lParam);
  return TRUE;
}

namespace {
Manager& TheManager() {
  static Manager* manager = new Manager;
  return *manager;
}
}  // namespace

void EnsureManager() {
  static bool installed = [] {
    zx::message::SetWindowManager(&TheManager());
    RegisterBuiltinClasses();
    return true;
  }();
  (void)installed;
}

// Installed when the program starts, so PostMessage reaches other processes' windows even before this
// process has a window of its own.
[[maybe_unused]] const bool g_manager_installed = (EnsureManager(), true);

LRESULT Send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (IsRemote(hwnd)) return SendRemote(hwnd, msg, wp, lp);
  Window* w = Find(hwnd);  // a window being destroyed still gets messages
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (w->thread == GetCurrentThreadId() || msg == WM_NCHITTEST || msg == WM_GETDLGCODE || msg == WM_GETTEXT ||
      msg == WM_GETTEXTLENGTH)
    return CallProc(*w, msg, wp, lp);
  // Another thread's window: the message travels through that thread's queue and we wait for it.
  auto record = std::make_shared<SentRecord>();
  record->hwnd = hwnd;
  record->msg = msg;
  record->wp = wp;
  record->lp = lp;
  if (!PostMessageA(hwnd, kMsgCrossSend, 0, reinterpret_cast<LPARAM>(record.get()))) return 0;
  auto done = [record] { return record->done.load(); };
  if (!DriverSendAcrossThreads(done)) {
    while (!done() && FindLive(hwnd)) ::usleep(1000);
  }
  // A record not yet handled stays alive with the queue's message pointing at it.
  if (!done()) {
    static std::vector<std::shared_ptr<SentRecord>>* pending = new std::vector<std::shared_ptr<SentRecord>>;
    pending->push_back(record);
    return 0;
  }
  return record->result;
}

// ----- geometry -----

namespace {

struct Frame {
  int left = 0, top = 0, right = 0, bottom = 0;
};

Frame FrameOf(DWORD style, DWORD ex_style) {
  int border = 0;
  if ((style & WS_THICKFRAME)) border = 4;
  else if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_DLGFRAME) || (ex_style & WS_EX_DLGMODALFRAME))
    border = 3;
  else if (style & WS_BORDER)
    border = 1;
  if (ex_style & WS_EX_CLIENTEDGE) border += 2;
  if (ex_style & WS_EX_STATICEDGE) border += 1;
  Frame f{border, border, border, border};
  if ((style & WS_CAPTION) == WS_CAPTION) f.top += (ex_style & WS_EX_TOOLWINDOW) ? 16 : 18;
  return f;
}

}  // namespace

RECT ClientInWindow(const Window& w) {
  Frame f = FrameOf(w.style, w.ex_style);
  RECT r{f.left, f.top, (w.rect.right - w.rect.left) - f.right, (w.rect.bottom - w.rect.top) - f.bottom};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

POINT WindowOriginOnScreen(const Window& w) {
  POINT p{w.rect.left, w.rect.top};
  if (w.IsChild() && w.parent) {
    if (Window* parent = Find(w.parent)) {
      POINT o = ClientOriginOnScreen(*parent);
      p.x += o.x;
      p.y += o.y;
    }
  }
  return p;
}

POINT ClientOriginOnScreen(const Window& w) {
  POINT p = WindowOriginOnScreen(w);
  RECT c = ClientInWindow(w);
  return POINT{p.x + c.left, p.y + c.top};
}

POINT WindowOriginInRoot(const Window& w) {
  POINT p = WindowOriginOnScreen(w);
  Window* root = Find(Root(w.hwnd));
  if (!root) return p;
  return POINT{p.x - root->rect.left, p.y - root->rect.top};
}

RECT VisibleClientInRoot(const Window& w) {
  POINT origin = WindowOriginInRoot(w);
  RECT c = ClientInWindow(w);
  RECT r = gdi::Offset(c, origin.x, origin.y);
  const Window* cur = &w;
  while (cur->IsChild() && cur->parent) {
    const Window* p = Find(cur->parent);
    if (!p) break;
    POINT po = WindowOriginInRoot(*p);
    RECT pc = gdi::Offset(ClientInWindow(*p), po.x, po.y);
    r = gdi::Intersect(r, pc);
    cur = p;
  }
  return r;
}

bool ReallyVisible(const Window& w) {
  const Window* cur = &w;
  for (;;) {
    if (!cur->Visible() || cur->destroying) return false;
    if (!cur->IsChild() || !cur->parent) return !cur->iconic;
    cur = Find(cur->parent);
    if (!cur) return false;
  }
}

}  // namespace zx::ui::detail

using namespace zx::ui::detail;

namespace zx::ui::detail {
void EnsureManager();
}

// ----- classes -----

namespace {

ATOM Register(const WNDCLASSEXA& wc, bool builtin) {
  if (!builtin) EnsureManager();
  if (!wc.lpszClassName || IS_INTRESOURCE(wc.lpszClassName) || !*wc.lpszClassName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string key = Lower(wc.lpszClassName);
  auto& classes = TheDesk().classes;
  if (classes.count(key)) {
    SetLastError(1410);  // ERROR_CLASS_ALREADY_EXISTS
    return 0;
  }
  auto cls = std::make_shared<ClassInfo>();
  cls->name = wc.lpszClassName;
  cls->style = wc.style;
  cls->proc = wc.lpfnWndProc;
  cls->cls_extra = std::max(0, wc.cbClsExtra);
  cls->wnd_extra = std::max(0, wc.cbWndExtra);
  cls->instance = wc.hInstance;
  cls->icon = wc.hIcon;
  cls->icon_small = wc.hIconSm;
  cls->cursor = wc.hCursor;
  cls->background = wc.hbrBackground;
  cls->builtin = builtin;
  classes[key] = cls;
  return static_cast<ATOM>(std::hash<std::string>{}(key) % 0x3FFF + 0xC000);
}

}  // namespace

namespace zx::ui::detail {

void RegisterBuiltinClasses() {
  struct Builtin {
    const char* name;
    WNDPROC proc;
    UINT style;
    int extra;
  };
  const Builtin builtins[] = {
      {"Button", ButtonProc, CS_DBLCLKS | CS_PARENTDC, 0},
      {"Static", StaticProc, CS_PARENTDC, 0},
      {"Edit", EditProc, CS_DBLCLKS | CS_PARENTDC, 0},
      {"ComboBox", ComboProc, CS_DBLCLKS | CS_PARENTDC, 0},
      {"ComboLBox", ComboListProc, CS_DBLCLKS | CS_SAVEBITS, 0},
      {"#32768", MenuWindowProc, CS_SAVEBITS | CS_DBLCLKS, 0},
      {"#32770", DialogClassProc, CS_DBLCLKS | CS_SAVEBITS, DLGWINDOWEXTRA},
      {TRACKBAR_CLASSA, TrackbarProc, CS_DBLCLKS | CS_PARENTDC, 0},
      {TOOLTIPS_CLASSA, TooltipProc, CS_DBLCLKS | CS_SAVEBITS, 0},
      {WC_LISTVIEWA, ListViewProc, CS_DBLCLKS, 0},
      {WC_COMBOBOXEXA, ComboExProc, CS_DBLCLKS | CS_PARENTDC, 0},
      {WC_IPADDRESSA, IpAddressProc, CS_DBLCLKS | CS_PARENTDC, 0},
      {PROGRESS_CLASSA, ProgressProc, CS_PARENTDC, 0},
      {WC_TABCONTROLA, TabControlProc, CS_DBLCLKS | CS_PARENTDC, 0},
  };
  for (const Builtin& b : builtins) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = b.style | CS_GLOBALCLASS;
    wc.lpfnWndProc = b.proc;
    wc.cbWndExtra = b.extra;
    wc.lpszClassName = b.name;
    Register(wc, true);
  }
}

}  // namespace zx::ui::detail

ATOM WINAPI RegisterClassA(const WNDCLASSA* c) {
  if (!c) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WNDCLASSEXA wc{sizeof(WNDCLASSEXA), c->style, c->lpfnWndProc, c->cbClsExtra, c->cbWndExtra, c->hInstance,
                 c->hIcon, c->hCursor, c->hbrBackground, c->lpszMenuName, c->lpszClassName, nullptr};
  return Register(wc, false);
}

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* c) {
  if (!c) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Register(*c, false);
}

BOOL WINAPI UnregisterClassA(LPCSTR name, HINSTANCE) {
  EnsureManager();
  std::string key = ClassNameFrom(name);
  auto& classes = TheDesk().classes;
  auto it = classes.find(key);
  if (it == classes.end() || it->second->builtin) {
    SetLastError(1411);  // ERROR_CLASS_DOES_NOT_EXIST
    return FALSE;
  }
  for (auto& [k, w] : TheDesk().windows)
    if (w->cls == it->second) {
      SetLastError(1412);  // ERROR_CLASS_HAS_WINDOWS
      return FALSE;
    }
  classes.erase(it);
  return TRUE;
}

BOOL WINAPI GetClassInfoExA(HINSTANCE, LPCSTR name, LPWNDCLASSEXA out) {
  EnsureManager();
  auto& classes = TheDesk().classes;
  auto it = classes.find(ClassNameFrom(name));
  if (it == classes.end() || !out) {
    SetLastError(1411);
    return FALSE;
  }
  const ClassInfo& c = *it->second;
  *out = WNDCLASSEXA{sizeof(WNDCLASSEXA), c.style, c.proc, c.cls_extra, c.wnd_extra, c.instance, c.icon,
                     c.cursor, c.background, nullptr, c.name.c_str(), c.icon_small};
  return TRUE;
}

BOOL WINAPI GetClassInfoA(HINSTANCE inst, LPCSTR name, LPWNDCLASSA out) {
  WNDCLASSEXA ex{};
  if (!out || !GetClassInfoExA(inst, name, &ex)) return FALSE;
  *out = WNDCLASSA{ex.style, ex.lpfnWndProc, ex.cbClsExtra, ex.cbWndExtra, ex.hInstance, ex.hIcon, ex.hCursor,
                   ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
  return TRUE;
}

int WINAPI GetClassNameA(HWND hwnd, LPSTR out, int max) {
  Window* w = Find(hwnd);
  if (!w || !out || max <= 0) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  std::string name = w->cls->name;
  int n = std::min<int>(static_cast<int>(name.size()), max - 1);
  std::memcpy(out, name.data(), static_cast<size_t>(n));
  out[n] = 0;
  return n;
}

// ----- creation -----

namespace {

void InsertTopLevel(HWND hwnd, bool at_top) {
  auto& list = TheDesk().top_levels;
  RemoveFromList(list, hwnd);
  if (at_top) InsertAt(list, 0, hwnd);
  else
    list.push_back(hwnd);
}

POINT DefaultPosition() {
  static int n = 0;
  POINT p{40 + 24 * (n % 10), 40 + 24 * (n % 10)};
  ++n;
  return p;
}

}  // namespace

HWND WINAPI CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, int x, int y, int cx,
                            int cy, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  EnsureManager();
  Desk& desk = TheDesk();
  auto it = desk.classes.find(ClassNameFrom(class_name));
  if (it == desk.classes.end()) {
    SetLastError(1407);  // ERROR_CANNOT_FIND_WND_CLASS
    return nullptr;
  }
  if (parent == HWND_MESSAGE) parent = nullptr;
  Window* parent_window = parent ? FindLive(parent) : nullptr;
  if (parent && !parent_window) {
    SetLastError(1400);
    return nullptr;
  }
  if ((style & WS_CHILD) && !parent_window) {
    SetLastError(1406);  // ERROR_TLW_WITH_WSCHILD
    return nullptr;
  }
  auto window = std::make_unique<Window>();
  Window& w = *window;
  w.hwnd = reinterpret_cast<HWND>((OwnPid() << 32) | desk.next_serial);
  desk.next_serial += 2;
  w.thread = GetCurrentThreadId();
  w.cls = it->second;
  w.proc = w.cls->proc;
  w.style = style & ~WS_VISIBLE;
  w.ex_style = ex_style;
  w.text = title && !IS_INTRESOURCE(title) ? title : "";
  w.instance = instance;
  w.extra.assign(static_cast<size_t>(w.cls->wnd_extra), 0);
  if (style & WS_CHILD) {
    w.parent = parent;
    w.id = reinterpret_cast<LONG_PTR>(menu);
  } else {
    // A top-level window's owner is always a top-level window.
    w.owner = parent ? Root(parent) : nullptr;
    w.menu = menu;
    if (!(style & WS_POPUP)) w.style |= WS_CAPTION | WS_CLIPSIBLINGS;
  }
  if (!(style & WS_CHILD) && x == CW_USEDEFAULT) {
    POINT p = DefaultPosition();
    x = p.x;
    y = p.y;
  }
  if (x == CW_USEDEFAULT) x = y = 0;
  if (cx == CW_USEDEFAULT) {
    cx = (style & WS_CHILD) ? 0 : 400;
    cy = (style & WS_CHILD) ? 0 : 300;
  }
  w.rect = RECT{x, y, x + std::max(0, cx), y + std::max(0, cy)};
  HWND hwnd = w.hwnd;
  desk.windows[reinterpret_cast<std::uint64_t>(hwnd)] = std::move(window);
  if (w.IsChild()) parent_window->children.push_back(hwnd);  // new children go to the bottom
  else
    InsertTopLevel(hwnd, true);
  RegisterInputSource();

  CREATESTRUCTA cs{param, instance, menu, parent, cy, cx, y, x, static_cast<LONG>(style), title, class_name, ex_style};
  auto fail = [&]() -> HWND {
    if (FindLive(hwnd)) DestroyWindow(hwnd);
    return nullptr;
  };
  if (!RunCbtCreate(hwnd, &cs)) return fail();
  if (!FindLive(hwnd)) return nullptr;
  if (!Send(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) return fail();
  if (!FindLive(hwnd)) return nullptr;
  if (Send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) return fail();
  Window* created = FindLive(hwnd);
  if (!created) return nullptr;
  created->created = true;
  RECT client{};
  GetClientRect(hwnd, &client);
  Send(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
  Send(hwnd, WM_MOVE, 0, MAKELPARAM(created->rect.left, created->rect.top));
  if (!FindLive(hwnd)) return nullptr;
  if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  if (!(style & WS_CHILD)) RecordTopLevelWindows();
  return FindLive(hwnd) ? hwnd : nullptr;
}

// ----- destruction -----

namespace {

void DestroyMessages(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return;
  CallProc(*w, WM_DESTROY, 0, 0);
  w = Find(hwnd);
  if (!w) return;
  std::vector<HWND> children = w->children;
  for (HWND c : children) DestroyMessages(c);
}

void NcDestroyMessages(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return;
  std::vector<HWND> children = w->children;
  for (HWND c : children) NcDestroyMessages(c);
  w = Find(hwnd);
  if (w) CallProc(*w, WM_NCDESTROY, 0, 0);
}

void Forget(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return;
  std::vector<HWND> children = w->children;
  for (HWND c : children) Forget(c);
  Desk& desk = TheDesk();
  zx::message::KillWindowTimers(hwnd);
  ForgetWindowInInput(hwnd);
  RemoveTrayIconsOf(hwnd);
  if (desk.focus == hwnd) desk.focus = nullptr;
  if (desk.capture == hwnd) desk.capture = nullptr;
  if (desk.active == hwnd) desk.active = nullptr;
  for (auto& [k, other] : desk.windows)
    if (other->saved_focus == hwnd) other->saved_focus = nullptr;
  if (w->IsChild()) {
    if (Window* p = Find(w->parent)) RemoveFromList(p->children, hwnd);
  } else {
    RemoveFromList(desk.top_levels, hwnd);
  }
  if (w->region) DeleteObject(w->region);
  desk.windows.erase(reinterpret_cast<std::uint64_t>(hwnd));
}

}  // namespace

BOOL WINAPI DestroyWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (w->destroying) return TRUE;
  RunCbtDestroy(hwnd);
  // Owned windows go first.
  if (!w->IsChild()) {
    std::vector<HWND> owned;
    for (HWND t : TheDesk().top_levels)
      if (Window* o = Find(t); o && o->owner == hwnd) owned.push_back(t);
    for (HWND o : owned) DestroyWindow(o);
  }
  w = Find(hwnd);
  if (!w || w->destroying) return TRUE;
  const bool top_level = !w->IsChild();
  if (w->Visible()) {
    ShowWindow(hwnd, SW_HIDE);
    w = Find(hwnd);
    if (!w) return TRUE;
  } else if (w->IsChild()) {
    InvalidateParentArea(*w);
  }
  // Mark the whole tree first, so nothing in it takes focus or messages meanwhile.
  std::function<void(HWND)> mark = [&](HWND h) {
    if (Window* x = Find(h)) {
      x->destroying = true;
      FocusLeavingWindow(*x);
      for (HWND c : x->children) mark(c);
    }
  };
  mark(hwnd);
  if (top_level && TheDesk().active == hwnd) {
    TheDesk().active = nullptr;
    if (Window* owner = FindLive(w->owner); owner && owner->Visible() && owner->Enabled()) Activate(owner->hwnd, WA_ACTIVE);
  }
  DestroyMessages(hwnd);
  NcDestroyMessages(hwnd);
  Forget(hwnd);
  MarkScreenDirty();
  if (top_level) RecordTopLevelWindows();
  return TRUE;
}

BOOL WINAPI IsWindow(HWND hwnd) { return Find(hwnd) ? TRUE : FALSE; }

BOOL WINAPI IsWindowVisible(HWND hwnd) {
  Window* w = Find(hwnd);
  while (w) {
    if (!w->Visible()) return FALSE;
    if (!w->IsChild()) return TRUE;
    w = Find(w->parent);
  }
  return FALSE;
}

BOOL WINAPI IsWindowEnabled(HWND hwnd) {
  Window* w = Find(hwnd);
  return (w && w->Enabled()) ? TRUE : FALSE;
}

BOOL WINAPI IsIconic(HWND hwnd) {
  Window* w = Find(hwnd);
  return (w && w->iconic) ? TRUE : FALSE;
}

BOOL WINAPI IsZoomed(HWND) { return FALSE; }

BOOL WINAPI IsChild(HWND parent, HWND hwnd) {
  if (!parent) return FALSE;
  Window* w = Find(hwnd);
  while (w && w->IsChild() && w->parent) {
    if (w->parent == parent) return TRUE;
    w = Find(w->parent);
  }
  return FALSE;
}

// ----- showing, moving, z-order -----

namespace {

void RaiseTopLevel(HWND hwnd) {
  // Owned windows stay above their owner.
  InsertTopLevel(hwnd, true);
  std::vector<HWND> owned;
  for (HWND t : TheDesk().top_levels)
    if (Window* o = Find(t); o && o->owner == hwnd && t != hwnd) owned.push_back(t);
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) RaiseTopLevel(*it);
  MarkScreenDirty();
}

void ChangeZOrder(Window& w, HWND after) {
  if (w.IsChild()) {
    Window* p = Find(w.parent);
    if (!p) return;
    auto& list = p->children;
    RemoveFromList(list, w.hwnd);
    if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) InsertAt(list, 0, w.hwnd);
    else if (after == HWND_BOTTOM)
      list.push_back(w.hwnd);
    else {
      auto pos = std::find(list.begin(), list.end(), after);
      InsertAt(list, pos == list.end() ? list.size() : static_cast<size_t>(pos - list.begin()) + 1, w.hwnd);
    }
    Invalidate(w, nullptr, true, true);
    return;
  }
  if (after == HWND_BOTTOM) {
    InsertTopLevel(w.hwnd, false);
  } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
    if (after == HWND_TOPMOST) w.ex_style |= WS_EX_TOPMOST;
    if (after == HWND_NOTOPMOST) w.ex_style &= ~WS_EX_TOPMOST;
    RaiseTopLevel(w.hwnd);
  } else {
    auto& list = TheDesk().top_levels;
    RemoveFromList(list, w.hwnd);
    auto pos = std::find(list.begin(), list.end(), after);
    InsertAt(list, pos == list.end() ? list.size() : static_cast<size_t>(pos - list.begin()) + 1, w.hwnd);
  }
  MarkScreenDirty();
}

void ApplyVisibility(HWND hwnd, bool show) {
  Window* w = FindLive(hwnd);
  if (!w) return;
  if (show) {
    w->style |= WS_VISIBLE;
    Invalidate(*w, nullptr, true, true);
    InvalidateFrame(*w);
  } else {
    w->style &= ~WS_VISIBLE;
    if (w->IsChild()) InvalidateParentArea(*w);
    FocusLeavingWindow(*w);
    if (TheDesk().capture && (TheDesk().capture == hwnd || ::IsChild(hwnd, TheDesk().capture))) ReleaseCapture();
  }
  MarkScreenDirty();
}

}  // namespace

BOOL WINAPI ShowWindow(HWND hwnd, int cmd) {
  Window* w = FindLive(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  const bool was_visible = w->Visible();
  const bool hide = cmd == SW_HIDE;
  const bool minimize = cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE;
  const bool restore = cmd == SW_SHOWNORMAL || cmd == SW_RESTORE || cmd == SW_SHOWDEFAULT || cmd == SW_SHOWMAXIMIZED;
  const bool activate = !w->IsChild() && (cmd == SW_SHOWNORMAL || cmd == SW_SHOW || cmd == SW_RESTORE ||
                                          cmd == SW_SHOWDEFAULT || cmd == SW_SHOWMAXIMIZED || cmd == SW_SHOWMINIMIZED);
  if (!hide && !was_visible) {
    Send(hwnd, WM_SHOWWINDOW, TRUE, 0);
    if (!FindLive(hwnd)) return FALSE;
  } else if (hide && was_visible) {
    MouseInputTaken(hwnd);
    Send(hwnd, WM_SHOWWINDOW, FALSE, 0);
    if (!FindLive(hwnd)) return TRUE;
  }
  w = FindLive(hwnd);
  if (!w) return was_visible;
  if (minimize && !w->iconic && !w->IsChild()) {
    w->iconic = true;
    MarkScreenDirty();
    if (!was_visible) ApplyVisibility(hwnd, true);
    w = FindLive(hwnd);
    if (!w) return was_visible;
    FocusLeavingWindow(*w);
    if (TheDesk().active == hwnd) {
      Send(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
      TheDesk().active = nullptr;
      if (Window* owner = FindLive(w->owner); owner && ReallyVisible(*owner)) Activate(owner->hwnd, WA_ACTIVE);
    }
    Send(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
    if (Window* now = FindLive(hwnd); now && !now->IsChild()) RecordTopLevelWindows();
    return was_visible;
  }
  if (restore && w->iconic) {
    w->iconic = false;
    Invalidate(*w, nullptr, true, true);
    InvalidateFrame(*w);
    RECT c{};
    GetClientRect(hwnd, &c);
    Send(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right, c.bottom));
    w = FindLive(hwnd);
    if (!w) return was_visible;
  }
  if (hide) {
    if (was_visible) {
      const bool top_level = !w->IsChild();
      const bool was_active = TheDesk().active == hwnd;
      ApplyVisibility(hwnd, false);
      if (was_active) {
        TheDesk().active = nullptr;
        Send(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
        w = Find(hwnd);
        // Activation goes back to the owner, or the next visible top-level window of the thread.
        HWND next = nullptr;
        if (w)
          if (Window* owner = FindLive(w->owner); owner && ReallyVisible(*owner) && owner->Enabled()) next = owner->hwnd;
        if (!next)
          for (HWND t : TheDesk().top_levels)
            if (Window* c = FindLive(t); c && t != hwnd && ReallyVisible(*c) && c->Enabled() &&
                                             c->thread == GetCurrentThreadId() && !IsClass(t, "#32768") &&
                                             !IsClass(t, "combolbox")) {
              next = t;
              break;
            }
        if (next) Activate(next, WA_ACTIVE);
      }
      // The screen loses a hidden top-level window at once, not when the program's loop next runs out
      // of messages: a program that hides its window and then works or waits is seen without it.
      if (top_level) PresentIfDirty();
      if (top_level) RecordTopLevelWindows();  // other programs see it gone as the screen does
    }
    return was_visible;
  }
  if (!was_visible) ApplyVisibility(hwnd, true);
  w = FindLive(hwnd);
  if (!w) return was_visible;
  if (!w->IsChild() && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWNA && cmd != SW_SHOWMINNOACTIVE)
    RaiseTopLevel(hwnd);
  if (activate && !(w->ex_style & WS_EX_NOACTIVATE) && !w->iconic) Activate(hwnd, WA_ACTIVE);
  if (!w->IsChild()) RecordTopLevelWindows();
  return was_visible;
}

BOOL WINAPI UpdateWindow(HWND hwnd) {
  Window* w = FindLive(hwnd);
  if (!w) return FALSE;
  std::function<void(HWND)> paint = [&](HWND h) {
    Window* x = FindLive(h);
    if (!x || !ReallyVisible(*x)) return;
    if (x->frame_dirty) PaintFrame(*x);
    if (x->has_update) Send(h, WM_PAINT, 0, 0);
    x = FindLive(h);
    if (!x) return;
    std::vector<HWND> children = x->children;
    for (auto it = children.rbegin(); it != children.rend(); ++it) paint(*it);
  };
  paint(hwnd);
  return TRUE;
}

BOOL WINAPI SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  Window* w = FindLive(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  WINDOWPOS pos{hwnd, after, x, y, cx, cy, flags};
  if (flags & SWP_NOMOVE) {
    pos.x = w->rect.left;
    pos.y = w->rect.top;
  }
  if (flags & SWP_NOSIZE) {
    pos.cx = w->rect.right - w->rect.left;
    pos.cy = w->rect.bottom - w->rect.top;
  }
  if (!(flags & SWP_NOSENDCHANGING)) Send(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  w = FindLive(hwnd);
  if (!w) return FALSE;
  const RECT old = w->rect;
  const RECT now{pos.x, pos.y, pos.x + std::max(0, pos.cx), pos.y + std::max(0, pos.cy)};
  const bool moved = now.left != old.left || now.top != old.top;
  const bool sized = (now.right - now.left) != (old.right - old.left) || (now.bottom - now.top) != (old.bottom - old.top);
  if (moved || sized) {
    if (w->IsChild() && w->Visible()) InvalidateParentArea(*w);
    w->rect = now;
    if (sized) {
      if (w->surface) EnsureSurface(*w);
      Invalidate(*w, nullptr, true, true);
      InvalidateFrame(*w);
    } else if (w->IsChild()) {
      Invalidate(*w, nullptr, true, true);
      InvalidateFrame(*w);
    }
    MarkScreenDirty();
  }
  if (!(flags & SWP_NOZORDER)) ChangeZOrder(*w, pos.hwndInsertAfter);
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  w = FindLive(hwnd);
  if (!w) return TRUE;
  Send(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  if (moved) Send(hwnd, WM_MOVE, 0, MAKELPARAM(now.left, now.top));
  if (sized && FindLive(hwnd)) {
    RECT c{};
    GetClientRect(hwnd, &c);
    Send(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right, c.bottom));
  }
  if ((moved || sized) && FindLive(hwnd) && !FindLive(hwnd)->IsChild()) RecordTopLevelWindows();
  return TRUE;
}

BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL) {
  return SetWindowPos(hwnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL WINAPI BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT r) {
  Window* w = Find(hwnd);
  if (!w || !r) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  POINT p = WindowOriginOnScreen(*w);
  *r = RECT{p.x, p.y, p.x + (w->rect.right - w->rect.left), p.y + (w->rect.bottom - w->rect.top)};
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT r) {
  Window* w = Find(hwnd);
  if (!w || !r) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  RECT c = ClientInWindow(*w);
  *r = RECT{0, 0, c.right - c.left, c.bottom - c.top};
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT p) {
  Window* w = Find(hwnd);
  if (!w || !p) return FALSE;
  POINT o = ClientOriginOnScreen(*w);
  p->x -= o.x;
  p->y -= o.y;
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT p) {
  Window* w = Find(hwnd);
  if (!w || !p) return FALSE;
  POINT o = ClientOriginOnScreen(*w);
  p->x += o.x;
  p->y += o.y;
  return TRUE;
}

int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  POINT a{0, 0}, b{0, 0};
  if (Window* w = Find(from)) a = ClientOriginOnScreen(*w);
  if (Window* w = Find(to)) b = ClientOriginOnScreen(*w);
  const int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

BOOL WINAPI AdjustWindowRectEx(LPRECT r, DWORD style, BOOL, DWORD ex_style) {
  if (!r) return FALSE;
  Frame f = FrameOf(style, ex_style);
  r->left -= f.left;
  r->top -= f.top;
  r->right += f.right;
  r->bottom += f.bottom;
  return TRUE;
}

HWND WINAPI GetParent(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  return w->IsChild() ? w->parent : ((w->style & WS_POPUP) ? w->owner : nullptr);
}

HWND WINAPI SetParent(HWND child, HWND parent) {
  Window* w = FindLive(child);
  if (!w) return nullptr;
  HWND old = w->IsChild() ? w->parent : nullptr;
  if (!w->IsChild() || !FindLive(parent)) return nullptr;
  if (Window* p = Find(old)) RemoveFromList(p->children, child);
  w->parent = parent;
  InsertAt(FindLive(parent)->children, 0, child);
  Invalidate(*w, nullptr, true, true);
  return old;
}

HWND WINAPI GetWindow(HWND hwnd, UINT cmd) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  const std::vector<HWND>* siblings = &TheDesk().top_levels;
  if (w->IsChild()) {
    Window* p = Find(w->parent);
    if (!p) return nullptr;
    siblings = &p->children;
  }
  auto pos = std::find(siblings->begin(), siblings->end(), hwnd);
  switch (cmd) {
    case GW_HWNDFIRST: return siblings->empty() ? nullptr : siblings->front();
    case GW_HWNDLAST: return siblings->empty() ? nullptr : siblings->back();
    case GW_HWNDNEXT: return (pos == siblings->end() || pos + 1 == siblings->end()) ? nullptr : *(pos + 1);
    case GW_HWNDPREV: return (pos == siblings->end() || pos == siblings->begin()) ? nullptr : *(pos - 1);
    case GW_OWNER: return w->IsChild() ? nullptr : w->owner;
    case GW_CHILD: return w->children.empty() ? nullptr : w->children.front();
    case GW_ENABLEDPOPUP:
      for (HWND t : TheDesk().top_levels)
        if (Window* o = FindLive(t); o && o->owner == hwnd && o->Visible() && o->Enabled()) return t;
      return nullptr;
    default: return nullptr;
  }
}

HWND WINAPI GetTopWindow(HWND hwnd) {
  if (!hwnd) return TheDesk().top_levels.empty() ? nullptr : TheDesk().top_levels.front();
  return GetWindow(hwnd, GW_CHILD);
}

namespace {
bool OwnedBy(HWND popup, HWND owner) {
  for (Window* w = Find(popup); w && w->owner; w = Find(w->owner))
    if (w->owner == owner) return true;
  return false;
}
}  // namespace

HWND WINAPI GetLastActivePopup(HWND hwnd) {
  if (!Find(hwnd)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
  Desk& desk = TheDesk();
  if (desk.active == hwnd || OwnedBy(desk.active, hwnd)) return desk.active;
  for (HWND top : desk.top_levels) {
    Window* w = FindLive(top);
    if (w && w->Visible() && OwnedBy(top, hwnd)) return top;
  }
  return hwnd;
}

HWND WINAPI GetAncestor(HWND hwnd, UINT flags) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  switch (flags) {
    case GA_PARENT: return w->IsChild() ? w->parent : GetDesktopWindow();
    case GA_ROOT: return Root(hwnd);
    case GA_ROOTOWNER: {
      HWND r = Root(hwnd);
      while (Window* x = Find(r)) {
        if (!x->owner) break;
        r = x->owner;
      }
      return r;
    }
    default: return nullptr;
  }
}

HWND WINAPI GetDesktopWindow() { return reinterpret_cast<HWND>((OwnPid() << 32) | 2u); }

BOOL WINAPI EnumWindows(WNDENUMPROC proc, LPARAM lp) {
  std::vector<HWND> list = TheDesk().top_levels;
  for (HWND h : list)
    if (FindLive(h) && !proc(h, lp)) return TRUE;
  return TRUE;
}

BOOL WINAPI EnumThreadWindows(DWORD tid, WNDENUMPROC proc, LPARAM lp) {
  std::vector<HWND> list = TheDesk().top_levels;
  for (HWND h : list)
    if (Window* w = FindLive(h); w && w->thread == tid && !proc(h, lp)) return TRUE;
  return TRUE;
}

BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lp) {
  Window* w = FindLive(parent);
  if (!w) return FALSE;
  std::vector<HWND> children = w->children;
  for (HWND c : children) {
    if (!FindLive(c)) continue;
    if (!proc(c, lp)) return TRUE;
    EnumChildWindows(c, proc, lp);
  }
  return TRUE;
}

DWORD WINAPI GetWindowThreadProcessId(HWND hwnd, LPDWORD pid) {
  if (pid) *pid = IsRemote(hwnd) ? ProcessOf(hwnd) : static_cast<DWORD>(::getpid());
  Window* w = Find(hwnd);
  return w ? w->thread : 0;
}

HWND WINAPI FindWindowExA(HWND parent, HWND after, LPCSTR cls, LPCSTR title) {
  const std::vector<HWND>* list = &TheDesk().top_levels;
  if (parent) {
    Window* p = FindLive(parent);
    if (!p) return nullptr;
    list = &p->children;
  }
  bool started = after == nullptr;
  std::string want_cls = cls ? ClassNameFrom(cls) : "";
  for (HWND h : *list) {
    if (!started) {
      started = h == after;
      continue;
    }
    Window* w = FindLive(h);
    if (!w) continue;
    if (cls && ClassNameLower(*w) != want_cls) continue;
    if (title && w->text != title) continue;
    return h;
  }
  return nullptr;
}

// ----- enabling -----

BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = FindLive(hwnd);
  if (!w) return FALSE;
  const BOOL was_disabled = w->Enabled() ? FALSE : TRUE;
  if (enable && !w->Enabled()) {
    w->style &= ~WS_DISABLED;
    Send(hwnd, WM_ENABLE, TRUE, 0);
  } else if (!enable && w->Enabled()) {
    w->style |= WS_DISABLED;
    MouseInputTaken(hwnd);
    if (Window* x = FindLive(hwnd)) {
      if (TheDesk().focus == hwnd) SetFocus(nullptr);
      if (TheDesk().capture == hwnd) ReleaseCapture();
      (void)x;
    }
    Send(hwnd, WM_ENABLE, FALSE, 0);
  }
  return was_disabled;
}

// ----- window data -----

namespace {

bool ExtraSlot(Window& w, int index, size_t size) {
  return index >= 0 && static_cast<size_t>(index) + size <= w.extra.size();
}

}  // namespace

LONG_PTR WINAPI GetWindowLongPtrA(HWND hwnd, int index) {
  Window* w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->IsChild() ? w->parent : w->owner);
    case GWLP_USERDATA: return w->user_data;
    case GWLP_ID: return w->id;
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->ex_style));
    default: break;
  }
  if (!ExtraSlot(*w, index, sizeof(LONG_PTR))) {
    SetLastError(1413);  // ERROR_INVALID_INDEX
    return 0;
  }
  LONG_PTR v = 0;
  std::memcpy(&v, w->extra.data() + index, sizeof v);
  return v;
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  Window* w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LONG_PTR old = GetWindowLongPtrA(hwnd, index);
  switch (index) {
    case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); return old;
    case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); return old;
    case GWLP_HWNDPARENT:
      if (!w->IsChild()) w->owner = Root(reinterpret_cast<HWND>(value));
      return old;
    case GWLP_USERDATA: w->user_data = value; return old;
    case GWLP_ID: w->id = value; return old;
    case GWL_STYLE: {
      DWORD style = static_cast<DWORD>(value);
      // Visibility and enabling go through their own calls' effects.
      const bool vis_change = (style & WS_VISIBLE) != (w->style & WS_VISIBLE);
      w->style = (style & ~WS_VISIBLE) | (w->style & WS_VISIBLE);
      if (vis_change) ShowWindow(hwnd, (style & WS_VISIBLE) ? SW_SHOWNA : SW_HIDE);
      if (Window* x = FindLive(hwnd)) {
        if (x->surface) EnsureSurface(*x);
        Invalidate(*x, nullptr, true, true);
        InvalidateFrame(*x);
      }
      return old;
    }
    case GWL_EXSTYLE:
      w->ex_style = static_cast<DWORD>(value);
      InvalidateFrame(*w);
      return old;
    default: break;
  }
  if (!ExtraSlot(*w, index, sizeof(LONG_PTR))) {
    SetLastError(1413);
    return 0;
  }
  std::memcpy(w->extra.data() + index, &value, sizeof value);
  return old;
}

LONG WINAPI GetWindowLongA(HWND hwnd, int index) {
  Window* w = Find(hwnd);
  if (w && index >= 0 && !ExtraSlot(*w, index, sizeof(LONG_PTR)) && ExtraSlot(*w, index, sizeof(LONG))) {
    LONG v = 0;
    std::memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
  }
  return static_cast<LONG>(GetWindowLongPtrA(hwnd, index));
}

LONG WINAPI SetWindowLongA(HWND hwnd, int index, LONG value) {
  Window* w = Find(hwnd);
  if (w && index >= 0 && !ExtraSlot(*w, index, sizeof(LONG_PTR)) && ExtraSlot(*w, index, sizeof(LONG))) {
    LONG old = 0;
    std::memcpy(&old, w->extra.data() + index, sizeof old);
    std::memcpy(w->extra.data() + index, &value, sizeof value);
    return old;
  }
  return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, value));
}

ULONG_PTR WINAPI GetClassLongPtrA(HWND hwnd, int index) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (index) {
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(w->cls->background);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(w->cls->icon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(w->cls->icon_small);
    case GCL_STYLE: return w->cls->style;
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(w->cls->proc);
    default: return 0;
  }
}

namespace {

// A property's key: its atom as "#<number>", or its name in lower case.
std::string PropKey(LPCSTR name) {
  if (!IS_INTRESOURCE(name)) return Lower(name);
  std::string key = "#";
  return key.append(std::to_string(reinterpret_cast<ULONG_PTR>(name)));
}

}  // namespace

BOOL WINAPI SetPropA(HWND hwnd, LPCSTR name, HANDLE data) {
  Window* w = Find(hwnd);
  if (!w || !name) return FALSE;
  w->props[PropKey(name)] = data;
  return TRUE;
}

HANDLE WINAPI GetPropA(HWND hwnd, LPCSTR name) {
  Window* w = Find(hwnd);
  if (!w || !name) return nullptr;
  auto it = w->props.find(PropKey(name));
  return it == w->props.end() ? nullptr : it->second;
}

HANDLE WINAPI RemovePropA(HWND hwnd, LPCSTR name) {
  Window* w = Find(hwnd);
  if (!w || !name) return nullptr;
  auto it = w->props.find(PropKey(name));
  if (it == w->props.end()) return nullptr;
  HANDLE h = it->second;
  w->props.erase(it);
  return h;
}

// ----- text -----

BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text) {
  if (!FindLive(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return static_cast<BOOL>(Send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")));
}

int WINAPI GetWindowTextA(HWND hwnd, LPSTR out, int max) {
  if (!out || max <= 0) return 0;
  out[0] = 0;
  if (!Find(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(Send(hwnd, WM_GETTEXT, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(out)));
}

int WINAPI GetWindowTextLengthA(HWND hwnd) {
  if (!Find(hwnd)) return 0;
  return static_cast<int>(Send(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// ----- messages -----

LRESULT WINAPI SendMessageA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  EnsureManager();
  if (hwnd == HWND_BROADCAST) {
    std::vector<HWND> list = TheDesk().top_levels;
    for (HWND h : list)
      if (FindLive(h)) Send(h, msg, wp, lp);
    return 0;
  }
  return Send(hwnd, msg, wp, lp);
}

LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return proc ? proc(hwnd, msg, wp, lp) : 0;
}

BOOL WINAPI InSendMessage() { return FALSE; }

DWORD WINAPI GetMessagePos() {
  POINT p = TheDesk().cursor;
  return static_cast<DWORD>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
}

LONG WINAPI GetMessageTime() { return static_cast<LONG>(GetTickCount()); }

UINT WINAPI RegisterWindowMessageA(LPCSTR text) {
  static std::map<std::string, UINT>* names = new std::map<std::string, UINT>;
  if (!text || !*text) return 0;
  std::string key = Lower(text);
  auto it = names->find(key);
  if (it != names->end()) return it->second;
  UINT value = 0xC000u + static_cast<UINT>(names->size());
  if (value >= 0xC7F0u) value += 0x20u;  // our own private messages
  (*names)[key] = value;
  return value;
}

// ----- hooks -----

HHOOK WINAPI SetWindowsHookExA(int kind, HOOKPROC proc, HINSTANCE, DWORD tid) {
  if ((kind != WH_CBT && kind != WH_MSGFILTER) || !proc || (tid != 0 && tid != GetCurrentThreadId())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HHOOK handle = reinterpret_cast<HHOOK>(g_next_hook);
  g_next_hook += 4;
  Hooks().push_back(Hook{kind, proc, GetCurrentThreadId(), handle});
  return handle;
}

BOOL WINAPI UnhookWindowsHookEx(HHOOK hook) {
  auto& hooks = Hooks();
  auto it = std::find_if(hooks.begin(), hooks.end(), [&](const Hook& h) { return h.handle == hook; });
  if (it == hooks.end()) return FALSE;
  hooks.erase(it);
  return TRUE;
}

LRESULT WINAPI CallNextHookEx(HHOOK, int, WPARAM, LPARAM) { return 0; }

BOOL WINAPI CallMsgFilterA(LPMSG msg, int code) { return (msg && RunMsgFilter(msg, code)) ? TRUE : FALSE; }
