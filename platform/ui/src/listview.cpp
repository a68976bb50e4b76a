// The list view ("SysListView32") in its report form: a header, rows of cells with an image in the
// first one, single or multiple selection, the keys and the mouse, scroll bars and tips for cut cells.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "desk.h"

namespace zx::ui::detail {

int FontHeight(HWND hwnd) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, FontOf(hwnd));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return tm.tmHeight;
}

namespace {

constexpr int kWheelRows = 3;
constexpr int kCellPad = 6;      // text inset of a cell from its sides
constexpr int kLineAcross = 8;   // pixels a sideways step scrolls
constexpr int kMinThumb = 8;
constexpr UINT_PTR kTipTool = 1;
constexpr int kTipMax = 1024;

struct Column {
  std::string title;
  int width = 0;
  int fmt = LVCFMT_LEFT;
  int subitem = 0;
};

struct Row {
  std::vector<std::string> texts;  // by subitem
  int image = I_IMAGENONE;
  LPARAM param = 0;
  UINT state = 0;
  int indent = 0;
};

enum class Drag { kNone, kVertical, kHorizontal };

struct ListState : ControlState {
  std::vector<Column> columns;
  std::vector<Row> rows;
  DWORD ex = 0;
  HIMAGELIST images[3] = {};
  int top = 0;       // first row shown
  int across = 0;    // pixels scrolled sideways
  int mark = -1;     // the selection mark
  COLORREF back = GetSysColor(COLOR_WINDOW);
  COLORREF fore = GetSysColor(COLOR_WINDOWTEXT);
  COLORREF text_back = GetSysColor(COLOR_WINDOW);
  int text_height = 0;  // of the font, measured when first needed
  HWND tip = nullptr;
  int tip_row = -1, tip_col = -1;
  std::string tip_text;
  bool tracking = false;
  Drag drag = Drag::kNone;
  int grab = 0;  // where along the thumb it was taken
};

ListState& StateOf(Window& w) {
  if (!w.control) w.control = std::make_unique<ListState>();
  return static_cast<ListState&>(*w.control);
}

ListState* LiveState(HWND hwnd) {
  Window* w = FindLive(hwnd);
  return w ? &StateOf(*w) : nullptr;
}

int Count(const ListState& s) { return static_cast<int>(s.rows.size()); }
bool ValidRow(const ListState& s, int row) { return row >= 0 && row < Count(s); }

const std::string& TextOf(const Row& r, int subitem) {
  static const std::string empty;
  return subitem >= 0 && subitem < static_cast<int>(r.texts.size()) ? r.texts[static_cast<size_t>(subitem)] : empty;
}

bool KnownSubitem(const ListState& s, int subitem) {
  if (subitem == 0) return true;
  return std::any_of(s.columns.begin(), s.columns.end(), [&](const Column& c) { return c.subitem == subitem; });
}

int TextWidth(HWND hwnd, const std::string& text) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, FontOf(hwnd));
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return size.cx;
}

int TextHeight(Window& w, ListState& s) {
  if (!s.text_height) s.text_height = std::max(1, FontHeight(w.hwnd));
  return s.text_height;
}

SIZE ImageSize(HIMAGELIST list) {
  int cx = 0, cy = 0;
  if (list) ImageList_GetIconSize(list, &cx, &cy);
  return SIZE{cx, cy};
}

// ----- layout -----

struct Layout {
  int header = 0;     // header height
  int row = 1;        // row height
  RECT rows{};        // where rows show, client coordinates
  RECT client{};
  bool vbar = false, hbar = false;
  int per_page = 1;   // rows that fit whole
  int width = 0;      // of all columns
};

Layout LayoutOf(Window& w, ListState& s) {
  Layout l;
  GetClientRect(w.hwnd, &l.client);
  const int text = TextHeight(w, s);
  l.header = (w.style & LVS_NOCOLUMNHEADER) ? 0 : text + 8;
  l.row = std::max<int>(text + 4, ImageSize(s.images[LVSIL_SMALL]).cy + 2);
  for (const Column& c : s.columns) l.width += c.width;
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  const int height = l.client.bottom - l.header;
  const bool no_scroll = (w.style & LVS_NOSCROLL) != 0;
  l.vbar = !no_scroll && Count(s) * l.row > height;
  l.hbar = !no_scroll && l.width > l.client.right - (l.vbar ? bar : 0);
  if (l.hbar && !l.vbar) l.vbar = !no_scroll && Count(s) * l.row > height - bar;
  l.rows = RECT{0, l.header, std::max<LONG>(0, l.client.right - (l.vbar ? bar : 0)),
                std::max<LONG>(l.header, l.client.bottom - (l.hbar ? bar : 0))};
  l.per_page = std::max(1, static_cast<int>((l.rows.bottom - l.rows.top) / l.row));
  return l;
}

int MaxTop(const ListState& s, const Layout& l) { return std::max(0, Count(s) - l.per_page); }
int MaxAcross(const Layout& l) { return std::max<int>(0, l.width - (l.rows.right - l.rows.left)); }

// Keeps the scroll positions inside what the rows and columns allow.
void Clamp(Window& w, ListState& s) {
  const Layout l = LayoutOf(w, s);
  s.top = std::clamp(s.top, 0, MaxTop(s, l));
  s.across = std::clamp(s.across, 0, MaxAcross(l));
}

int ColumnLeft(const ListState& s, size_t column) {
  int x = 0;
  for (size_t i = 0; i < column && i < s.columns.size(); ++i) x += s.columns[i].width;
  return x - s.across;
}

int RowTop(const ListState& s, const Layout& l, int row) { return l.rows.top + (row - s.top) * l.row; }

RECT RowBounds(const ListState& s, const Layout& l, int row) {
  const int y = RowTop(s, l, row);
  return RECT{-s.across, y, l.width - s.across, y + l.row};
}

RECT CellRect(const ListState& s, const Layout& l, int row, size_t column) {
  const int x = ColumnLeft(s, column);
  const int y = RowTop(s, l, row);
  return RECT{x, y, x + s.columns[column].width, y + l.row};
}

// Where a cell's text goes: the first column's after its image room.
RECT TextRect(const ListState& s, RECT cell, bool first) {
  if (first) {
    const int image = s.images[LVSIL_SMALL] ? ImageSize(s.images[LVSIL_SMALL]).cx + 4 : 0;
    return RECT{cell.left + 2 + image, cell.top, cell.right - 2, cell.bottom};
  }
  return RECT{cell.left + kCellPad, cell.top, cell.right - kCellPad, cell.bottom};
}

