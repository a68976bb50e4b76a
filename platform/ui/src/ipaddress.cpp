// The IP address control ("SysIPAddress32"): four number fields typed in turn, read and set as one
// address or as the text "a.b.c.d".
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "desk.h"

namespace zx::ui::detail {

namespace {

constexpr int kFields = 4;

struct IpState : ControlState {
  std::array<std::string, kFields> fields;  // digits; empty: blank
  std::array<int, kFields> low{0, 0, 0, 0};
  std::array<int, kFields> high{255, 255, 255, 255};
  int current = 0;
  bool current_changed = false;  // the user changed the current field since entering it
};

IpState& StateOf(Window& w) {
  if (!w.control) w.control = std::make_unique<IpState>();
  return static_cast<IpState&>(*w.control);
}

int ValueOf(const std::string& field) { return field.empty() ? 0 : std::stoi(field); }

bool Blank(const IpState& s) {
  return std::all_of(s.fields.begin(), s.fields.end(), [](const std::string& f) { return f.empty(); });
}

std::string Dotted(const IpState& s) {
  char text[16];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", ValueOf(s.fields[0]), ValueOf(s.fields[1]), ValueOf(s.fields[2]),
                ValueOf(s.fields[3]));
  return text;
}

// "a.b.c.d" with each part 0..255 (one to three digits).
bool ParseDotted(const char* text, std::array<int, kFields>* out) {
  if (!text) return false;
  const char* p = text;
  for (int i = 0; i < kFields; ++i) {
    int value = 0, digits = 0;
    while (*p >= '0' && *p <= '9' && digits < 4) value = value * 10 + (*p++ - '0'), ++digits;
    if (digits == 0 || digits > 3 || value > 255) return false;
    (*out)[static_cast<size_t>(i)] = value;
    if (i < kFields - 1 && *p++ != '.') return false;
  }
  return *p == '\0';
}

void SetAll(Window& w, const std::array<int, kFields>& values) {
  IpState& s = StateOf(w);
  for (int i = 0; i < kFields; ++i) s.fields[static_cast<size_t>(i)] = std::to_string(values[static_cast<size_t>(i)]);
  Invalidate(w, nullptr, true, false);
}

void Clear(Window& w) {
  IpState& s = StateOf(w);
  for (std::string& f : s.fields) f.clear();
  Invalidate(w, nullptr, true, false);
}

RECT FieldRect(const Window& w, int field) {
  RECT c{};
  GetClientRect(w.hwnd, &c);
  const int width = c.right / kFields;
  return RECT{field * width, 0, (field + 1) * width, c.bottom};
}

void ReportFieldChange(HWND hwnd, int field) {
  Window* w = FindLive(hwnd);
  if (!w) return;
  IpState& s = StateOf(*w);
  if (!s.current_changed) return;
  s.current_changed = false;
  NMIPADDRESS nm{};
  nm.iField = field;
  nm.iValue = s.fields[static_cast<size_t>(field)].empty() ? -1 : ValueOf(s.fields[static_cast<size_t>(field)]);
  NotifyParent(hwnd, IPN_FIELDCHANGED, &nm.hdr);
}

void MoveTo(HWND hwnd, int field) {
  Window* w = FindLive(hwnd);
  if (!w) return;
  field = std::clamp(field, 0, kFields - 1);
  const int from = StateOf(*w).current;
  if (field == from) return;
  ReportFieldChange(hwnd, from);
  if ((w = FindLive(hwnd))) {
    StateOf(*w).current = field;
    Invalidate(*w, nullptr, true, false);
  }
}

void Changed(HWND hwnd) {
  Window* w = FindLive(hwnd);
  if (!w) return;
  StateOf(*w).current_changed = true;
  Invalidate(*w, nullptr, true, false);
  NotifyParent(hwnd, EN_CHANGE);
}

void TypeDigit(HWND hwnd, char digit) {
  Window* w = FindLive(hwnd);
  IpState& s = StateOf(*w);
  std::string& field = s.fields[static_cast<size_t>(s.current)];
  if (field.size() >= 3) {
    if (s.current == kFields - 1) return;
    MoveTo(hwnd, s.current + 1);
    if (!(w = FindLive(hwnd))) return;
    TypeDigit(hwnd, digit);
    return;
  }
  field += digit;
  const int at = s.current;
  const int value = ValueOf(field);
  if (value > s.high[static_cast<size_t>(at)] || (field.size() == 3 && value < s.low[static_cast<size_t>(at)])) {
    field = std::to_string(value > s.high[static_cast<size_t>(at)] ? s.high[static_cast<size_t>(at)] : s.low[static_cast<size_t>(at)]);
    MessageBeep(0);
  }
  const bool full = field.size() >= 3;
  Changed(hwnd);
  if (full && at < kFields - 1) MoveTo(hwnd, at + 1);
}

void Backspace(HWND hwnd) {
  Window* w = FindLive(hwnd);
  IpState& s = StateOf(*w);
  std::string& field = s.fields[static_cast<size_t>(s.current)];
  if (field.empty()) {
    MoveTo(hwnd, s.current - 1);
    return;
  }
  field.pop_back();
  Changed(hwnd);
}

void Paint(Window& w, HDC dc) {
  IpState& s = StateOf(w);
  RECT c{};
  GetClientRect(w.hwnd, &c);
  const bool enabled = w.Enabled();
  FillRect(dc, &c, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_3DFACE));
  HGDIOBJ old = SelectObject(dc, FontOf(w.hwnd));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  const bool focused = GetFocus() == w.hwnd;
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  for (int i = 0; i < kFields; ++i) {
    // The fields are edits: their text starts at the top of the client area, level with a label placed
    // at the control's client top, not centred in a taller control.
    RECT r = FieldRect(w, i);
    r.bottom = std::min<LONG>(r.bottom, r.top + tm.tmHeight);
    const std::string& text = s.fields[static_cast<size_t>(i)];
    DrawTextA(dc, text.c_str(), -1, &r, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    if (i < kFields - 1) {
      RECT dot{r.right - 3, r.top, r.right + 3, r.bottom};
      DrawTextA(dc, ".", -1, &dot, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    }
    if (focused && i == s.current) {
      SIZE size{};
      GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
      const int x = (r.left + r.right + size.cx) / 2;
      RECT caret{x, r.top + 1, x + 1, r.bottom - 1};
      FillRect(dc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
  }
  SelectObject(dc, old);
}

}  // namespace

std::vector<std::string> IpAddressFields(HWND hwnd) {
  Window* w = FindLive(hwnd);
  if (!w || ClassNameLower(*w) != "sysipaddress32") return {};
  const IpState& s = StateOf(*w);
  return std::vector<std::string>(s.fields.begin(), s.fields.end());
}

LRESULT CALLBACK IpAddressProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = FindLive(hwnd);
  if (!w) return DefWindowProcA(hwnd, msg, wp, lp);
  IpState& s = StateOf(*w);
  switch (msg) {
    case WM_NCCREATE:
      // The control is an edit to look at: a sunken client edge around its fields, whatever its style.
      w->ex_style |= WS_EX_CLIENTEDGE;
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintControl(hwnd, [](Window& live, HDC dc) { Paint(live, dc); });
    case WM_SETFOCUS:
    case WM_ENABLE: Invalidate(*w, nullptr, true, false); return 0;
    case WM_KILLFOCUS:
      ReportFieldChange(hwnd, s.current);
      if ((w = FindLive(hwnd))) Invalidate(*w, nullptr, true, false);
      return 0;
    case WM_LBUTTONDOWN: {
      SetFocus(hwnd);
      RECT c{};
      GetClientRect(hwnd, &c);
      const int width = std::max<LONG>(1, c.right / kFields);
      MoveTo(hwnd, GET_X_LPARAM(lp) / width);
      return 0;
    }
    case WM_CHAR:
      if (wp >= '0' && wp <= '9') TypeDigit(hwnd, static_cast<char>(wp));
      else if (wp == '.' || wp == ' ') {
        if (!s.fields[static_cast<size_t>(s.current)].empty()) MoveTo(hwnd, s.current + 1);
      } else if (wp == VK_BACK)
        Backspace(hwnd);
      else if (wp >= 0x20)
        MessageBeep(0);
      return 0;
    case WM_KEYDOWN:
      switch (wp) {
        case VK_LEFT: MoveTo(hwnd, s.current - 1); return 0;
        case VK_RIGHT: MoveTo(hwnd, s.current + 1); return 0;
        case VK_HOME: MoveTo(hwnd, 0); return 0;
        case VK_END: MoveTo(hwnd, kFields - 1); return 0;
        default: break;
      }
      break;
    case WM_SETTEXT: {
      std::array<int, kFields> values{};
      if (ParseDotted(reinterpret_cast<const char*>(lp), &values)) SetAll(*w, values);
      else
        Clear(*w);
      return TRUE;
    }
    case WM_GETTEXT: {
      if (!lp || wp == 0) return 0;
      const std::string text = Dotted(s);
      const size_t n = std::min(text.size(), static_cast<size_t>(wp) - 1);
      std::memcpy(reinterpret_cast<char*>(lp), text.data(), n);
      reinterpret_cast<char*>(lp)[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(Dotted(s).size());
    case IPM_CLEARADDRESS: Clear(*w); return 0;
    case IPM_SETADDRESS: {
      const DWORD a = static_cast<DWORD>(lp);
      SetAll(*w, {static_cast<int>(FIRST_IPADDRESS(a)), static_cast<int>(SECOND_IPADDRESS(a)),
                  static_cast<int>(THIRD_IPADDRESS(a)), static_cast<int>(FOURTH_IPADDRESS(a))});
      return 0;
    }
    case IPM_GETADDRESS: {
      if (lp)
        *reinterpret_cast<DWORD*>(lp) = MAKEIPADDRESS(ValueOf(s.fields[0]), ValueOf(s.fields[1]),
                                                      ValueOf(s.fields[2]), ValueOf(s.fields[3]));
      return std::count_if(s.fields.begin(), s.fields.end(), [](const std::string& f) { return !f.empty(); });
    }
    case IPM_SETRANGE: {
      if (wp >= kFields) return FALSE;
      const int low = LOBYTE(LOWORD(lp)), high = HIBYTE(LOWORD(lp));
      s.low[wp] = std::min(low, high);
      s.high[wp] = std::max(low, high);
      return TRUE;
    }
    case IPM_SETFOCUS:
      SetFocus(hwnd);
      MoveTo(hwnd, wp < kFields ? static_cast<int>(wp) : 0);
      return 0;
    case IPM_ISBLANK: return Blank(s) ? TRUE : FALSE;
    default: break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace zx::ui::detail
