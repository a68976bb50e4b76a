// The extended combo box ("ComboBoxEx32"): a combo box inside, owner-drawn, whose items carry images
// and indents; combo box messages pass through and its notifications come out as the control's own.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "desk.h"

namespace zx::ui::detail {

namespace {

constexpr int kIndentStep = 10;
constexpr int kComboId = 1001;

struct ExItem {
  int image = -1;
  int selected_image = -1;
  int overlay = 0;
  int indent = 0;
  LPARAM param = 0;
};

struct ComboExState : ControlState {
  HWND combo = nullptr;
  HIMAGELIST images = nullptr;
  DWORD ex = 0;
  std::vector<ExItem> items;  // beside the combo box's own texts, index for index
  bool edit_changed = false;
};

ComboExState& StateOf(Window& w) {
  if (!w.control) w.control = std::make_unique<ComboExState>();
  return static_cast<ComboExState&>(*w.control);
}

int ItemCount(const ComboExState& s) { return static_cast<int>(s.items.size()); }

std::string ItemText(HWND combo, int index) {
  const LRESULT n = Send(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (n < 0) return "";
  std::string text(static_cast<size_t>(n) + 1, '\0');
  Send(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

void Apply(ExItem& item, const COMBOBOXEXITEMA& in) {
  if (in.mask & CBEIF_IMAGE) item.image = in.iImage;
  if (in.mask & CBEIF_SELECTEDIMAGE) item.selected_image = in.iSelectedImage;
  if (in.mask & CBEIF_OVERLAY) item.overlay = in.iOverlay;
  if (in.mask & CBEIF_INDENT) item.indent = std::max(0, in.iIndent);
  if (in.mask & CBEIF_LPARAM) item.param = in.lParam;
}

LRESULT InsertItem(Window& w, ComboExState& s, const COMBOBOXEXITEMA* in) {
  if (!in || !s.combo) return -1;
  const int count = ItemCount(s);
  const int index = (in->iItem < 0 || in->iItem > count) ? count : static_cast<int>(in->iItem);
  const char* text = (in->mask & CBEIF_TEXT) && in->pszText && in->pszText != LPSTR_TEXTCALLBACKA ? in->pszText : "";
  const HWND hwnd = w.hwnd;
  const LRESULT at = Send(s.combo, CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  Window* live = FindLive(hwnd);
  if (at < 0 || !live) return -1;
  ComboExState& now = StateOf(*live);
  ExItem item;
  Apply(item, *in);
  now.items.insert(now.items.begin() + static_cast<std::ptrdiff_t>(std::min<LRESULT>(at, ItemCount(now))), item);
  return at;
}

BOOL GetItem(ComboExState& s, COMBOBOXEXITEMA* out) {
  if (!out) return FALSE;
  const int index = out->iItem == -1 ? static_cast<int>(Send(s.combo, CB_GETCURSEL, 0, 0)) : static_cast<int>(out->iItem);
  if (index < 0 || index >= ItemCount(s)) return FALSE;
  const ExItem& item = s.items[static_cast<size_t>(index)];
  if ((out->mask & CBEIF_TEXT) && out->pszText && out->cchTextMax > 0) {
    const std::string text = ItemText(s.combo, index);
    const size_t n = std::min(text.size(), static_cast<size_t>(out->cchTextMax - 1));
    std::memcpy(out->pszText, text.data(), n);
    out->pszText[n] = '\0';
  }
  if (out->mask & CBEIF_IMAGE) out->iImage = item.image;
  if (out->mask & CBEIF_SELECTEDIMAGE) out->iSelectedImage = item.selected_image;
  if (out->mask & CBEIF_OVERLAY) out->iOverlay = item.overlay;
  if (out->mask & CBEIF_INDENT) out->iIndent = item.indent;
  if (out->mask & CBEIF_LPARAM) out->lParam = item.param;
  return TRUE;
}

BOOL SetItem(Window& w, ComboExState& s, const COMBOBOXEXITEMA* in) {
  if (!in) return FALSE;
  const int selected = static_cast<int>(Send(s.combo, CB_GETCURSEL, 0, 0));
  const int index = in->iItem == -1 ? selected : static_cast<int>(in->iItem);
  if (index < 0 || index >= ItemCount(s)) return FALSE;
  Apply(s.items[static_cast<size_t>(index)], *in);
  if ((in->mask & CBEIF_TEXT) && in->pszText && in->pszText != LPSTR_TEXTCALLBACKA) {
    // The combo box has no way to change a text in place: the item goes and comes back.
    const HWND hwnd = w.hwnd;
    const LPARAM data = Send(s.combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    Send(s.combo, CB_DELETESTRING, static_cast<WPARAM>(index), 0);
    Send(s.combo, CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(in->pszText));
    Send(s.combo, CB_SETITEMDATA, static_cast<WPARAM>(index), data);
    if (selected == index) Send(s.combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    if (!FindLive(hwnd)) return FALSE;
  }
  InvalidateRect(s.combo, nullptr, TRUE);
  return TRUE;
}

void DrawItem(Window& w, ComboExState& s, const DRAWITEMSTRUCT& d) {
  const bool enabled = w.Enabled();
  const bool lit = (d.itemState & ODS_SELECTED) && enabled;
  RECT r = d.rcItem;
  FillRect(d.hDC, &r, GetSysColorBrush(!enabled ? COLOR_3DFACE : lit ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  const int index = static_cast<int>(d.itemID);
  if (index < 0 || index >= ItemCount(s)) {
    if (d.itemState & ODS_FOCUS) DrawFocusRect(d.hDC, &r);
    return;
  }
  const ExItem& item = s.items[static_cast<size_t>(index)];
  int x = r.left + 2 + ((d.itemState & ODS_COMBOBOXEDIT) ? 0 : item.indent * kIndentStep);
  if (s.images) {
    int cx = 0, cy = 0;
    ImageList_GetIconSize(s.images, &cx, &cy);
    const int image = lit && item.selected_image >= 0 ? item.selected_image : item.image;
    const int y = r.top + (r.bottom - r.top - cy) / 2;
    if (image >= 0) ImageList_Draw(s.images, image, d.hDC, x, y, ILD_TRANSPARENT);
    // An overlay index names one of the list's overlay images (1 to 15, as the list was told which of its
    // images they are), not an image: the layer's image lists have none, so it adds nothing to the picture.
    x += cx + 4;
  }
  RECT text{x, r.top, r.right - 1, r.bottom};
  SetBkMode(d.hDC, TRANSPARENT);
  SelectObject(d.hDC, FontOf(w.hwnd));
  SetTextColor(d.hDC, GetSysColor(!enabled ? COLOR_GRAYTEXT : lit ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  DrawTextA(d.hDC, ItemText(s.combo, index).c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (d.itemState & ODS_FOCUS) {
    RECT focus{x - 1, r.top, r.right, r.bottom};
    DrawFocusRect(d.hDC, &focus);
  }
}

// Combo box messages the control keeps its own items beside.
LRESULT ItemListMessage(Window& w, ComboExState& s, UINT msg, WPARAM wp, LPARAM lp) {
  const HWND hwnd = w.hwnd;
  const LRESULT r = Send(s.combo, msg, wp, lp);
  Window* live = FindLive(hwnd);
  if (!live) return r;
  ComboExState& now = StateOf(*live);
  if (msg == CB_RESETCONTENT) now.items.clear();
  else if (msg == CB_DELETESTRING && r >= 0 && wp < now.items.size())
    now.items.erase(now.items.begin() + static_cast<std::ptrdiff_t>(wp));
  else if ((msg == CB_ADDSTRING || msg == CB_INSERTSTRING) && r >= 0)
    now.items.insert(now.items.begin() + static_cast<std::ptrdiff_t>(std::min<LRESULT>(r, ItemCount(now))), ExItem{});
  return r;
}

}  // namespace

HWND ComboInsideComboEx(HWND hwnd) {
  Window* w = FindLive(hwnd);
  return w && ClassNameLower(*w) == "comboboxex32" ? StateOf(*w).combo : nullptr;
}

LRESULT CALLBACK ComboExProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = FindLive(hwnd);
  if (!w) return DefWindowProcA(hwnd, msg, wp, lp);
  ComboExState& s = StateOf(*w);
  switch (msg) {
    case WM_CREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lp);
      const DWORD kind = (cs->style & 3) ? (cs->style & 3) : CBS_DROPDOWNLIST;
      const DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | kind | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS |
                          (cs->style & (CBS_AUTOHSCROLL | WS_DISABLED));
      HWND combo = CreateWindowExA(0, "ComboBox", "", style, 0, 0, cs->cx, cs->cy, hwnd,
                                   reinterpret_cast<HMENU>(static_cast<LONG_PTR>(kComboId)), cs->hInstance, nullptr);
      if (!combo || !(w = FindLive(hwnd))) return -1;
      StateOf(*w).combo = combo;
      // The control is as tall as the combo box's field; the rest was the dropped list's.
      RECT field{};
      GetWindowRect(combo, &field);
      w->rect.bottom = w->rect.top + (field.bottom - field.top);
      return 0;
    }
    case WM_WINDOWPOSCHANGING: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
      if (!(pos->flags & SWP_NOSIZE) && s.combo) {
        SetWindowPos(s.combo, nullptr, 0, 0, pos->cx, pos->cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
        RECT field{};
        GetWindowRect(s.combo, &field);
        pos->cy = field.bottom - field.top;
      }
      return 0;
    }
    case WM_SETFONT:
      w->font = reinterpret_cast<HFONT>(wp);
      if (s.combo) Send(s.combo, WM_SETFONT, wp, lp);
      return 0;
    case WM_SETFOCUS:
      if (s.combo) SetFocus(s.combo);
      return 0;
    case WM_ENABLE:
      if (s.combo) EnableWindow(s.combo, wp != 0);
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: return s.combo ? Send(s.combo, msg, wp, lp) : 0;
    case WM_DRAWITEM: {
      const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
      if (d && d->hwndItem == s.combo) DrawItem(*w, s, *d);
      return TRUE;
    }
    case WM_COMMAND:
      if (reinterpret_cast<HWND>(lp) == s.combo && s.combo) {
        if (HIWORD(wp) == CBN_EDITCHANGE) s.edit_changed = true;
        NotifyParent(hwnd, HIWORD(wp));
        return 0;
      }
      return 0;
    case WM_DESTROY: return 0;
    case CBEM_INSERTITEMA: return InsertItem(*w, s, reinterpret_cast<const COMBOBOXEXITEMA*>(lp));
    case CBEM_GETITEMA: return GetItem(s, reinterpret_cast<COMBOBOXEXITEMA*>(lp));
    case CBEM_SETITEMA: return SetItem(*w, s, reinterpret_cast<const COMBOBOXEXITEMA*>(lp));
    case CBEM_SETIMAGELIST: {
      HIMAGELIST old = std::exchange(s.images, reinterpret_cast<HIMAGELIST>(lp));
      if (s.combo) InvalidateRect(s.combo, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case CBEM_GETIMAGELIST: return reinterpret_cast<LRESULT>(s.images);
    case CBEM_GETCOMBOCONTROL: return reinterpret_cast<LRESULT>(s.combo);
    case CBEM_GETEDITCONTROL: {
      HWND edit = s.combo ? GetWindow(s.combo, GW_CHILD) : nullptr;
      return reinterpret_cast<LRESULT>(edit && IsClass(edit, "edit") ? edit : nullptr);
    }
    case CBEM_SETEXSTYLE:
    case CBEM_SETEXTENDEDSTYLE: {
      const DWORD mask = (msg == CBEM_SETEXTENDEDSTYLE && wp) ? static_cast<DWORD>(wp) : 0xFFFFFFFFu;
      return static_cast<LRESULT>(std::exchange(s.ex, (s.ex & ~mask) | (static_cast<DWORD>(lp) & mask)));
    }
    case CBEM_GETEXTENDEDSTYLE: return static_cast<LRESULT>(s.ex);
    case CBEM_HASEDITCHANGED: return std::exchange(s.edit_changed, false) ? TRUE : FALSE;
    case CB_ADDSTRING:
    case CB_INSERTSTRING:
    case CB_DELETESTRING:
    case CB_RESETCONTENT: return s.combo ? ItemListMessage(*w, s, msg, wp, lp) : CB_ERR;
    default:
      if (msg >= CB_GETEDITSEL && msg <= CB_SETDROPPEDWIDTH && s.combo) return Send(s.combo, msg, wp, lp);
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

}  // namespace zx::ui::detail
