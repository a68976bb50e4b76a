// MessageBoxA: a modal dialog built at run time from the text, caption, icon and button set.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>

#include "desk.h"
#include "zx/ui/dialogs.h"
#include "zx/ui/screen.h"

namespace zx::ui::detail {

namespace {

// Builds a message box at run time: the text is measured in the default font to size a
// dialog-class window, which gets a static label, an owner-drawn icon control when an icon is
// asked for, and one push button per entry of ButtonsOf. The box disables its owner, and when
// task-modal the thread's other top-level windows, then runs the shared modal loop until BoxProc
// ends the dialog. Afterwards it re-enables what it disabled and returns the pressed button's id.
// The icons are drawn pixel by pixel from signed-distance shapes, with 4 x 4 samples per pixel for
// smooth edges.
constexpr int kTextId = 0xFFFF;
constexpr int kIconId = 0xFFFE;
constexpr int kMargin = 11;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kGap = 6;
constexpr int kIcon = 32;
constexpr int kTextSlack = 2;  // the text's box is this much wider than its measure, inside the margins

struct ButtonSpec {
  int id;
  const char* text;
};

std::vector<ButtonSpec> ButtonsOf(UINT type) {
  // Buttons appear left to right in list order, and the first is the default unless MB_DEFMASK
  // picks another; unknown types get OK alone.
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    default: return {{IDOK, "OK"}};
  }
}

// ----- the icons, drawn by the box itself -----
// Each is a shape given by its signed distance (negative inside, in pixels of the 32 x 32 cell), filled
// with an outline, smoothed at its edges, and a mark drawn over it.

struct Vec {
  double x, y;
};

// Inside a convex polygon given clockwise (on the screen): the greatest distance past one of its edges.
double PolygonDistance(std::span<const Vec> corners, Vec p) {
  // For a point inside, every edge term is negative and the largest is minus the distance to the
  // nearest edge; outside, at least one term is positive.
  double d = -1e9;
  for (size_t i = 0; i < corners.size(); ++i) {
    const Vec a = corners[i], b = corners[(i + 1) % corners.size()];
    const double ex = b.x - a.x, ey = b.y - a.y, len = std::hypot(ex, ey);
    // Cross product of the edge with p - a, divided by the edge length: for an edge going
    // clockwise on screen it is positive on the outer side.
    d = std::max(d, ((p.x - a.x) * ey - (p.y - a.y) * ex) / len);
  }
  return d;
}

// Negative inside the circle; the centre gives -r.
double CircleDistance(Vec c, double r, Vec p) { return std::hypot(p.x - c.x, p.y - c.y) - r; }

double ShapeDistance(UINT icon, Vec p) {
  if (icon == MB_ICONEXCLAMATION) {
    static const Vec kTriangle[] = {{16, 1.5}, {30.5, 29.5}, {1.5, 29.5}};
    return PolygonDistance(kTriangle, p);
  }
  if (icon == MB_ICONHAND) return CircleDistance({16, 16}, 14.5, p);
  // A speech balloon: a round body with a tail down to the left.
  static const Vec kTail[] = {{9, 20}, {17, 24}, {5, 31}};
  // The smaller of the two distances makes the union of balloon body and tail.
  return std::min(CircleDistance({17, 14}, 13, p), PolygonDistance(kTail, p));
}

COLORREF Mix(COLORREF a, COLORREF b, double t) {
  // Linear blend per channel: t = 0 gives a, t = 1 gives b, and black to white at 0.5 gives 128
  // (127.5 rounded).
  auto channel = [t](int x, int y) { return static_cast<BYTE>(std::lround(x + (y - x) * t)); };
  return RGB(channel(GetRValue(a), GetRValue(b)), channel(GetGValue(a), GetGValue(b)), channel(GetBValue(a), GetBValue(b)));
}

void DrawShape(HDC dc, const RECT& r, UINT icon, COLORREF fill, COLORREF outline) {
  constexpr int kSamples = 4;  // a pixel's edge smoothing: 4 x 4 samples
  const COLORREF back = GetSysColor(COLOR_3DFACE);
  for (int y = 0; y < kIcon; ++y)
    for (int x = 0; x < kIcon; ++x) {
      int in = 0, body = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          // Samples sit at the centres of a 4 x 4 grid inside the pixel.
          const double d = ShapeDistance(icon, Vec{x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples});
          in += d < 0;
          // Samples deeper than 1.5 px count as body; the rest of the inside is the outline band.
          body += d < -1.5;
        }
      // Pixels with no sample inside keep DrawBoxIcon's background fill.
      if (!in) continue;
      // The colour moves from outline to fill with the share of inside samples that are body;
      // coverage, in out of 16, then blends it over the face colour, so a pixel half covered by
      // outline only lands halfway between face and outline.
      const COLORREF edge = Mix(outline, fill, static_cast<double>(body) / in);
      SetPixel(dc, r.left + x, r.top + y, Mix(back, edge, static_cast<double>(in) / (kSamples * kSamples)));
    }
}

