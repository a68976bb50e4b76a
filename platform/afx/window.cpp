// CCmdTarget and CWnd: handle maps, attaching at creation, the message path, reflection and
// pre-translation.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>

#include "state.h"

namespace zx::afx {

// ----- handle maps -----

HandleMaps& HandleMaps::Get() {
  // Never destroyed: window objects with static storage may be destroyed after every other static.
  static HandleMaps& maps = *new HandleMaps;
  return maps;
}

// Returns only an attached object, or null; it never makes a wrapper.
CWnd* HandleMaps::Permanent(HWND hwnd) {
  std::lock_guard lock(mutex_);
  auto it = permanent_.find(hwnd);
  return it == permanent_.end() ? nullptr : it->second;
}

void HandleMaps::Attach(HWND hwnd, CWnd* wnd) {
  std::lock_guard lock(mutex_);
  // The map entry is overwritten, so a handle attached twice belongs to the later object.
  permanent_[hwnd] = wnd;
}

void HandleMaps::Detach(HWND hwnd, const CWnd* wnd) {
  std::lock_guard lock(mutex_);
  auto it = permanent_.find(hwnd);
  // The entry is erased only while it still names this object, so an old object detaching cannot
  // remove the entry of an object that took the handle later.
  if (it != permanent_.end() && it->second == wnd) permanent_.erase(it);
}

CWnd* HandleMaps::TemporaryWindow(HWND hwnd) {
  std::lock_guard lock(mutex_);
  auto it = temporary_.find(hwnd);
  if (it != temporary_.end()) return it->second.get();
  // Once the map reaches purge_at_ entries, wrappers of dead windows are dropped first; the
  // threshold then becomes twice the survivors, but at least 64, so with 64 entries and 40
  // survivors the next purge comes at 80.
  if (temporary_.size() >= purge_at_) {
    // Wrappers of windows that are gone are of no use to anyone; the others stay valid.
    std::erase_if(temporary_, [](auto& entry) {
      if (::IsWindow(entry.first)) return false;
      // Clearing the handle makes the wrapper's destructor return at once, before it would call
      // Permanent and take mutex_, which this thread already holds.
      entry.second->m_hWnd = nullptr;
      return true;
    });
    purge_at_ = std::max<std::size_t>(64, temporary_.size() * 2);
  }
  // The wrapper's class comes from the window's class name; it is never attached, so Permanent
  // still returns null for this handle.
  std::unique_ptr<CWnd> wrapper(NewWrapperFor(hwnd));
  wrapper->m_hWnd = hwnd;
  return temporary_.emplace(hwnd, std::move(wrapper)).first->second.get();
}

void HandleMaps::SetSuper(HWND hwnd, WNDPROC proc) {
  std::lock_guard lock(mutex_);
  if (proc) {
    // A null procedure removes the entry, after which Super returns null and AfxWndProc falls back
    // to DefWindowProcA.
    supers_[hwnd] = proc;
  } else {
    supers_.erase(hwnd);
  }
}

WNDPROC HandleMaps::Super(HWND hwnd) {
  std::lock_guard lock(mutex_);
  auto it = supers_.find(hwnd);
  return it == supers_.end() ? nullptr : it->second;
}

ThreadState& Thread() {
  // Each thread has its own copy, so the creation and message state of one thread never reach
  // another.
  thread_local ThreadState state;
  return state;
}

// ----- wrappers by window class -----

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  // Class names match without regard to case, because both the registered name and the name looked
  // up are lowered.
  for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

struct WrapperRegistry {
  std::mutex mutex;
  // Preset factories for the standard control classes; RegisterWrapperClass can replace these or
  // add more.
  std::map<std::string, WrapperFactory> factories{
      {"button", [] { return static_cast<CWnd*>(new CButton); }},
      {"static", [] { return static_cast<CWnd*>(new CStatic); }},
      {"edit", [] { return static_cast<CWnd*>(new CEdit); }},
      {"combobox", [] { return static_cast<CWnd*>(new CComboBox); }},
      {"scrollbar", [] { return static_cast<CWnd*>(new CScrollBar); }},
  };
};

WrapperRegistry& Wrappers() {
  static WrapperRegistry& registry = *new WrapperRegistry;
  return registry;
}

}  // namespace

