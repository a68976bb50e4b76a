// The tooltip control ("tooltips_class32"): tools over windows or parts of them, a tip that shows after
// the pointer rests on a tool and goes at the next click, key or move off it.
#include <algorithm>
#include <utility>
#include <cstddef>
#include <cstring>

#include "desk.h"

namespace zx::ui::detail {

namespace {

// Timer ids: one fires after the initial delay to show the tip, the other after the autopop time
// to hide it.
constexpr UINT_PTR kShowTimer = 1, kHideTimer = 2;
// Tool text is capped at this many characters, both when stored and when supplied by a callback.
constexpr std::size_t kMaxText = 1023;

// A tool is keyed by the pair of owning window and id. With TTF_IDISHWND the id is itself a window
// handle and the rectangle is not used.
struct Tool {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT flags = 0;
  RECT rect{};
  std::string text;
  bool callback = false;
  LPARAM param = 0;
};

struct TooltipState : ControlState {
  bool active = true;
  std::vector<Tool> tools;
  // A maximum width of 0 or less means single-line tips with no width limit.
  int max_width = -1;
  // The initial delay and the autopop time, in milliseconds, used as the show and hide timer
  // periods.
  UINT initial = 500, autopop = 5000;
  COLORREF back = GetSysColor(COLOR_INFOBK), fore = GetSysColor(COLOR_INFOTEXT);
  int hot = -1;    // the tool under the pointer
  int shown = -1;  // the tool whose tip shows
};

TooltipState& StateOf(Window& w) {
  if (!w.control) w.control = std::make_unique<TooltipState>();
  return static_cast<TooltipState&>(*w.control);
}

// The smallest cbSize accepted: the structure up to, but not including, lParam.
constexpr std::size_t kMinInfoSize = offsetof(TOOLINFOA, lParam);

// Returns null for a null pointer or a cbSize smaller than the minimum, so the handlers treat an
// undersized structure as an unknown tool.
const TOOLINFOA* Info(LPARAM lp) {
  const auto* ti = reinterpret_cast<const TOOLINFOA*>(lp);
  return ti && ti->cbSize >= kMinInfoSize ? ti : nullptr;
}

int FindTool(const TooltipState& s, HWND hwnd, UINT_PTR id) {
  for (std::size_t i = 0; i < s.tools.size(); ++i)
    if (s.tools[i].hwnd == hwnd && s.tools[i].id == id) return static_cast<int>(i);
  return -1;
}

void SetText(Tool& t, const TOOLINFOA& ti) {
  // For a callback tool nothing is stored; the text is asked for each time the tip shows.
  t.callback = ti.lpszText == LPSTR_TEXTCALLBACKA;
  t.text.clear();
  if (t.callback || !ti.lpszText) return;
  if (IS_INTRESOURCE(ti.lpszText)) {
    char buffer[kMaxText + 1] = {};
    // An integer resource id in place of a pointer loads the string from ti.hinst. The buffer
    // holds kMaxText characters plus the terminator.
    LoadStringA(ti.hinst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(ti.lpszText)), buffer, sizeof buffer);
    t.text = buffer;
    return;
  }
  t.text.assign(ti.lpszText, strnlen(ti.lpszText, kMaxText));
}

std::string TextOf(HWND tip, const Tool& t) {
  if (!t.callback) return t.text;
  NMTTDISPINFOA info{};
  info.hdr.hwndFrom = tip;
  info.hdr.idFrom = t.id;
  info.hdr.code = TTN_GETDISPINFOA;
  info.lParam = t.param;
  // The tool's window is asked for the text with TTN_GETDISPINFOA, carrying the tool id and its
  // lParam. The reply may be a pointer, a resource id, or, when lpszText is left null, the szText
  // buffer.
  Send(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&info));
  if (!info.lpszText) return std::string(info.szText, strnlen(info.szText, sizeof info.szText));
  if (IS_INTRESOURCE(info.lpszText)) {
    char buffer[kMaxText + 1] = {};
    LoadStringA(info.hinst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(info.lpszText)), buffer, sizeof buffer);
    return buffer;
  }
  return std::string(info.lpszText, strnlen(info.lpszText, kMaxText));
}

// Stops both timers and clears the shown tool, but keeps the hot tool. Hiding leaves hot set, so
// after an autopop the next move over the same tool re-arms the show timer.
void Hide(Window& w) {
  TooltipState& s = StateOf(w);
  KillTimer(w.hwnd, kShowTimer);
  KillTimer(w.hwnd, kHideTimer);
  s.shown = -1;
  if (w.Visible()) ShowWindow(w.hwnd, SW_HIDE);
}