// The column that shows subitem 0 (its cell carries the row's image), or the first one.
size_t FirstColumn(const ListState& s) {
  for (size_t i = 0; i < s.columns.size(); ++i)
    if (s.columns[i].subitem == 0) return i;
  return 0;
}

RECT LabelRect(const ListState& s, const Layout& l, int row) {
  if (s.columns.empty()) return RowBounds(s, l, row);
  const size_t first = FirstColumn(s);
  return TextRect(s, CellRect(s, l, row, first), true);
}

RECT IconRect(const ListState& s, const Layout& l, int row) {
  if (s.columns.empty()) return RowBounds(s, l, row);
  const RECT cell = CellRect(s, l, row, FirstColumn(s));
  const SIZE size = ImageSize(s.images[LVSIL_SMALL]);
  return RECT{cell.left + 2, cell.top + (l.row - size.cy) / 2, cell.left + 2 + size.cx, cell.top + (l.row + size.cy) / 2};
}

// The part of a row that shows its selection.
RECT SelectionRect(const ListState& s, const Layout& l, int row) {
  if (s.ex & LVS_EX_FULLROWSELECT) return RowBounds(s, l, row);
  RECT label = LabelRect(s, l, row);
  label.left -= 2;
  return label;
}

struct HitInfo {
  int row = -1;
  int subitem = 0;
  size_t column = 0;
  UINT flags = LVHT_NOWHERE;
};

HitInfo HitAt(Window& w, ListState& s, POINT p) {
  const Layout l = LayoutOf(w, s);
  HitInfo hit;
  if (p.y < l.rows.top) hit.flags = LVHT_ABOVE;
  else if (p.y >= l.rows.bottom)
    hit.flags = LVHT_BELOW;
  else if (p.x < 0)
    hit.flags = LVHT_TOLEFT;
  else if (p.x >= l.rows.right)
    hit.flags = LVHT_TORIGHT;
  if (hit.flags != LVHT_NOWHERE) return hit;
  const int row = s.top + (p.y - l.rows.top) / l.row;
  if (!ValidRow(s, row)) return hit;
  for (size_t c = 0; c < s.columns.size(); ++c) {
    const RECT cell = CellRect(s, l, row, c);
    if (p.x >= cell.left && p.x < cell.right) {
      hit.column = c;
      hit.subitem = s.columns[c].subitem;
    }
  }
  const RECT area = SelectionRect(s, l, row);
  if (p.x < area.left || p.x >= area.right) return hit;
  const RECT icon = IconRect(s, l, row);
  hit.row = row;
  hit.flags = (s.images[LVSIL_SMALL] && p.x >= icon.left && p.x < icon.right) ? LVHT_ONITEMICON : LVHT_ONITEMLABEL;
  return hit;
}

void InvalidateRow(Window& w, ListState& s, int row) {
  // A row before the first shown, or past the most that fit (a row is at least the text's height and 4),
  // is not on the screen: a list being filled asks this of every cell.
  RECT client{};
  GetClientRect(w.hwnd, &client);
  if (row < s.top || row > s.top + client.bottom / (TextHeight(w, s) + 4) + 1) return;
  const Layout l = LayoutOf(w, s);
  RECT r = RowBounds(s, l, row);
  r.left = 0;
  r.right = l.rows.right;
  Invalidate(w, &r, true, false);
}

void InvalidateAll(Window& w) { Invalidate(w, nullptr, true, false); }

// ----- scroll bars -----

enum class BarPart { kNone, kLineBack, kLineOn, kPageBack, kPageOn, kThumb };

struct Bar {
  RECT rect{};
  bool vertical = true;
  int count = 0, page = 1, pos = 0;

  int Length() const { return vertical ? rect.bottom - rect.top : rect.right - rect.left; }
  int Thickness() const { return vertical ? rect.right - rect.left : rect.bottom - rect.top; }
  int Track() const { return std::max(0, Length() - 2 * Thickness()); }
  int ThumbLength() const {
    if (count <= 0) return Track();
    return std::min(Track(), std::max(kMinThumb, static_cast<int>(static_cast<long long>(Track()) * page / count)));
  }
  int ThumbStart() const {  // from the track's start
    const int room = Track() - ThumbLength();
    const int span = std::max(1, count - page);
    return static_cast<int>(static_cast<long long>(room) * std::clamp(pos, 0, span) / span);
  }
  RECT Piece(int from, int to) const {  // along the bar, from its start
    return vertical ? RECT{rect.left, rect.top + from, rect.right, rect.top + to}
                    : RECT{rect.left + from, rect.top, rect.left + to, rect.bottom};
  }
  RECT Thumb() const {
    const int start = Thickness() + ThumbStart();
    return Piece(start, start + ThumbLength());
  }
  BarPart PartAt(POINT p) const {
    if (p.x < rect.left || p.x >= rect.right || p.y < rect.top || p.y >= rect.bottom) return BarPart::kNone;
    const int along = vertical ? p.y - rect.top : p.x - rect.left;
    if (along < Thickness()) return BarPart::kLineBack;
    if (along >= Length() - Thickness()) return BarPart::kLineOn;
    const int thumb = Thickness() + ThumbStart();
    if (along < thumb) return BarPart::kPageBack;
    if (along >= thumb + ThumbLength()) return BarPart::kPageOn;
    return BarPart::kThumb;
  }
  // The position for a thumb whose start is at `start` pixels into the track.
  int PositionFor(int start) const {
    const int room = Track() - ThumbLength();
    if (room <= 0) return 0;
    const int span = std::max(0, count - page);
    return static_cast<int>((static_cast<long long>(std::clamp(start, 0, room)) * span + room / 2) / room);
  }
};

Bar VerticalBar(const ListState& s, const Layout& l) {
  Bar b;
  b.rect = RECT{l.rows.right, 0, l.client.right, l.rows.bottom};
  b.vertical = true;
  b.count = Count(s);
  b.page = l.per_page;
  b.pos = s.top;
  return b;
}

Bar HorizontalBar(const ListState& s, const Layout& l) {
  Bar b;
  b.rect = RECT{0, l.rows.bottom, l.rows.right, l.client.bottom};
  b.vertical = false;
  b.count = l.width;
  b.page = l.rows.right - l.rows.left;
  b.pos = s.across;
  return b;
}