void DrawBoxIcon(HDC dc, RECT r, UINT icon) {
  struct Look {
    UINT icon;
    COLORREF fill, outline, mark;
    const char* text;
    int mark_top;  // the mark's box, from the cell's top: the triangle's lower part, the balloon's body
    int mark_bottom;
  };
  static const Look kLooks[] = {
      {MB_ICONHAND, RGB(220, 30, 30), RGB(130, 0, 0), RGB(255, 255, 255), "X", 0, 32},
      {MB_ICONEXCLAMATION, RGB(250, 210, 40), RGB(120, 90, 0), RGB(0, 0, 0), "!", 8, 31},
      {MB_ICONQUESTION, RGB(255, 255, 255), RGB(40, 60, 150), RGB(30, 60, 200), "?", 1, 27},
      {MB_ICONASTERISK, RGB(255, 255, 255), RGB(40, 60, 150), RGB(30, 60, 200), "i", 1, 27},
  };
  // Icon values missing from the table take the last look, the balloon with "i".
  const Look* look = &kLooks[3];
  for (const Look& l : kLooks)
    if (l.icon == icon) look = &l;
  FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
  DrawShape(dc, r, look->icon, look->fill, look->outline);
  // A 20-pixel bold font is created and deleted on each draw.
  HFONT font = CreateFontA(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, look->mark);
  // The balloon's body is centred at x = 17, so shifting the box 2 px right moves the centred mark
  // from 16 to 17.
  const int left = look->icon == MB_ICONQUESTION || look->icon == MB_ICONASTERISK ? 2 : 0;
  RECT mark{r.left + left, r.top + look->mark_top, r.right, r.top + look->mark_bottom};
  DrawTextA(dc, look->text, -1, &mark, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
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
      // The icon comes from the type flags MessageBoxA stored on the dialog state, or 0 if the box
      // is gone.
      DrawBoxIcon(dis->hDC, dis->rcItem, w && w->dialog ? (w->dialog->box_flags & MB_ICONMASK) : 0);
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wp);
      // IDCANCEL arrives from Escape or the close box even when no Cancel button exists.
      if (id == IDCANCEL && !HasButton(box, IDCANCEL)) {
        // Escape and the close box: a lone OK button answers them; other sets without Cancel do not.
        if (!HasButton(box, IDOK) || HasButton(box, IDNO) || HasButton(box, IDRETRY)) return TRUE;
        id = IDOK;
      }
      // Ids that name no button are ignored, leaving the box open.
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
  // A null caption becomes "Error" and a null text becomes empty.
  const std::string caption = caption_in ? caption_in : "Error";
  const std::vector<ButtonSpec> buttons = ButtonsOf(type);
  const UINT icon = type & MB_ICONMASK;
  HWND owner = hwnd ? Root(hwnd) : nullptr;
  if (owner && !FindLive(owner)) owner = nullptr;

  // Layout from the text's size in the default font.
  HDC measure = GetDC(nullptr);
  HGDIOBJ old = SelectObject(measure, DefaultFont());
  RECT text_rect{0, 0, 420, 0};
  // Wraps at 420 px; DT_CALCRECT only measures, leaving the needed right and bottom in text_rect.
  DrawTextA(measure, text.c_str(), -1, &text_rect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  SIZE caption_size{};
  GetTextExtentPoint32A(measure, caption.c_str(), static_cast<int>(caption.size()), &caption_size);
  SelectObject(measure, old);
  ReleaseDC(nullptr, measure);
  const int icon_space = icon ? kIcon + kMargin : 0;
  // Empty text still gets a width of 1, and the text area is at least one 13 px line, or the
  // icon's 32 px, tall.
  const int text_w = std::max<int>(text_rect.right, 1), text_h = std::max<int>(text_rect.bottom, icon ? kIcon : 13);
  const int buttons_w = static_cast<int>(buttons.size()) * kButtonWidth + static_cast<int>(buttons.size() - 1) * kGap;
  // Widest of the text row, button row and caption plus 40: one OK button, no icon, text 100 x 13
  // and a 50 px caption give max(124, 97, 90) = 124 wide, and 11 + 13 + 11 + 23 + 11 = 69 high.
  const int client_w =
      std::max({kMargin * 2 + icon_space + text_w + kTextSlack, kMargin * 2 + buttons_w, static_cast<int>(caption_size.cx) + 40});
  const int client_h = kMargin + std::max(text_h, icon ? kIcon : 0) + kMargin + kButtonHeight + kMargin;
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  const DWORD ex_style = WS_EX_DLGMODALFRAME | ((type & (MB_TOPMOST | MB_SYSTEMMODAL)) ? WS_EX_TOPMOST : 0);
  RECT wr{0, 0, client_w, client_h};
  // Turns the client size into the outer size for this frame style.
  AdjustWindowRectEx(&wr, style, FALSE, ex_style);
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  const int w = wr.right - wr.left, h = wr.bottom - wr.top;
  HWND box = CreateWindowExA(ex_style, "#32770", caption.c_str(), style, (work.right - w) / 2, (work.bottom - h) / 2, w,
                             h, owner, nullptr, nullptr, nullptr);
  if (!box) return 0;
  Window* bw = FindLive(box);
  // The dialog procedure is stored in the extra bytes at DWLP_DLGPROC, so they are grown to the
  // dialog size first.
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
                               kMargin + icon_space, text_top, text_w + kTextSlack, text_h, box,
                               reinterpret_cast<HMENU>(static_cast<LONG_PTR>(kTextId)), nullptr, nullptr);
  Send(label, WM_SETFONT, reinterpret_cast<WPARAM>(DefaultFont()), FALSE);
  const int buttons_top = client_h - kMargin - kButtonHeight;
  int x = (client_w - buttons_w) / 2;
  // MB_DEFBUTTON2 and up shift to indexes 1, 2 and 3, clamped to the last button: MB_YESNO with
  // MB_DEFBUTTON3 makes No the default.
  const size_t def = std::min<size_t>(buttons.size() - 1, ((type & MB_DEFMASK) >> 8));
  HWND first = nullptr;
  // Buttons are centred as a row, 6 px apart; only the first starts a group.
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
  // A program without a display still tells its user what it asks, and how to answer.
  if (!DesktopPresenter() && !DriverActiveOnThisThread()) {
    std::string names;
    // Names lose their '&', so a Yes/No box prints "Yes|No" after the process id.
    for (const ButtonSpec& b : buttons) {
      std::string name;
      for (const char* c = b.text; *c; ++c)
        if (*c != '&') name += *c;
      names += (names.empty() ? "" : "|") + name;
    }
    std::fprintf(stderr, "%s: %s\n(zxsim answer %d %s)\n", caption.c_str(), text.c_str(), static_cast<int>(::getpid()),
                 names.c_str());
  }

  // Modal to its owner (or, task-modal, to every window of the thread).
  std::vector<HWND> disabled;
  auto disable = [&](HWND target) {
    // Only windows that were enabled are recorded, so windows disabled beforehand stay disabled
    // afterwards.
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
    // The loop ends when the box is ended or destroyed.
    return !x2 || x2->dialog->ended;
  };
  auto on_idle = [box, owner] {
    if (owner && FindLive(owner)) Send(owner, WM_ENTERIDLE, MSGF_MESSAGEBOX, reinterpret_cast<LPARAM>(box));
  };
  zx::ui::RunModalLoop(done, MSGF_MESSAGEBOX, box, on_idle);
  Window* end = FindLive(box);
  // A box destroyed during the loop answers IDCANCEL.
  const int result = end ? static_cast<int>(end->dialog->result) : IDCANCEL;
  for (HWND again : disabled)
    if (FindLive(again)) EnableWindow(again, TRUE);
  if (FindLive(box)) {
    // If the box still holds activation, a live, visible owner is activated before the box is
    // destroyed.
    if (TheDesk().active == box && owner && FindLive(owner) && IsWindowVisible(owner)) Activate(owner, WA_ACTIVE);
    DestroyWindow(box);
  }
  RecordEvent("box-result", Describe(text, caption, type) + "|" + std::to_string(result));
  return result;
}