void RegisterWrapperClass(const char* class_name, WrapperFactory factory) {
  WrapperRegistry& registry = Wrappers();
  std::lock_guard lock(registry.mutex);
  // A later registration under the same name replaces the earlier factory.
  registry.factories[Lower(class_name)] = factory;
}

CWnd* NewWrapperFor(HWND hwnd) {
  char name[256] = "";
  ::GetClassNameA(hwnd, name, static_cast<int>(sizeof name));
  WrapperRegistry& registry = Wrappers();
  std::lock_guard lock(registry.mutex);
  auto it = registry.factories.find(Lower(name));
  // A class with no factory gets a plain CWnd.
  return it == registry.factories.end() ? new CWnd : it->second();
}

// ----- attaching at creation -----

namespace {

void RouteThroughObject(CWnd* wnd, HWND hwnd) {
  // AfxWndProc is swapped in, and the procedure it replaced is kept as the super, both on the
  // object and in HandleMaps, so AfxWndProc can still forward messages after the object detaches.
  WNDPROC old = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  // When AfxWndProc was already the procedure (a class from AfxRegisterWndClass), keeping it as
  // the super would make DefWindowProc call AfxWndProc again without end; null sends the message
  // to DefWindowProcA instead.
  wnd->m_pfnSuper = old == &AfxWndProc ? nullptr : old;
  HandleMaps::Get().SetSuper(hwnd, wnd->m_pfnSuper);
}

LRESULT CALLBACK CbtHook(int code, WPARAM wParam, LPARAM lParam) {
  ThreadState& thread = Thread();
  // creating is cleared at once, so only the next window created after HookWindowCreate is
  // attached; later windows created while the hook is installed are left alone unless
  // HookWindowCreate sets a new object.
  if (code == HCBT_CREATEWND && thread.creating) {
    CWnd* wnd = thread.creating;
    thread.creating = nullptr;
    HWND hwnd = reinterpret_cast<HWND>(wParam);
    // The CBT hook runs before the window gets WM_NCCREATE and WM_CREATE, so the handlers for
    // those messages already find the object attached.
    wnd->Attach(hwnd);
    wnd->PreSubclassWindow();
    RouteThroughObject(wnd, hwnd);
  }
  return ::CallNextHookEx(thread.cbt_hook, code, wParam, lParam);
}

BOOL PreTranslate(MSG* msg) {
  // WM_KICKIDLE is never pre-translated.
  if (msg->message == WM_KICKIDLE) return FALSE;
  CWinThread* thread = AfxGetThread();
  // Without a CWinThread, the window and each of its parents get PreTranslateMessage directly,
  // with no stop window.
  return thread ? thread->PreTranslateMessage(msg) : CWnd::WalkPreTranslateTree(nullptr, msg);
}

LRESULT CALLBACK MessageFilterHook(int code, WPARAM wParam, LPARAM lParam) {
  ThreadState& thread = Thread();
  // Only the loops of CDialog::DoModal pre-translate, as the class library's own loops do; message
  // boxes and menus dispatch as they are.
  if (code == MSGF_DIALOGBOX && thread.modal_depth > 0 && lParam) {
    // Returning 1 from a message filter hook tells the dialog loop that the message was handled,
    // so the loop does not dispatch it.
    if (PreTranslate(reinterpret_cast<MSG*>(lParam))) return 1;
  }
  return ::CallNextHookEx(thread.filter_hook, code, wParam, lParam);
}

}  // namespace

void HookWindowCreate(CWnd* wnd) {
  ThreadState& thread = Thread();
  // One hook per thread: nested creations share it, counted by cbt_depth, so a window created
  // during another window's creation installs no second hook.
  if (!thread.cbt_hook) thread.cbt_hook = ::SetWindowsHookExA(WH_CBT, CbtHook, nullptr, ::GetCurrentThreadId());
  ++thread.cbt_depth;
  thread.creating = wnd;
}