void DrawBar(HDC dc, const Bar& b, bool flat, bool enabled) {
  FillRect(dc, &b.rect, GetSysColorBrush(COLOR_SCROLLBAR));
  const UINT state = (flat ? DFCS_FLAT : 0u) | (enabled ? 0u : DFCS_INACTIVE);
  RECT back = b.Piece(0, b.Thickness());
  RECT on = b.Piece(b.Length() - b.Thickness(), b.Length());
  DrawFrameControl(dc, &back, DFC_SCROLL, (b.vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | state);
  DrawFrameControl(dc, &on, DFC_SCROLL, (b.vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | state);
  if (!enabled) return;
  RECT thumb = b.Thumb();
  if (flat) {
    FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
    FrameRect(dc, &thumb, GetSysColorBrush(COLOR_BTNSHADOW));
  } else {
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  }
}

void ScrollTo(Window& w, ListState& s, int top, int across) {
  const int old_top = s.top, old_across = s.across;
  s.top = top;
  s.across = across;
  Clamp(w, s);
  if (s.top != old_top || s.across != old_across) InvalidateAll(w);
}

void EnsureVisible(Window& w, ListState& s, int row, bool partial_ok) {
  if (!ValidRow(s, row)) return;
  const Layout l = LayoutOf(w, s);
  int top = s.top;
  const int height = l.rows.bottom - l.rows.top;
  const bool partly = row >= s.top && RowTop(s, l, row) < l.rows.bottom;
  if (row < s.top) top = row;
  else if (row >= s.top + l.per_page && !(partial_ok && partly))
    top = row - l.per_page + 1;
  if (height < l.row) top = row;
  ScrollTo(w, s, top, s.across);
}

// ----- state changes and notifications -----

// Changes the bits of one row, offering the change to the parent first. False when refused or when
// the row went away meanwhile.
bool ChangeRow(HWND hwnd, int row, UINT state, UINT mask) {
  ListState* s = LiveState(hwnd);
  if (!s || !ValidRow(*s, row)) return false;
  const UINT old = s->rows[static_cast<size_t>(row)].state;
  const UINT now = (old & ~mask) | (state & mask);
  if (now == old) return true;
  NMLISTVIEW nm{};
  nm.iItem = row;
  nm.uNewState = now;
  nm.uOldState = old;
  nm.uChanged = LVIF_STATE;
  nm.ptAction = POINT{0, 0};
  nm.lParam = s->rows[static_cast<size_t>(row)].param;
  if (NotifyParent(hwnd, LVN_ITEMCHANGING, &nm.hdr)) return false;
  Window* w = FindLive(hwnd);
  if (!w || !ValidRow(StateOf(*w), row)) return false;
  ListState& live = StateOf(*w);
  live.rows[static_cast<size_t>(row)].state = (live.rows[static_cast<size_t>(row)].state & ~mask) | (state & mask);
  InvalidateRow(*w, live, row);
  NotifyParent(hwnd, LVN_ITEMCHANGED, &nm.hdr);
  return true;
}

// Sets a row's state (row -1: every row). A row that takes the focus, or the selection when only one
// row may be selected (always for the user's choices), takes it from the others first.
bool SetState(HWND hwnd, int row, UINT state, UINT mask, bool exclusive) {
  ListState* s = LiveState(hwnd);
  if (!s) return false;
  if (row == -1) {
    bool all = true;
    for (int i = 0; (s = LiveState(hwnd)) && i < Count(*s); ++i) all = ChangeRow(hwnd, i, state, mask) && all;
    return all;
  }
  if (!ValidRow(*s, row)) return false;
  UINT taking = state & mask & (LVIS_SELECTED | LVIS_FOCUSED);
  Window* w = FindLive(hwnd);
  if (!exclusive && !(w->style & LVS_SINGLESEL)) taking &= ~LVIS_SELECTED;
  for (int i = 0; taking && (s = LiveState(hwnd)) && i < Count(*s); ++i) {
    if (i == row) continue;
    const UINT losing = s->rows[static_cast<size_t>(i)].state & taking;
    if (losing && !ChangeRow(hwnd, i, 0, losing)) return false;
  }
  return ChangeRow(hwnd, row, state, mask);
}

int FocusedRow(const ListState& s) {
  for (int i = 0; i < Count(s); ++i)
    if (s.rows[static_cast<size_t>(i)].state & LVIS_FOCUSED) return i;
  return -1;
}

// The user's choice of a row: selected and focused alone, brought into view.
void Choose(HWND hwnd, int row) {
  ListState* s = LiveState(hwnd);
  if (!s || !ValidRow(*s, row)) return;
  s->mark = row;
  SetState(hwnd, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED, true);
  if (Window* w = FindLive(hwnd); w && ValidRow(StateOf(*w), row)) EnsureVisible(*w, StateOf(*w), row, false);
}

void NotifyActivate(HWND hwnd, UINT code, const HitInfo& hit, POINT p) {
  NMITEMACTIVATE nm{};
  nm.iItem = hit.row;
  nm.iSubItem = hit.subitem;
  nm.ptAction = p;
  if (ListState* s = LiveState(hwnd); s && ValidRow(*s, hit.row)) nm.lParam = s->rows[static_cast<size_t>(hit.row)].param;
  nm.uKeyFlags = 0;
  NotifyParent(hwnd, code, &nm.hdr);
}

int NextRow(const ListState& s, int start, UINT flags) {
  const UINT need = flags & (LVIS_FOCUSED | LVIS_SELECTED | LVIS_CUT | LVIS_DROPHILITED);
  auto fits = [&](int i) { return (s.rows[static_cast<size_t>(i)].state & need) == need; };
  if (flags & LVNI_ABOVE) {
    for (int i = std::min(start, Count(s)) - 1; i >= 0; --i)
      if (fits(i)) return i;
    return -1;
  }
  for (int i = std::max(-1, start) + 1; i < Count(s); ++i)
    if (fits(i)) return i;
  return -1;
}

// ----- reading and writing rows and columns -----

void CopyOut(const std::string& text, LPSTR out, int size) {
  if (!out || size <= 0) return;
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

std::string TextIn(LPCSTR text) {
  if (!text || text == LPSTR_TEXTCALLBACKA) return "";
  return text;
}

void SetText(Row& r, int subitem, const std::string& text) {
  if (subitem < 0) return;
  if (static_cast<size_t>(subitem) >= r.texts.size()) r.texts.resize(static_cast<size_t>(subitem) + 1);
  r.texts[static_cast<size_t>(subitem)] = text;
}

LRESULT InsertRow(Window& w, ListState& s, const LVITEMA* item) {
  if (!item || item->iSubItem != 0) return -1;
  const int index = std::clamp(item->iItem, 0, Count(s));
  Row r;
  if (item->mask & LVIF_TEXT) SetText(r, 0, TextIn(item->pszText));
  if (item->mask & LVIF_IMAGE) r.image = item->iImage;
  if (item->mask & LVIF_PARAM) r.param = item->lParam;
  if (item->mask & LVIF_STATE) r.state = item->state & item->stateMask;
  if (item->mask & LVIF_INDENT) r.indent = item->iIndent;
  s.rows.insert(s.rows.begin() + index, std::move(r));
  if (s.mark >= index) ++s.mark;
  InvalidateAll(w);
  return index;
}

BOOL GetRow(ListState& s, LVITEMA* item) {
  if (!item || !ValidRow(s, item->iItem)) return FALSE;
  const Row& r = s.rows[static_cast<size_t>(item->iItem)];
  if (item->mask & LVIF_TEXT) CopyOut(TextOf(r, item->iSubItem), item->pszText, item->cchTextMax);
  if (item->mask & LVIF_IMAGE) item->iImage = item->iSubItem == 0 ? r.image : I_IMAGENONE;
  if (item->mask & LVIF_PARAM) item->lParam = r.param;
  if (item->mask & LVIF_STATE) item->state = r.state & item->stateMask;
  if (item->mask & LVIF_INDENT) item->iIndent = r.indent;
  return TRUE;
}

BOOL SetRow(HWND hwnd, const LVITEMA* item) {
  ListState* s = LiveState(hwnd);
  if (!s || !item || !ValidRow(*s, item->iItem)) return FALSE;
  if (!KnownSubitem(*s, item->iSubItem)) return FALSE;
  Row& r = s->rows[static_cast<size_t>(item->iItem)];
  if (item->mask & LVIF_TEXT) SetText(r, item->iSubItem, TextIn(item->pszText));
  if (item->iSubItem == 0) {
    if (item->mask & LVIF_IMAGE) r.image = item->iImage;
    if (item->mask & LVIF_PARAM) r.param = item->lParam;
    if (item->mask & LVIF_INDENT) r.indent = item->iIndent;
  }
  InvalidateRow(*FindLive(hwnd), *s, item->iItem);
  if ((item->mask & LVIF_STATE) && item->iSubItem == 0)
    return SetState(hwnd, item->iItem, item->state, item->stateMask, false) ? TRUE : FALSE;
  return TRUE;
}

LRESULT InsertColumn(Window& w, ListState& s, int index, const LVCOLUMNA* col) {
  if (!col) return -1;
  Column c;
  index = std::clamp(index, 0, static_cast<int>(s.columns.size()));
  if (col->mask & LVCF_TEXT) c.title = TextIn(col->pszText);
  if (col->mask & LVCF_FMT) c.fmt = col->fmt;
  c.subitem = (col->mask & LVCF_SUBITEM) ? col->iSubItem : index;
  c.width = (col->mask & LVCF_WIDTH) ? std::max(0, col->cx) : TextWidth(w.hwnd, c.title) + 2 * kCellPad;
  s.columns.insert(s.columns.begin() + index, std::move(c));
  Clamp(w, s);
  InvalidateAll(w);
  return index;
}

int AutoWidth(Window& w, const ListState& s, size_t column, bool with_header) {
  const Column& c = s.columns[column];
  int width = with_header ? TextWidth(w.hwnd, c.title) + 2 * kCellPad : 0;
  const bool first = column == FirstColumn(s);
  const int image = first && s.images[LVSIL_SMALL] ? ImageSize(s.images[LVSIL_SMALL]).cx + 4 : 0;
  for (const Row& r : s.rows)
    width = std::max(width, TextWidth(w.hwnd, TextOf(r, c.subitem)) + (first ? 4 + image : 2 * kCellPad));
  return width;
}

// ----- painting -----

UINT AlignOf(int fmt) {
  switch (fmt & 3) {
    case LVCFMT_RIGHT: return DT_RIGHT;
    case LVCFMT_CENTER: return DT_CENTER;
    default: return DT_LEFT;
  }
}

void DrawHeader(HDC dc, Window& w, const ListState& s, const Layout& l) {
  if (!l.header) return;
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, 0, 0, l.rows.right, l.header);
  int right = -s.across;
  for (const Column& c : s.columns) {
    RECT cell{right, 0, right + c.width, l.header};
    right += c.width;
    if (c.width <= 0) continue;
    FillRect(dc, &cell, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &cell, EDGE_RAISED, BF_RECT);
    RECT text{cell.left + kCellPad, cell.top, cell.right - kCellPad, cell.bottom};
    SetTextColor(dc, GetSysColor(w.Enabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawTextA(dc, c.title.c_str(), -1, &text, AlignOf(c.fmt) | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  if (right < l.rows.right) {
    RECT rest{right, 0, l.rows.right + 2, l.header};
    FillRect(dc, &rest, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT);
  }
  RestoreDC(dc, saved);
}

void DrawRow(HDC dc, Window& w, const ListState& s, const Layout& l, int row, bool focused) {
  const Row& r = s.rows[static_cast<size_t>(row)];
  const bool enabled = w.Enabled();
  const bool selected = (r.state & LVIS_SELECTED) && (focused || (w.style & LVS_SHOWSELALWAYS));
  const bool strong = selected && focused && enabled;  // the highlight colour, else grey
  const RECT area = SelectionRect(s, l, row);
  if (selected) FillRect(dc, &area, GetSysColorBrush(strong ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
  const size_t first = FirstColumn(s);
  for (size_t c = 0; c < s.columns.size(); ++c) {
    const Column& col = s.columns[c];
    if (col.width <= 0) continue;
    const RECT cell = CellRect(s, l, row, c);
    if (cell.right <= 0 || cell.left >= l.rows.right) continue;
    const bool is_first = c == first;
    if (is_first && s.images[LVSIL_SMALL] && r.image >= 0) {
      const RECT icon = IconRect(s, l, row);
      const int saved = SaveDC(dc);
      IntersectClipRect(dc, cell.left, cell.top, cell.right, cell.bottom);
      ImageList_Draw(s.images[LVSIL_SMALL], r.image, dc, icon.left, icon.top, ILD_TRANSPARENT);
      RestoreDC(dc, saved);
    }
    const bool lit = selected && (is_first || (s.ex & LVS_EX_FULLROWSELECT));
    COLORREF color = !enabled ? GetSysColor(COLOR_GRAYTEXT) : (lit && strong) ? GetSysColor(COLOR_HIGHLIGHTTEXT) : s.fore;
    SetTextColor(dc, color);
    RECT text = TextRect(s, cell, is_first);
    DrawTextA(dc, TextOf(r, col.subitem).c_str(), -1, &text,
              AlignOf(col.fmt) | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  if (focused && (r.state & LVIS_FOCUSED)) DrawFocusRect(dc, &area);
}

void DrawGrid(HDC dc, const ListState& s, const Layout& l) {
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
  HGDIOBJ old = SelectObject(dc, pen);
  for (int y = l.rows.top + l.row - 1; y < l.rows.bottom; y += l.row) {
    MoveToEx(dc, 0, y, nullptr);
    LineTo(dc, std::min<int>(l.rows.right, l.width - s.across), y);
  }
  int x = -s.across;
  for (const Column& c : s.columns) {
    x += c.width;
    if (c.width <= 0 || x <= 0 || x > l.rows.right) continue;
    MoveToEx(dc, x - 1, l.rows.top, nullptr);
    LineTo(dc, x - 1, l.rows.bottom);
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

void Paint(Window& w, ListState& s, HDC dc) {
  const Layout l = LayoutOf(w, s);
  const bool enabled = w.Enabled();
  const bool focused = GetFocus() == w.hwnd;
  HBRUSH back = CreateSolidBrush(enabled ? s.back : GetSysColor(COLOR_BTNFACE));
  FillRect(dc, &l.rows, back);
  DeleteObject(back);
  HGDIOBJ old_font = SelectObject(dc, FontOf(w.hwnd));
  SetBkMode(dc, TRANSPARENT);
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, l.rows.left, l.rows.top, l.rows.right, l.rows.bottom);
  const int last = std::min(Count(s), s.top + l.per_page + 1);
  for (int row = s.top; row < last; ++row) DrawRow(dc, w, s, l, row, focused);
  if (s.ex & LVS_EX_GRIDLINES) DrawGrid(dc, s, l);
  RestoreDC(dc, saved);
  DrawHeader(dc, w, s, l);
  const bool flat = (s.ex & LVS_EX_FLATSB) != 0;
  if (l.vbar) DrawBar(dc, VerticalBar(s, l), flat, enabled);
  if (l.hbar) DrawBar(dc, HorizontalBar(s, l), flat, enabled);
  if (l.vbar && l.hbar) {
    RECT corner{l.rows.right, l.rows.bottom, l.client.right, l.client.bottom};
    FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
  }
  SelectObject(dc, old_font);
}

// ----- tips for cut cells -----

bool CellIsCut(Window& w, ListState& s, int row, size_t column) {
  const Layout l = LayoutOf(w, s);
  const RECT text = TextRect(s, CellRect(s, l, row, column), column == FirstColumn(s));
  return TextWidth(w.hwnd, TextOf(s.rows[static_cast<size_t>(row)], s.columns[column].subitem)) > text.right - text.left;
}

void EnsureTip(Window& w, ListState& s) {
  if (s.tip && FindLive(s.tip)) return;
  const HWND hwnd = w.hwnd;
  HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, "", WS_POPUP, 0, 0, 0, 0, Root(hwnd), nullptr, nullptr, nullptr);
  ListState* live = LiveState(hwnd);
  if (!live || !tip) return;
  live->tip = tip;
  TOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  ti.hwnd = hwnd;
  ti.uId = kTipTool;
  ti.lpszText = LPSTR_TEXTCALLBACKA;
  Send(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}

// The tool follows the cut cell under the pointer (an empty rectangle elsewhere).
void TrackTip(HWND hwnd, const MSG& relayed) {
  Window* w = FindLive(hwnd);
  if (!w) return;
  ListState& s = StateOf(*w);
  int row = -1, col = -1;
  RECT rect{};
  if (relayed.message == WM_MOUSEMOVE) {
    const POINT p{GET_X_LPARAM(relayed.lParam), GET_Y_LPARAM(relayed.lParam)};
    const Layout l = LayoutOf(*w, s);
    const int at = s.top + (p.y - l.rows.top) / l.row;
    if (p.y >= l.rows.top && p.y < l.rows.bottom && p.x >= 0 && p.x < l.rows.right && ValidRow(s, at)) {
      for (size_t c = 0; c < s.columns.size(); ++c) {
        const RECT cell = CellRect(s, l, at, c);
        if (p.x >= cell.left && p.x < cell.right && s.columns[c].width > 0 && CellIsCut(*w, s, at, c)) {
          row = at;
          col = static_cast<int>(c);
          rect = cell;
        }
      }
    }
  }
  if (row != s.tip_row || col != s.tip_col) {
    EnsureTip(*w, s);
    if (!(w = FindLive(hwnd))) return;
    ListState& live = StateOf(*w);
    live.tip_row = row;
    live.tip_col = col;
    if (!live.tip) return;
    Send(live.tip, TTM_POP, 0, 0);
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = hwnd;
    ti.uId = kTipTool;
    ti.rect = rect;
    Send(live.tip, TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&ti));
  }
  if (ListState* live = LiveState(hwnd); live && live->tip) {
    MSG m = relayed;
    Send(live->tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  }
}

// The tip's text: the cut cell's, which the parent may change with LVS_EX_INFOTIP.
void TipText(HWND hwnd, NMTTDISPINFOA* info) {
  ListState* s = LiveState(hwnd);
  if (!s || !ValidRow(*s, s->tip_row) || s->tip_col < 0 || s->tip_col >= static_cast<int>(s->columns.size())) return;
  const int row = s->tip_row;
  const int subitem = s->columns[static_cast<size_t>(s->tip_col)].subitem;
  std::string text = TextOf(s->rows[static_cast<size_t>(row)], subitem);
  if (s->ex & LVS_EX_INFOTIP) {
    std::vector<char> buffer(kTipMax, '\0');
    CopyOut(text, buffer.data(), kTipMax);
    NMLVGETINFOTIPA nm{};
    nm.pszText = buffer.data();
    nm.cchTextMax = kTipMax;
    nm.iItem = row;
    nm.iSubItem = subitem;
    nm.lParam = s->rows[static_cast<size_t>(row)].param;
    NotifyParent(hwnd, LVN_GETINFOTIPA, &nm.hdr);
    buffer[kTipMax - 1] = '\0';
    text = buffer.data();
    if (!(s = LiveState(hwnd))) return;
  }
  s->tip_text = text;
  info->lpszText = s->tip_text.data();
}

// ----- the mouse and the keys -----

bool BarPress(HWND hwnd, POINT p) {
  Window* w = FindLive(hwnd);
  ListState& s = StateOf(*w);
  const Layout l = LayoutOf(*w, s);
  for (int which = 0; which < 2; ++which) {
    const bool vertical = which == 0;
    if (vertical ? !l.vbar : !l.hbar) continue;
    const Bar bar = vertical ? VerticalBar(s, l) : HorizontalBar(s, l);
    const BarPart part = bar.PartAt(p);
    if (part == BarPart::kNone) continue;
    const int line = vertical ? 1 : kLineAcross;
    const int page = std::max(1, vertical ? l.per_page : bar.page);
    int pos = bar.pos;
    switch (part) {
      case BarPart::kLineBack: pos -= line; break;
      case BarPart::kLineOn: pos += line; break;
      case BarPart::kPageBack: pos -= page; break;
      case BarPart::kPageOn: pos += page; break;
      case BarPart::kThumb: {
        s.drag = vertical ? Drag::kVertical : Drag::kHorizontal;
        const RECT thumb = bar.Thumb();
        s.grab = vertical ? p.y - thumb.top : p.x - thumb.left;
        SetCapture(hwnd);
        return true;
      }
      case BarPart::kNone: break;
    }
    if (vertical) ScrollTo(*w, s, pos, s.across);
    else
      ScrollTo(*w, s, s.top, pos);
    return true;
  }
  return false;
}

void DragThumb(Window& w, ListState& s, POINT p) {
  const Layout l = LayoutOf(w, s);
  const bool vertical = s.drag == Drag::kVertical;
  const Bar bar = vertical ? VerticalBar(s, l) : HorizontalBar(s, l);
  const int start = (vertical ? p.y - bar.rect.top : p.x - bar.rect.left) - bar.Thickness() - s.grab;
  const int pos = bar.PositionFor(start);
  if (vertical) ScrollTo(w, s, pos, s.across);
  else
    ScrollTo(w, s, s.top, pos);
}

// A press on the scroll bars scrolls and leaves the focus where it is; elsewhere the list takes it.
void Press(HWND hwnd, UINT msg, LPARAM lp) {
  const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  if (msg != WM_RBUTTONDOWN && msg != WM_RBUTTONDBLCLK && BarPress(hwnd, p)) return;
  if (GetFocus() != hwnd) SetFocus(hwnd);
  Window* w = FindLive(hwnd);
  if (!w) return;
  ListState& s = StateOf(*w);
  const Layout l = LayoutOf(*w, s);
  if (p.y < l.rows.top) {
    if (msg == WM_LBUTTONDOWN && !(w->style & LVS_NOSORTHEADER)) {
      int x = -s.across;
      for (size_t c = 0; c < s.columns.size(); ++c) {
        const int right = x + s.columns[c].width;
        if (p.x >= x && p.x < right) {
          NMLISTVIEW nm{};
          nm.iItem = -1;
          nm.iSubItem = static_cast<int>(c);
          NotifyParent(hwnd, LVN_COLUMNCLICK, &nm.hdr);
          break;
        }
        x = right;
      }
    }
    return;
  }
  const HitInfo hit = HitAt(*w, s, p);
  if (hit.row >= 0) Choose(hwnd, hit.row);
  else
    SetState(hwnd, -1, 0, LVIS_SELECTED, false);
  const UINT code = msg == WM_LBUTTONDBLCLK ? NM_DBLCLK
                    : msg == WM_RBUTTONDOWN ? NM_RCLICK
                    : msg == WM_RBUTTONDBLCLK ? NM_RDBLCLK
                                              : NM_CLICK;
  NotifyActivate(hwnd, code, hit, p);
}

bool KeyDown(HWND hwnd, WPARAM vk) {
  Window* w = FindLive(hwnd);
  ListState& s = StateOf(*w);
  const Layout l = LayoutOf(*w, s);
  if (vk == VK_LEFT || vk == VK_RIGHT) {
    ScrollTo(*w, s, s.top, s.across + (vk == VK_LEFT ? -kLineAcross : kLineAcross));
    return true;
  }
  const int n = Count(s);
  if (n == 0) return vk == VK_UP || vk == VK_DOWN || vk == VK_HOME || vk == VK_END || vk == VK_PRIOR || vk == VK_NEXT;
  const int focus = FocusedRow(s);
  const int bottom = std::min(n - 1, s.top + l.per_page - 1);
  int to = -1;
  switch (vk) {
    case VK_UP: to = focus < 0 ? 0 : std::max(0, focus - 1); break;
    case VK_DOWN: to = focus < 0 ? 0 : std::min(n - 1, focus + 1); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    case VK_PRIOR: to = focus < 0 ? 0 : (focus > s.top ? s.top : std::max(0, focus - (l.per_page - 1))); break;
    case VK_NEXT: to = focus < 0 ? 0 : (focus < bottom ? bottom : std::min(n - 1, focus + (l.per_page - 1))); break;
    case VK_SPACE: to = focus < 0 ? 0 : focus; break;
    default: return false;
  }
  Choose(hwnd, to);
  return true;
}

void ReleaseImageLists(ListState& s, DWORD style) {
  if (style & LVS_SHAREIMAGELISTS) return;
  for (HIMAGELIST& list : s.images)
    if (list) ImageList_Destroy(std::exchange(list, nullptr));
}

LRESULT Message(HWND hwnd, Window& w, ListState& s, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case LVM_GETITEMCOUNT: return Count(s);
    case LVM_SETITEMCOUNT: s.rows.reserve(static_cast<size_t>(std::max<WPARAM>(0, wp))); return TRUE;
    case LVM_INSERTITEMA: return InsertRow(w, s, reinterpret_cast<const LVITEMA*>(lp));
    case LVM_DELETEITEM: {
      const int row = static_cast<int>(wp);
      if (!ValidRow(s, row)) return FALSE;
      s.rows.erase(s.rows.begin() + row);
      if (s.mark == row) s.mark = -1;
      else if (s.mark > row)
        --s.mark;
      Clamp(w, s);
      InvalidateAll(w);
      return TRUE;
    }
    case LVM_DELETEALLITEMS:
      s.rows.clear();
      s.mark = -1;
      s.top = 0;
      InvalidateAll(w);
      return TRUE;
    case LVM_GETITEMA: return GetRow(s, reinterpret_cast<LVITEMA*>(lp));
    case LVM_SETITEMA: return SetRow(hwnd, reinterpret_cast<const LVITEMA*>(lp));
    case LVM_GETITEMTEXTA: {
      auto* item = reinterpret_cast<LVITEMA*>(lp);
      if (!item || !ValidRow(s, static_cast<int>(wp))) return 0;
      const std::string& text = TextOf(s.rows[wp], item->iSubItem);
      CopyOut(text, item->pszText, item->cchTextMax);
      return item->pszText && item->cchTextMax > 0 ? static_cast<LRESULT>(std::strlen(item->pszText)) : 0;
    }
    case LVM_SETITEMTEXTA: {
      auto* item = reinterpret_cast<const LVITEMA*>(lp);
      if (!item || !ValidRow(s, static_cast<int>(wp)) || !KnownSubitem(s, item->iSubItem)) return FALSE;
      SetText(s.rows[wp], item->iSubItem, TextIn(item->pszText));
      InvalidateRow(w, s, static_cast<int>(wp));
      return TRUE;
    }
    case LVM_SETITEMSTATE: {
      auto* item = reinterpret_cast<const LVITEMA*>(lp);
      if (!item) return FALSE;
      return SetState(hwnd, static_cast<int>(wp), item->state, item->stateMask, false) ? TRUE : FALSE;
    }
    case LVM_GETITEMSTATE:
      return ValidRow(s, static_cast<int>(wp)) ? static_cast<LRESULT>(s.rows[wp].state & static_cast<UINT>(lp)) : 0;
    case LVM_GETNEXTITEM: return NextRow(s, static_cast<int>(wp), static_cast<UINT>(lp));
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(s.rows.begin(), s.rows.end(), [](const Row& r) { return (r.state & LVIS_SELECTED) != 0; });
    case LVM_GETSELECTIONMARK: return s.mark;
    case LVM_SETSELECTIONMARK: return std::exchange(s.mark, static_cast<int>(lp));
    case LVM_INSERTCOLUMNA: return InsertColumn(w, s, static_cast<int>(wp), reinterpret_cast<const LVCOLUMNA*>(lp));
    case LVM_DELETECOLUMN:
      if (wp >= s.columns.size()) return FALSE;
      s.columns.erase(s.columns.begin() + static_cast<std::ptrdiff_t>(wp));
      Clamp(w, s);
      InvalidateAll(w);
      return TRUE;
    case LVM_GETCOLUMNWIDTH: return wp < s.columns.size() ? s.columns[wp].width : 0;
    case LVM_SETCOLUMNWIDTH: {
      if (wp >= s.columns.size()) return FALSE;
      const int cx = static_cast<int>(static_cast<short>(LOWORD(lp)));
      s.columns[wp].width = cx == LVSCW_AUTOSIZE ? AutoWidth(w, s, wp, false)
                            : cx == LVSCW_AUTOSIZE_USEHEADER ? AutoWidth(w, s, wp, true)
                                                             : std::max(0, cx);
      Clamp(w, s);
      InvalidateAll(w);
      return TRUE;
    }
    case LVM_GETCOLUMNA: {
      auto* col = reinterpret_cast<LVCOLUMNA*>(lp);
      if (!col || wp >= s.columns.size()) return FALSE;
      const Column& c = s.columns[wp];
      if (col->mask & LVCF_FMT) col->fmt = c.fmt;
      if (col->mask & LVCF_WIDTH) col->cx = c.width;
      if (col->mask & LVCF_TEXT) CopyOut(c.title, col->pszText, col->cchTextMax);
      if (col->mask & LVCF_SUBITEM) col->iSubItem = c.subitem;
      return TRUE;
    }
    case LVM_SETCOLUMNA: {
      auto* col = reinterpret_cast<const LVCOLUMNA*>(lp);
      if (!col || wp >= s.columns.size()) return FALSE;
      Column& c = s.columns[wp];
      if (col->mask & LVCF_FMT) c.fmt = col->fmt;
      if (col->mask & LVCF_WIDTH) c.width = std::max(0, col->cx);
      if (col->mask & LVCF_TEXT) c.title = TextIn(col->pszText);
      if (col->mask & LVCF_SUBITEM) c.subitem = col->iSubItem;
      Clamp(w, s);
      InvalidateAll(w);
      return TRUE;
    }
    case LVM_SETIMAGELIST: {
      if (wp > LVSIL_STATE) return 0;
      HIMAGELIST old = std::exchange(s.images[wp], reinterpret_cast<HIMAGELIST>(lp));
      Clamp(w, s);
      InvalidateAll(w);
      return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST: return wp <= LVSIL_STATE ? reinterpret_cast<LRESULT>(s.images[wp]) : 0;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      const DWORD mask = wp ? static_cast<DWORD>(wp) : 0xFFFFFFFFu;
      const DWORD old = std::exchange(s.ex, (s.ex & ~mask) | (static_cast<DWORD>(lp) & mask));
      InvalidateAll(w);
      return static_cast<LRESULT>(old);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return static_cast<LRESULT>(s.ex);
    case LVM_ENSUREVISIBLE: EnsureVisible(w, s, static_cast<int>(wp), lp != 0); return TRUE;
    case LVM_GETTOPINDEX: return s.top;
    case LVM_GETCOUNTPERPAGE: return LayoutOf(w, s).per_page;
    case LVM_SCROLL: {
      const Layout l = LayoutOf(w, s);
      const int dy = static_cast<int>(lp);
      const int rows = dy >= 0 ? (dy + l.row - 1) / l.row : -((-dy + l.row - 1) / l.row);
      ScrollTo(w, s, s.top + rows, s.across + static_cast<int>(wp));
      return TRUE;
    }
    case LVM_REDRAWITEMS: {
      const int first = std::max(0, static_cast<int>(wp));
      const int last = std::min(Count(s) - 1, static_cast<int>(lp));
      for (int row = first; row <= last; ++row) InvalidateRow(w, s, row);
      return TRUE;
    }
    case LVM_UPDATE:
      if (ValidRow(s, static_cast<int>(wp))) InvalidateRow(w, s, static_cast<int>(wp));
      return TRUE;
    case LVM_GETITEMRECT:
    case LVM_GETSUBITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      const int row = static_cast<int>(wp);
      if (!r || !ValidRow(s, row)) return FALSE;
      const Layout l = LayoutOf(w, s);
      const int code = r->left;
      if (msg == LVM_GETSUBITEMRECT && r->top > 0) {
        const int subitem = r->top;
        for (size_t c = 0; c < s.columns.size(); ++c)
          if (s.columns[c].subitem == subitem) {
            *r = CellRect(s, l, row, c);
            return TRUE;
          }
        return FALSE;
      }
      switch (code) {
        case LVIR_ICON: *r = IconRect(s, l, row); break;
        case LVIR_LABEL: *r = LabelRect(s, l, row); break;
        case LVIR_SELECTBOUNDS: *r = SelectionRect(s, l, row); break;
        default: *r = RowBounds(s, l, row); break;
      }
      return TRUE;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(lp);
      if (!info) return -1;
      const HitInfo hit = HitAt(w, s, info->pt);
      info->flags = hit.flags;
      info->iItem = hit.row;
      if (msg == LVM_SUBITEMHITTEST) info->iSubItem = hit.subitem;
      return hit.row;
    }
    case LVM_GETSTRINGWIDTHA: return lp ? TextWidth(hwnd, reinterpret_cast<LPCSTR>(lp)) : 0;
    case LVM_SETBKCOLOR: s.back = static_cast<COLORREF>(lp); InvalidateAll(w); return TRUE;
    case LVM_GETBKCOLOR: return s.back;
    case LVM_SETTEXTCOLOR: s.fore = static_cast<COLORREF>(lp); InvalidateAll(w); return TRUE;
    case LVM_GETTEXTCOLOR: return s.fore;
    case LVM_SETTEXTBKCOLOR: s.text_back = static_cast<COLORREF>(lp); InvalidateAll(w); return TRUE;
    case LVM_GETTEXTBKCOLOR: return s.text_back;
    default: return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

}  // namespace

bool ListBarPoint(HWND list, ListBarSpot spot, POINT* out) {
  Window* w = FindLive(list);
  if (!w || !out || !IsClass(list, "syslistview32")) return false;
  ListState& s = StateOf(*w);
  const Layout l = LayoutOf(*w, s);
  if (!l.vbar) return false;
  const Bar bar = VerticalBar(s, l);
  const RECT thumb = bar.Thumb();
  int from = 0, to = 0;
  switch (spot) {
    case ListBarSpot::kLineUp: from = bar.rect.top, to = bar.rect.top + bar.Thickness(); break;
    case ListBarSpot::kLineDown: from = bar.rect.bottom - bar.Thickness(), to = bar.rect.bottom; break;
    case ListBarSpot::kPageUp: from = bar.rect.top + bar.Thickness(), to = thumb.top; break;
    case ListBarSpot::kPageDown: from = thumb.bottom, to = bar.rect.bottom - bar.Thickness(); break;
  }
  if (to <= from) return false;
  POINT p{(bar.rect.left + bar.rect.right) / 2, (from + to) / 2};
  ClientToScreen(list, &p);
  *out = p;
  return true;
}

LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DESTROY) {
    if (Window* dying = Find(hwnd)) {
      ListState& s = StateOf(*dying);
      if (s.tip && FindLive(s.tip)) DestroyWindow(std::exchange(s.tip, nullptr));
      if ((dying = Find(hwnd))) ReleaseImageLists(StateOf(*dying), dying->style);
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
  }
  Window* w = FindLive(hwnd);
  if (!w) return DefWindowProcA(hwnd, msg, wp, lp);
  ListState& s = StateOf(*w);
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintControl(hwnd, [](Window& live, HDC dc) { Paint(live, StateOf(live), dc); });
    case WM_SETFONT:
      s.text_height = 0;
      DefWindowProcA(hwnd, msg, wp, lp);
      if ((w = FindLive(hwnd))) Clamp(*w, StateOf(*w));
      return 0;
    case WM_SIZE:
      Clamp(*w, s);
      InvalidateAll(*w);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      InvalidateAll(*w);
      NMHDR nm{};
      NotifyParent(hwnd, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS, &nm);
      return 0;
    }
    case WM_ENABLE: InvalidateAll(*w); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: {
      MSG m{hwnd, msg, wp, lp, 0, {}};
      TrackTip(hwnd, m);
      Press(hwnd, msg, lp);
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (s.drag != Drag::kNone) {
        DragThumb(*w, s, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        return 0;
      }
      if (!s.tracking) {
        TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, hwnd, 0};
        s.tracking = TrackMouseEvent(&t) != FALSE;
      }
      TrackTip(hwnd, MSG{hwnd, msg, wp, lp, 0, {}});
      return 0;
    }
    case WM_MOUSELEAVE:
      s.tracking = false;
      TrackTip(hwnd, MSG{hwnd, msg, wp, lp, 0, {}});
      return 0;
    case WM_LBUTTONUP:
      if (s.drag != Drag::kNone) {
        s.drag = Drag::kNone;
        ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED: s.drag = Drag::kNone; return 0;
    case WM_MOUSEWHEEL: {
      const int notches = static_cast<short>(HIWORD(wp)) / 120;
      ScrollTo(*w, s, s.top - notches * kWheelRows, s.across);
      return 0;
    }
    case WM_KEYDOWN: {
      TrackTip(hwnd, MSG{hwnd, msg, wp, lp, 0, {}});
      if (KeyDown(hwnd, wp)) return 0;
      break;
    }
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lp);
      if (hdr && hdr->hwndFrom == s.tip && hdr->code == TTN_GETDISPINFOA)
        TipText(hwnd, reinterpret_cast<NMTTDISPINFOA*>(lp));
      return 0;
    }
    default: return Message(hwnd, *w, s, msg, wp, lp);
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace zx::ui::detail
