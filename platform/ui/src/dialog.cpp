// The dialog manager: dialogs built from templates, the default dialog procedure, dialog keyboard
// handling, modal loops and EndDialog.
#include <algorithm>
#include <cstring>
#include <map>

#include "desk.h"
#include "win32/errors.h"
#include "zx/ui/dialogs.h"
#include "zx/ui/screen.h"

namespace zx::ui::detail {

SIZE BaseUnits(const char* face, int points) {
  struct Entry {
    const char* face;
    int points;
    SIZE base;
  };
  static const Entry table[] = {
      {"ms sans serif", 8, {6, 13}}, {"ms shell dlg", 8, {6, 13}}, {"ms sans serif", 9, {7, 15}},
      {"arial", 8, {6, 13}},         {"arial", 9, {7, 15}},        {"tahoma", 8, {6, 13}},
      {"新細明體", 9, {6, 12}},      {"細明體", 9, {6, 12}},       {"pmingliu", 9, {6, 12}},
  };
  std::string f = Lower(face ? face : "");
  for (const Entry& e : table)
    if (f == e.face && points == e.points) return e.base;
  if (points <= 0) return SIZE{8, 16};  // the system font
  const int cy = (points * 13 + 4) / 8;
  return SIZE{std::max(1, cy / 2), cy};
}

namespace {

struct TemplateEntry {
  rc::ResourceName name;
  std::string text;
  const rc::DialogTemplate* tmpl;
};
std::vector<TemplateEntry>& Registered() {
  static std::vector<TemplateEntry>* v = new std::vector<TemplateEntry>;
  return *v;
}

const rc::DialogTemplate* LookUp(HINSTANCE instance, LPCSTR name) {
  rc::ResourceName wanted = rc::NameFrom(name);
  for (const TemplateEntry& e : Registered()) {
    rc::ResourceName n = e.name;
    if (!IS_INTRESOURCE(name) && n.name == nullptr && n.id == 0) n.name = e.text.c_str();
    if (n.id ? (wanted.id == n.id) : (wanted.name && Lower(wanted.name) == Lower(e.text))) return e.tmpl;
  }
  const rc::Module* module = rc::FromInstance(instance);
  if (!module) return nullptr;
  return rc::FindDialog(*module, wanted, rc::UserLanguage());
}

thread_local UINT t_idle_message = 0;
thread_local bool t_creating_modal = false;

DialogState* StateOf(HWND hwnd) {
  Window* w = Find(hwnd);
  return (w && w->dialog) ? w->dialog.get() : nullptr;
}

int Px(int du, int base, int div) { return (du * base + (du >= 0 ? div / 2 : -div / 2)) / div; }

std::string ControlClass(const rc::DialogControl& c) { return c.class_name ? c.class_name : "Static"; }

// A template's item for its control; an extended combo box takes its items as item records.
void SendInitItem(HWND ctl, const std::string& lower_class, UINT message, const char* text) {
  if (lower_class == "comboboxex32" && message == CBEM_INSERTITEMA) {
    COMBOBOXEXITEMA item{};
    item.mask = CBEIF_TEXT;
    item.iItem = -1;
    item.pszText = const_cast<char*>(text);
    Send(ctl, message, 0, reinterpret_cast<LPARAM>(&item));
    return;
  }
  Send(ctl, message, 0, reinterpret_cast<LPARAM>(text));
}

}  // namespace

}  // namespace zx::ui::detail

using namespace zx::ui::detail;