void UnhookWindowCreate() {
  ThreadState& thread = Thread();
  // Cleared even when the hook never fired, so a later, unrelated creation is not attached to this
  // object.
  thread.creating = nullptr;
  // The hook is removed only when the outermost creation ends, so every HookWindowCreate needs
  // exactly one matching UnhookWindowCreate.
  if (--thread.cbt_depth == 0 && thread.cbt_hook) {
    ::UnhookWindowsHookEx(thread.cbt_hook);
    thread.cbt_hook = nullptr;
  }
}

void InstallMessageFilter() {
  ThreadState& thread = Thread();
  // Installed once per thread and left in place; the hook itself checks modal_depth on each call.
  if (!thread.filter_hook) {
    thread.filter_hook = ::SetWindowsHookExA(WH_MSGFILTER, MessageFilterHook, nullptr, ::GetCurrentThreadId());
  }
}

}  // namespace zx::afx

using zx::afx::HandleMaps;
using zx::afx::Thread;

// ===== window procedure =====

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  // Only attached objects receive messages; a handle reached only through a temporary wrapper
  // takes the fallback below.
  CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
  if (!wnd) {
    // The object let go of the window (Detach) without giving the procedure back.
    WNDPROC super = HandleMaps::Get().Super(hWnd);
    // With no super recorded (a window never routed, or one cleared by UnsubclassWindow or
    // OnNcDestroy), DefWindowProcA handles the message.
    return super ? ::CallWindowProcA(super, hWnd, nMsg, wParam, lParam) : ::DefWindowProcA(hWnd, nMsg, wParam, lParam);
  }
  return AfxCallWndProc(wnd, hWnd, nMsg, wParam, lParam);
}

LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  zx::afx::ThreadState& thread = Thread();
  // The time and point are zero; GetCurrentMessage, Default and reflection read this MSG while
  // WindowProc runs.
  const MSG msg{hWnd, nMsg, wParam, lParam, 0, POINT{0, 0}};
  // The outer message is saved and then restored, so a nested send from a handler sees its own
  // message, and the outer handler sees its own again afterwards.
  const MSG* outer = thread.current;
  thread.current = &msg;
  LRESULT result = pWnd->WindowProc(nMsg, wParam, lParam);
  thread.current = outer;
  // This runs after the call; the usual OnNcDestroy path has already detached the object, so it
  // only acts when the handle is still attached to the same object.
  if (nMsg == WM_NCDESTROY && HandleMaps::Get().Permanent(hWnd) == pWnd) {
    // A handler replaced the default clean-up without calling it: the object must not keep a dead handle.
    pWnd->Detach();
    pWnd->PostNcDestroy();
  }
  return result;
}

LPCTSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
  static std::mutex& mutex = *new std::mutex;
  static std::set<std::string>& names = *new std::set<std::string>;
  HINSTANCE instance = AfxGetInstanceHandle();
  char name[128];
  // The name encodes the instance, style, cursor, brush and icon, so windows with the same
  // settings share one registered class.
  std::snprintf(name, sizeof name, "Afx:%p:%x:%p:%p:%p", static_cast<void*>(instance), nClassStyle,
                static_cast<void*>(hCursor), static_cast<void*>(hbrBackground), static_cast<void*>(hIcon));
  std::lock_guard lock(mutex);
  // A name that was seen before is not registered again; the set lasts for the whole process.
  auto [it, fresh] = names.insert(name);
  if (fresh) {
    WNDCLASSA cls{};
    cls.style = nClassStyle;
    cls.lpfnWndProc = &AfxWndProc;
    cls.hInstance = instance;
    cls.hIcon = hIcon;
    cls.hCursor = hCursor;
    cls.hbrBackground = hbrBackground;
    cls.lpszClassName = it->c_str();
    WNDCLASSA existing{};
    // A class already registered under the name is reused; when registration fails the name is
    // removed again, so a later call can retry, and null is returned.
    if (!::GetClassInfoA(instance, it->c_str(), &existing) && !::RegisterClassA(&cls)) {
      names.erase(it);
      return nullptr;
    }
  }
  return it->c_str();
}

