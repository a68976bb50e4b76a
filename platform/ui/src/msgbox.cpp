// MessageBoxA: a modal dialog built at run time from the text, caption, icon and button set.
#include <algorithm>

#include "desk.h"
#include "zx/ui/dialogs.h"
#include "zx/ui/screen.h"

namespace zx::ui::detail {

namespace {

constexpr int kTextId = 0xFFFF;
constexpr int kIconId = 0xFFFE;
constexpr int kMargin = 11;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kGap = 6;
constexpr int kIcon = 32;

struct ButtonSpec {
  int id;
  const char* text;
};

std::vector<ButtonSpec> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    default: return {{IDOK, "OK"}};
  }
}

// The icon, drawn by the box itself: a stop sign, a question, an exclamation or an information mark.
void DrawBoxIcon(HDC dc, RECT r, UINT icon) {
  COLORREF face = RGB(0, 0, 200);
  const char* mark = "i";
  if (icon == MB_ICONHAND) {
    face = RGB(200, 0, 0);
    mark = "X";
  } else if (icon == MB_ICONQUESTION) {
    mark = "?";
  } else if (icon == MB_ICONEXCLAMATION) {
    face = RGB(230, 190, 0);
    mark = "!";
  }
  HBRUSH b = CreateSolidBrush(face);
  FillRect(dc, &r, b);
  DeleteObject(b);
  HFONT font = CreateFontA(-22, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, icon == MB_ICONEXCLAMATION ? RGB(0, 0, 0) : RGB(255, 255, 255));
  DrawTextA(dc, mark, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteObject(font);
}

bool HasButton(HWND box, int id) { return GetDlgItem(box, id) != nullptr; }

INT_PTR CALLBACK BoxProc(HWND box, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      if (dis->CtlID != kIconId) return FALSE;
      Window* w = FindLive(box);
      DrawBoxIcon(dis->hDC, dis->rcItem, w && w->dialog ? (w->dialog->box_flags & MB_ICONMASK) : 0);
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wp);
      if (id == IDCANCEL && !HasButton(box, IDCANCEL)) {
        // Escape and the close box: a lone OK button answers them; other sets without Cancel do not.
        if (!HasButton(box, IDOK) || HasButton(box, IDNO) || HasButton(box, IDRETRY)) return TRUE;
        id = IDOK;
      }
      if (HasButton(box, id)) EndDialog(box, id);
      return TRUE;
    }
    default: return FALSE;
  }
}

std::string Describe(const std::string& text, const std::string& caption, UINT type) {
  return caption + "|" + text + "|" + std::to_string(type);
}

}  // namespace

}  // namespace zx::ui::detail

using namespace zx::ui::detail;