void Show(HWND hwnd) {
  Window* w = FindLive(hwnd);
  if (!w) return;
  TooltipState& s = StateOf(*w);
  KillTimer(hwnd, kShowTimer);
  // The show timer fires only once, whatever the outcome. Nothing shows while the tooltip is
  // inactive or no tool is hot.
  if (!s.active || s.hot < 0 || s.hot >= static_cast<int>(s.tools.size())) return;
  const std::string text = TextOf(hwnd, s.tools[static_cast<std::size_t>(s.hot)]);
  // A callback tool's reply can end the tooltip window, so it is looked up again. Empty text shows
  // no tip.
  if (!(w = FindLive(hwnd)) || text.empty()) return;
  s.shown = s.hot;
  SetWindowTextA(hwnd, text.c_str());
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, FontOf(hwnd));
  RECT r{0, 0, s.max_width > 0 ? s.max_width : 10000, 0};
  // The text is measured with the font in use, wrapping at the maximum width when one is set,
  // otherwise as a single line up to 10000 pixels wide.
  DrawTextA(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_NOPREFIX | (s.max_width > 0 ? DT_WORDBREAK : DT_SINGLELINE));
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  POINT at{};
  GetCursorPos(&at);
  // The extra 8 by 4 pixels match the 4-pixel side and 2-pixel top and bottom insets that Paint
  // uses.
  const SIZE size{r.right + 8, r.bottom + 4};
  const POINT place = PopupPlace(RECT{at.x, at.y, at.x, at.y}, size, 20, 4);  // inside the work area
  SetWindowPos(hwnd, HWND_TOPMOST, place.x, place.y, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // The autopop timer starts only after the tip is on screen.
  SetTimer(hwnd, kHideTimer, s.autopop, nullptr);
}

// A relayed message of a window that may hold tools.
void Relay(Window& w, const MSG& m) {
  TooltipState& s = StateOf(w);
  switch (m.message) {
    case WM_MOUSEMOVE: {
      const POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
      int hot = -1;
      // The first matching tool wins. A TTF_IDISHWND tool matches any message from its window;
      // other tools match when the point lies in their rectangle in the owner window's
      // coordinates.
      for (std::size_t i = 0; i < s.tools.size() && hot < 0; ++i) {
        const Tool& t = s.tools[i];
        if (t.flags & TTF_IDISHWND) {
          if (reinterpret_cast<HWND>(t.id) == m.hwnd) hot = static_cast<int>(i);
        } else if (t.hwnd == m.hwnd && p.x >= t.rect.left && p.x < t.rect.right && p.y >= t.rect.top &&
                   p.y < t.rect.bottom) {
          hot = static_cast<int>(i);
        }
      }
      // Moving within a tool whose tip already shows, or between spots over no tool, changes
      // nothing. Moving within a tool that is still waiting falls through and restarts the delay,
      // so the tip shows only after the pointer rests for the full initial delay.
      if (hot == s.hot && (s.shown == hot || hot < 0)) return;
      Hide(w);
      s.hot = hot;
      // The show timer is armed only over a tool and only while the tooltip is active.
      if (hot >= 0 && s.active) SetTimer(w.hwnd, kShowTimer, s.initial, nullptr);
      return;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_MOUSELEAVE:
      // A click, key or pointer leaving removes the tip and forgets the hot tool. The next move
      // over a tool therefore starts a fresh delay.
      Hide(w);
      s.hot = -1;
      return;
    default: return;
  }
}

void Paint(Window& w, HDC dc) {
  TooltipState& s = StateOf(w);
  RECT r{};
  GetClientRect(w.hwnd, &r);
  // A brush is created from the stored background colour and deleted again on every paint.
  HBRUSH back = CreateSolidBrush(s.back);
  FillRect(dc, &r, back);
  DeleteObject(back);
  FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, s.fore);
  HGDIOBJ old = SelectObject(dc, FontOf(w.hwnd));
  RECT text{r.left + 4, r.top + 2, r.right - 4, r.bottom - 2};
  // The text drawn is the window text that Show or an update set, wrapped only when a maximum
  // width is set.
  DrawTextA(dc, w.text.c_str(), -1, &text, DT_NOPREFIX | (s.max_width > 0 ? DT_WORDBREAK : DT_SINGLELINE));
  SelectObject(dc, old);
}

}  // namespace