// ===== CCmdTarget =====

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // An entry with a null pfn ends each entry list; CCmdTarget's own map holds only that entry and
  // has no base.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message, UINT code, UINT id) const {
  // The most derived map is searched first, then each base through pfnGetBaseMap, so a derived
  // class's entry wins over a base class entry for the same message.
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry->pfn; ++entry) {
      // The id is matched against the range nID to nLastID, so one entry can cover a run of ids
      // such as 100 to 109.
      if (entry->nMessage == message && entry->nCode == code && id >= entry->nID && id <= entry->nLastID) {
        return entry;
      }
    }
  }
  return nullptr;
}

BOOL CCmdTarget::DispatchEntry(UINT message, UINT code, UINT id, AFX_MSGCALL& call) {
  const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(message, code, id);
  // The entry's own return value decides whether the message counts as handled; FALSE lets
  // OnWndMsg fall back to DefWindowProc.
  return entry ? entry->pfn(this, call) : FALSE;
}

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO*) {
  // nCode carries the message in its high word and the code in its low word; a value whose high
  // word is zero takes the WM_COMMAND path below.
  UINT message = HIWORD(static_cast<UINT>(nCode));
  // Notification codes are negative; they travel in the low word.
  UINT code = static_cast<UINT>(static_cast<int>(static_cast<short>(LOWORD(static_cast<UINT>(nCode)))));
  if (message == WM_NOTIFY) {
    auto* notify = static_cast<AFX_NOTIFY*>(pExtra);
    AFX_MSGCALL call{WM_NOTIFY, nID, reinterpret_cast<LPARAM>(notify ? notify->pNMHDR : nullptr), 0};
    BOOL handled = DispatchEntry(WM_NOTIFY, code, nID, call);
    // The handler's result reaches the caller only when the message was handled.
    if (handled && notify && notify->pResult) *notify->pResult = call.result;
    return handled;
  }
  const MSG* current = CWnd::GetCurrentMessage();
  // The control handle is passed on only while a WM_COMMAND is being handled; commands routed from
  // anywhere else get 0.
  LPARAM lParam = current && current->message == WM_COMMAND ? current->lParam : 0;
  AFX_MSGCALL call{WM_COMMAND, MAKEWPARAM(nID, LOWORD(static_cast<UINT>(nCode))), lParam, 0};
  return DispatchEntry(WM_COMMAND, LOWORD(static_cast<UINT>(nCode)), nID, call);
}

// ===== CWnd: objects and handles =====

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
  ON_WM_CTLCOLOR()
  ON_WM_DRAWITEM()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_WM_NCDESTROY()
END_MESSAGE_MAP()

const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

namespace zx::afx {
bool g_process_ending = false;  // set once the program's entry returns: the window manager may be gone
}

CWnd::CWnd() = default;

// Only the value is stored and nothing is added to HandleMaps, so these markers are never attached
// and their destructors leave every window alone.
CWnd::CWnd(HWND marker) : m_hWnd(marker) {}

CWnd::~CWnd() {
  // A main window object that goes (a dialog on the stack that never got its window) is no main window.
  if (CWinThread* thread = AfxGetThread(); thread && thread->m_pMainWnd == this) thread->m_pMainWnd = nullptr;
  // Only the attached object tears down its window; a wrapper, or an object that has already
  // detached, leaves the window alone.
  if (!m_hWnd || HandleMaps::Get().Permanent(m_hWnd) != this) return;
  HWND hwnd = m_hWnd;
  // After the program's entry has returned, or once the window is gone, only the map entry is
  // removed.
  if (!zx::afx::g_process_ending && ::IsWindow(hwnd)) ::DestroyWindow(hwnd);
  HandleMaps::Get().Detach(hwnd, this);
  m_hWnd = nullptr;
}

CWnd* CWnd::FromHandle(HWND hWnd) {
  if (!hWnd) return nullptr;
  // An attached object is returned first; otherwise a temporary wrapper is made or reused, and it
  // is deleted once its window is gone and a purge runs, so the pointer must not be kept.
  if (CWnd* wnd = FromHandlePermanent(hWnd)) return wnd;
  return HandleMaps::Get().TemporaryWindow(hWnd);
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) { return hWnd ? HandleMaps::Get().Permanent(hWnd) : nullptr; }