int WINAPI MessageBoxA(HWND hwnd, LPCSTR text_in, LPCSTR caption_in, UINT type) {
  const std::string text = text_in ? text_in : "";
  const std::string caption = caption_in ? caption_in : "Error";
  const std::vector<ButtonSpec> buttons = ButtonsOf(type);
  const UINT icon = type & MB_ICONMASK;
  HWND owner = hwnd ? Root(hwnd) : nullptr;
  if (owner && !FindLive(owner)) owner = nullptr;

  // Layout from the text's size in the default font.
  HDC measure = GetDC(nullptr);
  HGDIOBJ old = SelectObject(measure, DefaultFont());
  RECT text_rect{0, 0, 420, 0};
  DrawTextA(measure, text.c_str(), -1, &text_rect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  SIZE caption_size{};
  GetTextExtentPoint32A(measure, caption.c_str(), static_cast<int>(caption.size()), &caption_size);
  SelectObject(measure, old);
  ReleaseDC(nullptr, measure);
  const int icon_space = icon ? kIcon + kMargin : 0;
  const int text_w = std::max<int>(text_rect.right, 1), text_h = std::max<int>(text_rect.bottom, icon ? kIcon : 13);
  const int buttons_w = static_cast<int>(buttons.size()) * kButtonWidth + static_cast<int>(buttons.size() - 1) * kGap;
  const int client_w =
      std::max({kMargin * 2 + icon_space + text_w, kMargin * 2 + buttons_w, static_cast<int>(caption_size.cx) + 40});
  const int client_h = kMargin + std::max(text_h, icon ? kIcon : 0) + kMargin + kButtonHeight + kMargin;
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  const DWORD ex_style = WS_EX_DLGMODALFRAME | ((type & (MB_TOPMOST | MB_SYSTEMMODAL)) ? WS_EX_TOPMOST : 0);
  RECT wr{0, 0, client_w, client_h};
  AdjustWindowRectEx(&wr, style, FALSE, ex_style);
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  const int w = wr.right - wr.left, h = wr.bottom - wr.top;
  HWND box = CreateWindowExA(ex_style, "#32770", caption.c_str(), style, (work.right - w) / 2, (work.bottom - h) / 2, w,
                             h, owner, nullptr, nullptr, nullptr);
  if (!box) return 0;
  Window* bw = FindLive(box);
  if (bw->extra.size() < DLGWINDOWEXTRA) bw->extra.resize(DLGWINDOWEXTRA, 0);
  bw->dialog = std::make_unique<DialogState>();
  bw->dialog->message_box = true;
  bw->dialog->modal = true;
  bw->dialog->box_flags = type;
  bw->dialog->box_text = text;
  SetWindowLongPtrA(box, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(BoxProc));
  const int top = kMargin;
  if (icon)
    CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, kMargin, top, kIcon, kIcon, box,
                    reinterpret_cast<HMENU>(static_cast<LONG_PTR>(kIconId)), nullptr, nullptr);
  const int text_top = top + (icon && text_h < kIcon ? (kIcon - text_h) / 2 : 0);
  HWND label = CreateWindowExA(0, "Static", text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                               kMargin + icon_space, text_top, text_w + 2, text_h, box,
                               reinterpret_cast<HMENU>(static_cast<LONG_PTR>(kTextId)), nullptr, nullptr);
  Send(label, WM_SETFONT, reinterpret_cast<WPARAM>(DefaultFont()), FALSE);
  const int buttons_top = client_h - kMargin - kButtonHeight;
  int x = (client_w - buttons_w) / 2;
  const size_t def = std::min<size_t>(buttons.size() - 1, ((type & MB_DEFMASK) >> 8));
  HWND first = nullptr;
  for (size_t i = 0; i < buttons.size(); ++i) {
    HWND b = CreateWindowExA(0, "Button", buttons[i].text,
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                                 (i == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                             x, buttons_top, kButtonWidth, kButtonHeight, box,
                             reinterpret_cast<HMENU>(static_cast<LONG_PTR>(buttons[i].id)), nullptr, nullptr);
    Send(b, WM_SETFONT, reinterpret_cast<WPARAM>(DefaultFont()), FALSE);
    if (i == def) {
      first = b;
      if (Window* dw = FindLive(box)) dw->dialog->def_id = buttons[i].id;
    }
    x += kButtonWidth + kGap;
  }
  if (Window* dw = FindLive(box)) dw->saved_focus = first;
  RecordEvent("box", Describe(text, caption, type));

  // Modal to its owner (or, task-modal, to every window of the thread).
  std::vector<HWND> disabled;
  auto disable = [&](HWND target) {
    if (target && target != box && IsWindowEnabled(target)) {
      EnableWindow(target, FALSE);
      disabled.push_back(target);
    }
  };
  if (owner) disable(owner);
  if (type & MB_TASKMODAL)
    for (HWND t : TheDesk().top_levels)
      if (Window* tw = FindLive(t); tw && tw->thread == GetCurrentThreadId()) disable(t);
  ShowWindow(box, SW_SHOWNORMAL);
  auto done = [box] {
    Window* x2 = FindLive(box);
    return !x2 || x2->dialog->ended;
  };
  auto on_idle = [box, owner] {
    if (owner && FindLive(owner)) Send(owner, WM_ENTERIDLE, MSGF_MESSAGEBOX, reinterpret_cast<LPARAM>(box));
  };
  zx::ui::RunModalLoop(done, MSGF_MESSAGEBOX, box, on_idle);
  Window* end = FindLive(box);
  const int result = end ? static_cast<int>(end->dialog->result) : IDCANCEL;
  for (HWND again : disabled)
    if (FindLive(again)) EnableWindow(again, TRUE);
  if (FindLive(box)) {
    if (TheDesk().active == box && owner && FindLive(owner) && IsWindowVisible(owner)) Activate(owner, WA_ACTIVE);
    DestroyWindow(box);
  }
  RecordEvent("box-result", Describe(text, caption, type) + "|" + std::to_string(result));
  return result;
}