namespace zx::ui {

void RegisterDialogTemplate(LPCSTR name, const rc::DialogTemplate* tmpl) {
  TemplateEntry e{rc::NameFrom(name), IS_INTRESOURCE(name) ? "" : name, tmpl};
  if (!IS_INTRESOURCE(name)) e.name = rc::ResourceName{0, nullptr};
  auto& v = Registered();
  std::erase_if(v, [&](const TemplateEntry& x) { return x.name.id == e.name.id && x.text == e.text; });
  v.push_back(e);
}

const rc::DialogTemplate* FindDialogTemplate(HINSTANCE instance, LPCSTR name) { return LookUp(instance, name); }

void SetModalIdleMessage(UINT message) { t_idle_message = message; }

bool IsModalDialog(HWND hwnd) {
  DialogState* s = StateOf(hwnd);
  return s && s->modal && !s->ended;
}

bool RunModalLoop(const std::function<bool()>& done, int filter_code, HWND dialog,
                  const std::function<void()>& on_idle) {
  zx::message::ScopedIdleHandler idle([&](unsigned count) {
    if (count == 0 && on_idle) on_idle();
    return false;
  });
  MSG msg{};
  while (!done()) {
    BOOL r = GetMessageA(&msg, nullptr, 0, 0);
    if (r == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    if (r == -1) return true;
    if (RunMsgFilter(&msg, filter_code)) continue;
    if (dialog && FindLive(dialog) && IsDialogMessageA(dialog, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return true;
}

HWND CreateDialogFromTemplate(HINSTANCE instance, const rc::DialogTemplate& t, HWND parent, DLGPROC proc,
                              LPARAM param) {
  // Only this dialog is the modal one: dialogs its creation makes (in WM_CREATE or WM_INITDIALOG) are
  // modeless unless they run their own modal loop.
  const bool modal = t_creating_modal;
  t_creating_modal = false;
  DWORD style = t.style;
  DWORD ex_style = t.ex_style;
  if (style & DS_MODALFRAME) ex_style |= WS_EX_DLGMODALFRAME;
  if (style & DS_CONTROL) {
    ex_style |= WS_EX_CONTROLPARENT;
    style &= ~(WS_CAPTION | WS_SYSMENU);
  }
  const SIZE base = (style & DS_SETFONT) ? BaseUnits(t.font_face, t.font_points) : BaseUnits("", 0);
  RECT r{0, 0, Px(t.cx, base.cx, 4), Px(t.cy, base.cy, 8)};
  AdjustWindowRectEx(&r, style, FALSE, ex_style);
  int x = Px(t.x, base.cx, 4), y = Px(t.y, base.cy, 8);
  HWND owner = parent;
  if (!(style & WS_CHILD)) {
    owner = parent ? Root(parent) : nullptr;
    if (owner && !(style & DS_ABSALIGN)) {
      POINT o{0, 0};
      ClientToScreen(owner, &o);
      x += o.x;
      y += o.y;
    }
    if (style & (DS_CENTER | DS_CENTERMOUSE)) {
      RECT work{};
      SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
      x = work.left + ((work.right - work.left) - (r.right - r.left)) / 2;
      y = work.top + ((work.bottom - work.top) - (r.bottom - r.top)) / 2;
    }
  }
  const char* cls = (t.class_name && *t.class_name) ? t.class_name : "#32770";
  HWND dlg = CreateWindowExA(ex_style, cls, t.caption ? t.caption : "", style & ~WS_VISIBLE, x, y, r.right - r.left,
                             r.bottom - r.top, owner, nullptr, instance, nullptr);
  if (!dlg) return nullptr;
  Window* w = FindLive(dlg);
  if (w->extra.size() < DLGWINDOWEXTRA) w->extra.resize(DLGWINDOWEXTRA, 0);
  w->dialog = std::make_unique<DialogState>();
  w->dialog->base = base;
  w->dialog->modal = modal;
  SetWindowLongPtrA(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  HFONT font = nullptr;
  if (style & DS_SETFONT) {
    font = CreateFontA(-((t.font_points * 96 + 36) / 72), 0, 0, 0, t.font_weight, t.font_italic, 0, 0,
                       t.font_charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                       t.font_face);
    w->dialog->own_font = font;
    Send(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  for (const rc::DialogControl& c : t.Controls()) {
    if (!FindLive(dlg)) return nullptr;
    std::string cname = ControlClass(c);
    std::string lower = Lower(cname);
    DWORD cstyle = c.style | WS_CHILD;
    DWORD cex = c.ex_style;
    if ((lower == "edit" || lower == "listbox") && (cstyle & WS_BORDER)) {
      cstyle &= ~WS_BORDER;
      cex |= WS_EX_CLIENTEDGE;
    }
    std::string text = c.text ? c.text : "";
    const int cx = Px(c.cx, base.cx, 4), cy = Px(c.cy, base.cy, 8);
    HWND ctl = CreateWindowExA(cex, cname.c_str(), text.c_str(), cstyle, Px(c.x, base.cx, 4), Px(c.y, base.cy, 8), cx,
                               cy, dlg, reinterpret_cast<HMENU>(static_cast<LONG_PTR>(c.id)), instance, nullptr);
    if (!ctl) {
      if (style & DS_NOFAILCREATE) continue;
      DestroyWindow(dlg);
      return nullptr;
    }
    if (font) Send(ctl, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (c.text_id && lower == "static" && (cstyle & SS_TYPEMASK) == SS_ICON)
      if (HICON icon = LoadIconA(instance, MAKEINTRESOURCEA(c.text_id)))
        Send(ctl, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    // A picture static's bitmap is the module's shared one, so dialogs made again and again hold one copy.
    if (c.text_id && lower == "static" && (cstyle & SS_TYPEMASK) == SS_BITMAP)
      if (HANDLE bitmap = LoadImageA(instance, MAKEINTRESOURCEA(c.text_id), IMAGE_BITMAP, 0, 0, LR_SHARED))
        Send(ctl, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    for (const char* item : c.InitItems()) SendInitItem(ctl, lower, c.init_message, item);
    if (lower == "button" && (cstyle & BS_TYPEMASK) == BS_DEFPUSHBUTTON && FindLive(dlg))
      FindLive(dlg)->dialog->def_id = c.id;
  }
  if (!FindLive(dlg)) return nullptr;
  HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
  LRESULT focus = Send(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  w = FindLive(dlg);
  if (!w) return nullptr;
  if (focus && first && FindLive(first)) {
    w->saved_focus = first;
    if (TheDesk().active == dlg || (w->IsChild() && TheDesk().active == Root(dlg))) SetFocus(first);
  }
  if ((style & WS_VISIBLE) && !w->dialog->ended) ShowWindow(dlg, SW_SHOWNORMAL);
  return FindLive(dlg) ? dlg : nullptr;
}

INT_PTR DialogBoxFromTemplate(HINSTANCE instance, const rc::DialogTemplate& t, HWND owner, DLGPROC proc,
                              LPARAM param) {
  HWND top_owner = owner ? Root(owner) : nullptr;
  rc::DialogTemplate modal = t;
  modal.style &= ~static_cast<DWORD>(WS_CHILD);
  // The owner is disabled before the dialog exists, so WM_INITDIALOG already sees it so.
  const bool disable_owner = top_owner && IsWindowEnabled(top_owner);
  if (disable_owner) EnableWindow(top_owner, FALSE);
  t_creating_modal = true;
  HWND dlg = CreateDialogFromTemplate(instance, modal, top_owner, proc, param);
  t_creating_modal = false;
  if (!dlg) {
    if (disable_owner && FindLive(top_owner)) EnableWindow(top_owner, TRUE);
    return -1;
  }
  const bool no_idle = (t.style & DS_NOIDLEMSG) != 0;
  auto ended = [dlg] {
    DialogState* st = StateOf(dlg);
    return !st || st->ended || !FindLive(dlg);
  };
  // The dialog is shown when its loop first runs out of messages, and only then: a dialog that hides
  // itself afterwards stays hidden (and does not take the activation back at every idle).
  bool first_idle = true;
  auto on_idle = [dlg, top_owner, no_idle, &first_idle] {
    Window* w = FindLive(dlg);
    if (!w) return;
    if (first_idle && !w->Visible() && !w->dialog->ended) ShowWindow(dlg, SW_SHOWNORMAL);
    first_idle = false;
    if (!FindLive(dlg)) return;
    if (top_owner && !no_idle) Send(top_owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(dlg));
    if (t_idle_message && FindLive(dlg)) Send(dlg, t_idle_message, MSGF_DIALOGBOX, 0);
  };
  if (!ended()) RunModalLoop(ended, MSGF_DIALOGBOX, dlg, on_idle);
  DialogState* final_state = StateOf(dlg);
  INT_PTR result = final_state ? final_state->result : 0;
  if (disable_owner && FindLive(top_owner)) EnableWindow(top_owner, TRUE);
  if (FindLive(dlg)) {
    if (TheDesk().active == dlg && FindLive(top_owner)) Activate(top_owner, WA_ACTIVE);
    DestroyWindow(dlg);
  }
  return result;
}

}  // namespace zx::ui

INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  const rc::DialogTemplate* t = LookUp(instance, name);
  if (!t) {
    SetLastError(1814);  // ERROR_RESOURCE_NAME_NOT_FOUND
    return -1;
  }
  return zx::ui::DialogBoxFromTemplate(instance, *t, owner, proc, param);
}

HWND WINAPI CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  const rc::DialogTemplate* t = LookUp(instance, name);
  if (!t) {
    SetLastError(1814);
    return nullptr;
  }
  return zx::ui::CreateDialogFromTemplate(instance, *t, parent, proc, param);
}

BOOL WINAPI EndDialog(HWND dlg, INT_PTR result) {
  Window* w = FindLive(dlg);
  if (!w || !w->dialog) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  w->dialog->result = result;
  w->dialog->ended = true;
  if (w->dialog->modal) {
    // The loop may be waiting: wake it so it sees the end.
    PostMessageA(nullptr, WM_NULL, 0, 0);
    return TRUE;
  }
  ShowWindow(dlg, SW_HIDE);
  if (Window* again = FindLive(dlg)) again->dialog->ended = false;  // a modeless dialog can be shown again
  return TRUE;
}

namespace {

bool IsDialogResultMessage(UINT msg) {
  switch (msg) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
    case 0x002E:  // WM_VKEYTOITEM
    case 0x002F:  // WM_CHARTOITEM
      return true;
    default: return false;
  }
}

void FocusControl(HWND ctl) {
  if (!ctl) return;
  SetFocus(ctl);
  if (FindLive(ctl) && (Send(ctl, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)) Send(ctl, EM_SETSEL, 0, -1);
}

void SetDefaultButton(HWND dlg, int id) {
  DialogState* s = StateOf(dlg);
  if (!s) return;
  if (s->def_id && s->def_id != id)
    if (HWND old = GetDlgItem(dlg, s->def_id); old && (Send(old, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
      Send(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  s->def_id = id;
  if (HWND now = GetDlgItem(dlg, id); now && (Send(now, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON))
    Send(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

}  // namespace

LRESULT WINAPI DefDlgProcA(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = Find(dlg);
  if (!w) return 0;
  if (w->extra.size() >= DLGWINDOWEXTRA) {
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(dlg, DWLP_DLGPROC));
    if (proc) {
      INT_PTR r = proc(dlg, msg, wp, lp);
      if (r) return IsDialogResultMessage(msg) ? r : (Find(dlg) ? GetWindowLongPtrA(dlg, DWLP_MSGRESULT) : 0);
      w = Find(dlg);
      if (!w) return 0;
    }
  }
  switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wp);
      HBRUSH b = reinterpret_cast<HBRUSH>(Send(dlg, WM_CTLCOLORDLG, wp, reinterpret_cast<LPARAM>(dlg)));
      if (IsHollow(b)) return 1;
      RECT r{};
      GetClientRect(dlg, &r);
      FillRect(dc, &r, b);
      return 1;
    }
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(dlg, IDCANCEL);
      if (!cancel || IsWindowEnabled(cancel))
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case DM_GETDEFID: {
      DialogState* s = StateOf(dlg);
      return (s && s->def_id) ? MAKELRESULT(s->def_id, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID: SetDefaultButton(dlg, static_cast<int>(wp)); return TRUE;
    case WM_NEXTDLGCTL: {
      HWND next = lp ? reinterpret_cast<HWND>(wp) : GetNextDlgTabItem(dlg, GetFocus(), wp ? TRUE : FALSE);
      FocusControl(next);
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wp) == WA_INACTIVE) {
        if (GetFocus() && IsChild(dlg, GetFocus())) w->saved_focus = GetFocus();
      } else if (!HIWORD(wp)) {
        HWND target = FindLive(w->saved_focus) ? w->saved_focus : GetNextDlgTabItem(dlg, nullptr, FALSE);
        if (target) FocusControl(target);
        else
          SetFocus(dlg);
      }
      return 0;
    case WM_SETFOCUS: {
      HWND target = FindLive(w->saved_focus) ? w->saved_focus : GetNextDlgTabItem(dlg, nullptr, FALSE);
      if (target && target != dlg) FocusControl(target);
      return 0;
    }
    case WM_NCDESTROY:
      if (w->dialog && w->dialog->own_font) {
        DeleteObject(w->dialog->own_font);
        w->dialog->own_font = nullptr;
      }
      return 0;
    case WM_GETDLGCODE: return 0;
    default: return DefWindowProcA(dlg, msg, wp, lp);
  }
}

namespace zx::ui::detail {
LRESULT CALLBACK DialogClassProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefDlgProcA(h, m, w, l); }
}  // namespace zx::ui::detail

// ----- dialog keyboard handling -----

namespace {

// The controls of a dialog in tab order, entering child dialogs that hold controls of their own.
void TabOrder(HWND parent, std::vector<HWND>* out) {
  Window* p = FindLive(parent);
  if (!p) return;
  for (HWND c : p->children) {
    Window* w = FindLive(c);
    if (!w || !w->Visible() || !w->Enabled()) continue;
    if (w->ex_style & WS_EX_CONTROLPARENT) {
      TabOrder(c, out);
      continue;
    }
    out->push_back(c);
  }
}

int MnemonicOf(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    char c = text[i + 1];
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
  }
  return 0;
}

bool HandleMnemonic(HWND dlg, int ch) {
  if (ch >= 'A' && ch <= 'Z') ch = ch - 'A' + 'a';
  std::vector<HWND> all;
  TabOrder(dlg, &all);
  for (size_t i = 0; i < all.size(); ++i) {
    Window* w = FindLive(all[i]);
    if (!w || MnemonicOf(w->text) != ch) continue;
    LRESULT code = Send(all[i], WM_GETDLGCODE, 0, 0);
    if (code & DLGC_STATIC) {
      for (size_t j = i + 1; j < all.size(); ++j)
        if (GetWindowLongA(all[j], GWL_STYLE) & WS_TABSTOP) {
          FocusControl(all[j]);
          return true;
        }
      return true;
    }
    if (code & DLGC_BUTTON || code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON | DLGC_RADIOBUTTON)) {
      FocusControl(all[i]);
      Send(all[i], BM_CLICK, 0, 0);
      return true;
    }
  }
  return false;
}

}  // namespace

HWND WINAPI GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous) {
  std::vector<HWND> all;
  TabOrder(dlg, &all);
  std::vector<HWND> stops;
  for (HWND h : all)
    if (GetWindowLongA(h, GWL_STYLE) & WS_TABSTOP) stops.push_back(h);
  if (stops.empty()) return nullptr;
  // A control's own child (the edit part of a combo box) stands for the control.
  while (ctl && std::find(all.begin(), all.end(), ctl) == all.end() && IsChild(dlg, ctl)) ctl = GetParent(ctl);
  auto pos = std::find(stops.begin(), stops.end(), ctl);
  if (pos == stops.end()) {
    // A control that is no tab stop itself (or none): start from its place in the full order.
    if (ctl) {
      auto in_all = std::find(all.begin(), all.end(), ctl);
      if (in_all != all.end()) {
        if (previous) {
          for (auto it = std::make_reverse_iterator(in_all); it != all.rend(); ++it)
            if (GetWindowLongA(*it, GWL_STYLE) & WS_TABSTOP) return *it;
          return stops.back();
        }
        for (auto it = in_all + 1; it != all.end(); ++it)
          if (GetWindowLongA(*it, GWL_STYLE) & WS_TABSTOP) return *it;
        return stops.front();
      }
    }
    return previous ? stops.back() : stops.front();
  }
  if (previous) return pos == stops.begin() ? stops.back() : *(pos - 1);
  return (pos + 1 == stops.end()) ? stops.front() : *(pos + 1);
}

HWND WINAPI GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous) {
  Window* c = FindLive(ctl);
  if (!c || !c->parent) return nullptr;
  Window* p = FindLive(c->parent);
  (void)dlg;
  // The group: from the last WS_GROUP at or before ctl to before the next WS_GROUP.
  const auto& sib = p->children;
  auto pos = std::find(sib.begin(), sib.end(), ctl);
  if (pos == sib.end()) return nullptr;
  auto start = pos;
  while (start != sib.begin() && !(GetWindowLongA(*start, GWL_STYLE) & WS_GROUP)) --start;
  auto end = pos + 1;
  while (end != sib.end() && !(GetWindowLongA(*end, GWL_STYLE) & WS_GROUP)) ++end;
  std::vector<HWND> group;
  for (auto it = start; it != end; ++it)
    if (Window* g = FindLive(*it); g && g->Visible() && g->Enabled()) group.push_back(*it);
  auto gp = std::find(group.begin(), group.end(), ctl);
  if (group.empty() || gp == group.end()) return ctl;
  if (previous) return gp == group.begin() ? group.back() : *(gp - 1);
  return (gp + 1 == group.end()) ? group.front() : *(gp + 1);
}

BOOL WINAPI IsDialogMessageA(HWND dlg, LPMSG msg) {
  if (!msg || !FindLive(dlg)) return FALSE;
  if (msg->hwnd != dlg && !IsChild(dlg, msg->hwnd)) return FALSE;
  auto dispatch = [&] {
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
  };
  if (msg->message == WM_KEYDOWN) {
    LRESULT code = Send(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) return dispatch();
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    switch (msg->wParam) {
      case VK_TAB:
        if (code & DLGC_WANTTAB) return dispatch();
        FocusControl(GetNextDlgTabItem(dlg, GetFocus(), shift ? TRUE : FALSE));
        return TRUE;
      case VK_LEFT:
      case VK_UP:
      case VK_RIGHT:
      case VK_DOWN: {
        if (code & DLGC_WANTARROWS) return dispatch();
        HWND next = GetNextDlgGroupItem(dlg, GetFocus(), (msg->wParam == VK_LEFT || msg->wParam == VK_UP) ? TRUE : FALSE);
        if (next && next != GetFocus()) {
          FocusControl(next);
          if (Send(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) Send(next, BM_CLICK, 0, 0);
        }
        return TRUE;
      }
      case VK_RETURN: {
        int id = IDOK;
        HWND focus = GetFocus();
        if (focus && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && IsChild(dlg, focus)) {
          id = GetDlgCtrlID(focus);
        } else {
          LRESULT def = Send(dlg, DM_GETDEFID, 0, 0);
          if (HIWORD(def) == DC_HASDEFID) id = LOWORD(def);
        }
        HWND button = GetDlgItem(dlg, id);
        if (button && !IsWindowEnabled(button)) return TRUE;
        Send(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return TRUE;
      }
      case VK_ESCAPE: {
        HWND button = GetDlgItem(dlg, IDCANCEL);
        if (button && !IsWindowEnabled(button)) return TRUE;
        Send(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return TRUE;
      }
      default: return dispatch();
    }
  }
  if (msg->message == WM_CHAR) {
    LRESULT code = Send(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) return dispatch();
    if (msg->wParam == 9 || msg->wParam == 13 || msg->wParam == 27) return TRUE;
    if (HandleMnemonic(dlg, static_cast<int>(msg->wParam))) return TRUE;
    return dispatch();
  }
  return dispatch();
}

HWND WINAPI GetDlgItem(HWND dlg, int id) {
  Window* w = FindLive(dlg);
  if (!w) return nullptr;
  for (HWND c : w->children)
    if (Window* cw = FindLive(c); cw && static_cast<int>(cw->id) == id) return c;
  return nullptr;
}

int WINAPI GetDlgCtrlID(HWND hwnd) {
  Window* w = FindLive(hwnd);
  return w && w->IsChild() ? static_cast<int>(w->id) : 0;
}

BOOL WINAPI SetDlgItemTextA(HWND dlg, int id, LPCSTR text) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SetWindowTextA(c, text) : FALSE;
}

UINT WINAPI GetDlgItemTextA(HWND dlg, int id, LPSTR out, int max) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) {
    if (out && max > 0) out[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowTextA(c, out, max));
}

BOOL WINAPI SetDlgItemInt(HWND dlg, int id, UINT value, BOOL is_signed) {
  std::string text = is_signed ? std::to_string(static_cast<int>(value)) : std::to_string(value);
  return SetDlgItemTextA(dlg, id, text.c_str());
}

UINT WINAPI GetDlgItemInt(HWND dlg, int id, BOOL* ok, BOOL is_signed) {
  char buf[64] = {};
  GetDlgItemTextA(dlg, id, buf, sizeof buf);
  char* end = nullptr;
  const char* start = buf;
  while (*start == ' ') ++start;
  long long v = std::strtoll(start, &end, 10);
  const bool good = end != start && (*end == 0 || *end == ' ') && (is_signed || v >= 0) && v <= 0xFFFFFFFFLL &&
                    v >= -2147483648LL;
  if (ok) *ok = good ? TRUE : FALSE;
  return good ? static_cast<UINT>(v) : 0;
}

LRESULT WINAPI SendDlgItemMessageA(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SendMessageA(c, msg, wp, lp) : 0;
}

BOOL WINAPI CheckDlgButton(HWND dlg, int id, UINT check) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) return FALSE;
  SendMessageA(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dlg, int id) {
  HWND c = GetDlgItem(dlg, id);
  return c ? static_cast<UINT>(SendMessageA(c, BM_GETCHECK, 0, 0)) : 0;
}

BOOL WINAPI CheckRadioButton(HWND dlg, int first, int last, int check) {
  for (int id = first; id <= last; ++id)
    if (HWND c = GetDlgItem(dlg, id)) SendMessageA(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

BOOL WINAPI MapDialogRect(HWND dlg, LPRECT r) {
  DialogState* s = StateOf(dlg);
  if (!s || !r) return FALSE;
  r->left = Px(r->left, s->base.cx, 4);
  r->right = Px(r->right, s->base.cx, 4);
  r->top = Px(r->top, s->base.cy, 8);
  r->bottom = Px(r->bottom, s->base.cy, 8);
  return TRUE;
}

LONG WINAPI GetDialogBaseUnits() { return MAKELONG(8, 16); }