BOOL CWnd::Attach(HWND hWndNew) {
  if (!hWndNew) return FALSE;
  // Any other object's entry for this handle is replaced without telling that object.
  HandleMaps::Get().Attach(hWndNew, this);
  m_hWnd = hWndNew;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND hwnd = m_hWnd;
  if (hwnd) HandleMaps::Get().Detach(hwnd, this);
  m_hWnd = nullptr;
  return hwnd;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
  // PreSubclassWindow runs after attaching and before the procedure is swapped, the same order
  // that CbtHook uses.
  if (!hWnd || !::IsWindow(hWnd) || !Attach(hWnd)) return FALSE;
  PreSubclassWindow();
  zx::afx::RouteThroughObject(this, hWnd);
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  HWND control = pParent ? ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID)) : nullptr;
  return control ? SubclassWindow(control) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  if (!m_hWnd) return nullptr;
  ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC,
                      reinterpret_cast<LONG_PTR>(m_pfnSuper ? m_pfnSuper : &::DefWindowProcA));
  HandleMaps::Get().SetSuper(m_hWnd, nullptr);
  m_pfnSuper = nullptr;
  return Detach();
}

// ===== CWnd: creation =====

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
  // A window with no class gets one whose procedure is AfxWndProc, so RouteThroughObject later
  // finds AfxWndProc already in place and records no super.
  if (!cs.lpszClass) cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
  return TRUE;
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, void*) {
  // Create always adds WS_CHILD.
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
  // The CREATESTRUCT fields run in the reverse of CreateWindowEx's order, from lpCreateParams
  // first to dwExStyle last.
  CREATESTRUCT cs{lpParam, AfxGetInstanceHandle(), nIDorHMenu, hWndParent, nHeight, nWidth, y, x,
                  static_cast<LONG>(dwStyle), lpszWindowName, lpszClassName, dwExStyle};
  // A refusal still calls PostNcDestroy, so objects that delete themselves there are freed just as
  // if their window had been destroyed.
  if (!PreCreateWindow(cs)) {
    PostNcDestroy();
    return FALSE;
  }
  return HookedCreate(cs);
}

BOOL CWnd::HookedCreate(const CREATESTRUCT& cs) {
  zx::afx::HookWindowCreate(this);
  HWND hwnd = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                                cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  // Unhooked whether or not creation succeeded, so the thread's hook count stays paired.
  zx::afx::UnhookWindowCreate();
  return hwnd != nullptr;
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  HWND hwnd = m_hWnd;
  // Only the attached object relies on WM_NCDESTROY to detach; any other object must clear its own
  // handle.
  if (FromHandlePermanent(hwnd) != this) {
    m_hWnd = nullptr;  // a wrapper only: it lets go of the handle
    return ::DestroyWindow(hwnd);
  }
  // WM_NCDESTROY detaches this object (which PostNcDestroy may even delete): nothing is touched after.
  return ::DestroyWindow(hwnd);
}

// ===== CWnd: the message path =====

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // FALSE from OnWndMsg means no map entry took the message, so the super procedure or
  // DefWindowProcA gets it.
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  // This applies only to top-level windows, and only while the result is still zero.
  if (message == WM_HELP && !result && m_hWnd && !(GetStyle() & WS_CHILD)) {
    // Help nobody on the way up answered for: the main window's Help command.
    CWnd* main = AfxGetMainWnd();
    if (main && main->m_hWnd) {
      main->SendMessage(WM_COMMAND, ID_HELP);
      result = TRUE;
    }
  }
  return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT result = 0;
  BOOL handled = FALSE;
  if (message == WM_COMMAND) {
    handled = OnCommand(wParam, lParam);
    // A WM_COMMAND that was handled reports 1.
    result = 1;
  } else if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // A notification without a sender handle stays unhandled and goes on to DefWindowProc.
    handled = header && header->hwndFrom && OnNotify(wParam, lParam, &result);
  } else {
    // Every WM_CTLCOLORxxx goes to the one ON_WM_CTLCOLOR entry.
    UINT key = (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) ? WM_CTLCOLOR : message;
    // Other messages are looked up with code 0 and id 0, so their map entries must carry those
    // values.
    AFX_MSGCALL call{message, wParam, lParam, 0};
    handled = DispatchEntry(key, 0, 0, call);
    result = call.result;
  }
  // pResult is written only when the message was handled, so otherwise the caller keeps its own
  // default.
  if (handled && pResult) *pResult = result;
  return handled;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Routed windows forward to the procedure that RouteThroughObject replaced; all others go to
  // DefWindowProcA.
  if (m_pfnSuper) return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
  const MSG* msg = Thread().current;
  // Outside AfxCallWndProc there is no current message, and Default returns 0 without calling
  // anything.
  return msg ? DefWindowProc(msg->message, msg->wParam, msg->lParam) : 0;
}