LRESULT CALLBACK TooltipProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = FindLive(hwnd);
  if (!w) return DefWindowProcA(hwnd, msg, wp, lp);
  TooltipState& s = StateOf(*w);
  switch (msg) {
    // The tip is transparent to hit tests and never activates, so the pointer and the focus stay
    // with the windows underneath.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc && (w = FindLive(hwnd))) Paint(*w, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_TIMER:
      if (wp == kShowTimer) Show(hwnd);
      else if (wp == kHideTimer) Hide(*w);
      return 0;
    case TTM_ACTIVATE:
      s.active = wp != 0;
      if (!s.active) Hide(*w);
      return 0;
    case TTM_ADDTOOLA: {
      const TOOLINFOA* ti = Info(lp);
      // A tool with the same window and id already present is refused.
      if (!ti || FindTool(s, ti->hwnd, ti->uId) >= 0) return FALSE;
      // lParam is read only when cbSize covers it, meaning it reaches lpReserved; otherwise the
      // tool's parameter is 0.
      Tool t{ti->hwnd, ti->uId, ti->uFlags, ti->rect, {}, false, ti->cbSize >= offsetof(TOOLINFOA, lpReserved) ? ti->lParam : 0};
      SetText(t, *ti);
      s.tools.push_back(std::move(t));
      return TRUE;
    }
    case TTM_DELTOOLA: {
      const TOOLINFOA* ti = Info(lp);
      const int i = ti ? FindTool(s, ti->hwnd, ti->uId) : -1;
      if (i < 0) return 0;
      // When the tool being removed is shown or hot, the tip is hidden first so that neither index
      // points at the erased tool.
      if (s.shown == i || s.hot == i) {
        Hide(*w);
        s.hot = -1;
      }
      s.tools.erase(s.tools.begin() + i);
      return 0;
    }
    case TTM_NEWTOOLRECTA:
    case TTM_SETTOOLINFOA:
    case TTM_UPDATETIPTEXTA: {
      const TOOLINFOA* ti = Info(lp);
      const int i = ti ? FindTool(s, ti->hwnd, ti->uId) : -1;
      if (i < 0) return 0;
      Tool& t = s.tools[static_cast<std::size_t>(i)];
      // A new rectangle updates only the rectangle, an update of tip text updates only the text,
      // and setting tool info updates the rectangle, flags and text.
      if (msg != TTM_UPDATETIPTEXTA) t.rect = ti->rect;
      if (msg == TTM_SETTOOLINFOA) t.flags = ti->uFlags;
      if (msg != TTM_NEWTOOLRECTA) SetText(t, *ti);
      // If the changed tool's tip is showing, its window text and drawing are refreshed. The tip's
      // size is not recalculated.
      if (s.shown == i) {
        SetWindowTextA(hwnd, t.text.c_str());
        Invalidate(*w, nullptr, true, false);
      }
      return 0;
    }
    case TTM_GETTOOLINFOA: {
      auto* ti = reinterpret_cast<TOOLINFOA*>(lp);
      const int i = Info(lp) ? FindTool(s, ti->hwnd, ti->uId) : -1;
      if (i < 0) return FALSE;
      // The text is not copied: the caller's buffer has no size here (TTM_GETTEXTA takes one).
      const Tool& t = s.tools[static_cast<std::size_t>(i)];
      ti->uFlags = t.flags;
      ti->rect = t.rect;
      return TRUE;
    }
    case TTM_GETTEXTA: {
      auto* ti = reinterpret_cast<TOOLINFOA*>(lp);
      const int i = Info(lp) ? FindTool(s, ti->hwnd, ti->uId) : -1;
      // Copies the stored text, at most wParam minus 1 characters plus a terminator, and returns
      // the count. For a callback tool the stored text is empty.
      if (i < 0 || !ti->lpszText || wp == 0) return 0;
      const std::string& text = s.tools[static_cast<std::size_t>(i)].text;
      const std::size_t n = std::min<std::size_t>(text.size(), wp - 1);
      std::memcpy(ti->lpszText, text.data(), n);
      ti->lpszText[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(s.tools.size());
    case TTM_RELAYEVENT:
      if (lp) Relay(*w, *reinterpret_cast<const MSG*>(lp));
      return 0;
    // Returns the previous width. The new width takes effect the next time a tip shows.
    case TTM_SETMAXTIPWIDTH: return std::exchange(s.max_width, static_cast<int>(lp));
    case TTM_GETMAXTIPWIDTH: return s.max_width;
    case TTM_SETDELAYTIME: {
      // A negative lParam selects the 500 ms default; otherwise the low word is used.
      // TTDT_AUTOMATIC sets the initial delay and makes autopop ten times longer, so 400 gives 400
      // and 4000.
      const UINT value = lp < 0 ? 500u : static_cast<UINT>(LOWORD(lp));
      if (wp == TTDT_INITIAL) s.initial = value;
      else if (wp == TTDT_AUTOPOP) s.autopop = value;
      else if (wp == TTDT_AUTOMATIC) {
        s.initial = value;
        s.autopop = value * 10;
      }
      return 0;
    }
    // Any value other than TTDT_AUTOPOP reads the initial delay.
    case TTM_GETDELAYTIME: return wp == TTDT_AUTOPOP ? s.autopop : s.initial;
    case TTM_SETTIPBKCOLOR: s.back = static_cast<COLORREF>(wp); return 0;
    case TTM_SETTIPTEXTCOLOR: s.fore = static_cast<COLORREF>(wp); return 0;
    case TTM_POP: Hide(*w); return 0;
    case TTM_UPDATE: Invalidate(*w, nullptr, true, false); return 0;
    case TTM_TRACKACTIVATE:
    // Tracking messages are accepted and ignored.
    case TTM_TRACKPOSITION: return 0;
    default: break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace zx::ui::detail