const MSG* CWnd::GetCurrentMessage() { return Thread().current; }

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  int code = HIWORD(wParam);
  HWND control = reinterpret_cast<HWND>(lParam);
  // No control handle means a menu or an accelerator sent the command; id 0 is ignored.
  if (!control) {
    if (id == 0) return FALSE;
    code = CN_COMMAND;  // menus and accelerators
  } else {
    if (Thread().lockout == m_hWnd) return TRUE;  // UpdateData is changing the controls
    if (ReflectLastMsg(control)) return TRUE;     // the control's own object took it
    if (id == 0) return FALSE;
  }
  // For control notifications the code sits in OnCmdMsg's low word with a zero high word, so
  // OnCmdMsg takes its WM_COMMAND path.
  return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  HWND control = header->hwndFrom;
  // The id is the control's own, whatever the record says.
  UINT id = static_cast<UINT>(::GetDlgCtrlID(control));
  if (Thread().lockout == m_hWnd) return TRUE;
  if (ReflectLastMsg(control, pResult)) return TRUE;
  AFX_MSGCALL call{WM_NOTIFY, id, lParam, 0};
  // The lookup uses the header's notification code and the control's own id, so the entry that
  // matches is the one for the control that sent it.
  if (!DispatchEntry(WM_NOTIFY, header->code, id, call)) return FALSE;
  if (pResult) *pResult = call.result;
  return TRUE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // The lookup key is WM_REFLECT_BASE plus the original message, searched in the child's own maps,
  // so a control's object can handle its own notifications.
  AFX_MSGCALL call{WM_REFLECT_BASE + message, wParam, lParam, 0};
  BOOL handled = FALSE;
  switch (message) {
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_PARENTNOTIFY:
      handled = DispatchEntry(WM_REFLECT_BASE + message, 0, 0, call);
      break;
    case WM_COMMAND:
      // The high word of wParam holds the notification code, so a reflected BN_CLICKED finds the
      // entry stored with that code.
      handled = DispatchEntry(WM_REFLECT_BASE + WM_COMMAND, HIWORD(wParam), 0, call);
      break;
    case WM_NOTIFY:
      handled = DispatchEntry(WM_REFLECT_BASE + WM_NOTIFY, reinterpret_cast<NMHDR*>(lParam)->code, 0, call);
      break;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      // The last field is the color type counted from WM_CTLCOLORMSGBOX, so WM_CTLCOLORMSGBOX
      // gives 0; the handler gets a pointer to this struct as lParam instead of the raw values.
      AFX_CTLCOLOR ctl{m_hWnd, reinterpret_cast<HDC>(wParam), message - WM_CTLCOLORMSGBOX};
      call.message = WM_REFLECT_BASE + WM_CTLCOLOR;
      call.lParam = reinterpret_cast<LPARAM>(&ctl);
      handled = DispatchEntry(WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, call);
      break;
    }
    default:
      // Any other message is never reflected.
      return FALSE;
  }
  if (handled && pResult) *pResult = call.result;
  return handled;
}

BOOL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult) {
  // Only a child with an attached object can take a reflected message; temporary wrappers never
  // do.
  CWnd* child = FromHandlePermanent(hWndChild);
  return child ? child->SendChildNotifyLastMsg(pResult) : FALSE;
}

BOOL CWnd::SendChildNotifyLastMsg(LRESULT* pResult) {
  // The message read here is the parent's current one, so the child sees the parent's wParam and
  // lParam.
  const MSG* msg = Thread().current;
  return msg ? OnChildNotify(msg->message, msg->wParam, msg->lParam, pResult) : FALSE;
}

// The base object translates nothing, so WalkPreTranslateTree moves on to the parent.
BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
  // The walk goes from the message's window up through its parents; hWndStop is checked after its
  // own PreTranslateMessage, so the stop window still gets a turn, and a null stop walks up to the
  // top.
  for (HWND hwnd = pMsg->hwnd; hwnd; hwnd = ::GetParent(hwnd)) {
    CWnd* wnd = FromHandlePermanent(hwnd);
    if (wnd && wnd->PreTranslateMessage(pMsg)) return TRUE;
    if (hwnd == hWndStop) break;
  }
  return FALSE;
}

BOOL CWnd::PreTranslateInput(LPMSG lpMsg) {
  bool keyboard = lpMsg->message >= WM_KEYFIRST && lpMsg->message <= WM_KEYLAST;
  bool mouse = lpMsg->message >= WM_MOUSEFIRST && lpMsg->message <= WM_MOUSELAST;
  // Only keyboard and mouse messages go to IsDialogMessageA, which handles dialog navigation such
  // as moving between controls with Tab.
  return (keyboard || mouse) ? IsDialogMessage(lpMsg) : FALSE;
}

BOOL CWnd::IsDialogMessage(LPMSG lpMsg) { return ::IsDialogMessageA(m_hWnd, lpMsg); }

// ===== CWnd: default handlers =====

int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
// Each default handler ignores its parameters and passes on the current message from ThreadState;
// called outside message handling, they return 0.
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMouseHover(UINT, CPoint) { Default(); }
void CWnd::OnMouseLeave() { Default(); }
void CWnd::OnNcLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
BOOL CWnd::OnHelpInfo(HELPINFO*) { return static_cast<BOOL>(Default()); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }

HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT) {
  LRESULT result = 0;
  // The child control is offered the color message first by reflection, and its brush wins when it
  // handles it.
  if (pWnd && pWnd->SendChildNotifyLastMsg(&result)) return reinterpret_cast<HBRUSH>(result);
  return reinterpret_cast<HBRUSH>(Default());
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT lpDrawItemStruct) {
  // An owner-drawn control whose object handles the reflected message draws itself; otherwise the
  // default handler runs.
  if (lpDrawItemStruct && ReflectLastMsg(lpDrawItemStruct->hwndItem)) return;
  Default();
}

void CWnd::OnHScroll(UINT, UINT, CScrollBar*) {
  const MSG* msg = GetCurrentMessage();
  // The scroll bar handle comes from the current message's lParam, not from the parameter; a null
  // lParam, meaning a window's own scroll bar, skips reflection.
  HWND control = msg ? reinterpret_cast<HWND>(msg->lParam) : nullptr;
  if (control && ReflectLastMsg(control)) return;
  Default();
}

void CWnd::OnVScroll(UINT, UINT, CScrollBar*) {
  const MSG* msg = GetCurrentMessage();
  // Same path as OnHScroll, for the vertical scroll bar.
  HWND control = msg ? reinterpret_cast<HWND>(msg->lParam) : nullptr;
  if (control && ReflectLastMsg(control)) return;
  Default();
}

void CWnd::OnNcDestroy() {
  CWinThread* thread = AfxGetThread();
  if (thread && thread->m_pMainWnd == this) {
    // The main window going ends the program's message loop.
    AfxPostQuitMessage(0);
    thread->m_pMainWnd = nullptr;
  }
  HWND hwnd = m_hWnd;
  // Default runs first and passes WM_NCDESTROY on to the replaced procedure while the handle is
  // still known; only after that are the super entry and the attachment dropped.
  Default();
  HandleMaps::Get().SetSuper(hwnd, nullptr);
  Detach();
  // This comes last because PostNcDestroy may delete the object.
  PostNcDestroy();
}
