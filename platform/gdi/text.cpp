// Text: measuring, TextOutA, ExtTextOutA and DrawTextA.
#include <algorithm>
#include <cstring>

#include "gdi_internal.h"

using namespace zx::gdi;

namespace {

struct Char {
  char32_t cp;
  bool underline;  // the character after a "&" prefix
};

std::vector<Char> Decode(const char* text, size_t length) {
  std::vector<Char> out;
  for (size_t at = 0; at < length;) out.push_back(Char{NextCodePoint(text, length, &at), false});
  return out;
}

size_t Length(const char* text, int count) { return count < 0 ? std::strlen(text) : static_cast<size_t>(count); }

// One laid-out line: its characters and the x of each relative to the line's start.
struct Line {
  std::vector<Char> chars;
  std::vector<int> x;
  int width = 0;
};

class Layout {
 public:
  Layout(FontInstance& font, bool expand_tabs) : font_(font), expand_tabs_(expand_tabs) {}

  int Advance(char32_t cp, int x) const {
    if (cp == '\t' && expand_tabs_) {
      int stop = 8 * font_.Metrics().tmAveCharWidth;
      return stop > 0 ? (x / stop + 1) * stop - x : 0;
    }
    return font_.Advance(cp);
  }

  Line Measure(std::vector<Char> chars) const {
    Line line;
    line.chars = std::move(chars);
    int x = 0;
    for (const Char& c : line.chars) {
      line.x.push_back(x);
      x += Advance(c.cp, x);
    }
    line.width = x;
    return line;
  }

  // A line wider than `width` cut so that it ends with "..." and fits (or is "..." alone).
  Line WithEllipsis(Line line, int width) const {
    if (line.width <= width) return line;
    std::vector<Char> chars = line.chars;
    const std::vector<Char> dots(3, Char{'.', false});
    int dots_width = Measure(dots).width;
    while (!chars.empty() && Measure(chars).width + dots_width > width) chars.pop_back();
    chars.insert(chars.end(), dots.begin(), dots.end());
    return Measure(std::move(chars));
  }

  // Greedy breaking between words; spaces at a break vanish; a word wider than the line stays whole.
  std::vector<Line> Wrap(const std::vector<Char>& chars, int width) const {
    std::vector<Line> lines;
    std::vector<Char> current;
    size_t i = 0;
    auto is_space = [](char32_t cp) { return cp == ' ' || cp == '\t'; };
    while (i < chars.size()) {
      size_t word_end = i;
      while (word_end < chars.size() && is_space(chars[word_end].cp)) ++word_end;
      while (word_end < chars.size() && !is_space(chars[word_end].cp)) ++word_end;
      std::vector<Char> candidate = current;
      candidate.insert(candidate.end(), chars.begin() + static_cast<std::ptrdiff_t>(i),
                       chars.begin() + static_cast<std::ptrdiff_t>(word_end));
      if (!current.empty() && Measure(TrimEnd(candidate)).width > width) {
        lines.push_back(Measure(TrimEnd(current)));
        current.clear();
        while (i < word_end && is_space(chars[i].cp)) ++i;
        continue;
      }
      current = std::move(candidate);
      i = word_end;
    }
    lines.push_back(Measure(TrimEnd(current)));
    return lines;
  }

 private:
  static std::vector<Char> TrimEnd(std::vector<Char> chars) {
    while (!chars.empty() && chars.back().cp == ' ') chars.pop_back();
    return chars;
  }

  FontInstance& font_;
  bool expand_tabs_;
};

FontInstance& FontOf(Dc& dc) { return InstanceFor(dc.state.font->logfont); }

// Draws a line of characters with its top-left at logical (x, y); the DC's clip applies.
void DrawLine(Dc& dc, FontInstance& font, const Line& line, int x, int y, bool prefix_underline) {
  Surface* s = dc.Target();
  Pixel color = PixelFromColor(dc.state.text_color);
  const TEXTMETRICA& tm = font.Metrics();
  POINT origin = dc.ToDevice(POINT{x, y + tm.tmAscent});  // the baseline
  int thickness = std::max<int>(1, tm.tmHeight / 16);
  for (size_t i = 0; i < line.chars.size(); ++i) {
    const Glyph& g = font.GetGlyph(line.chars[i].cp);
    int gx = origin.x + line.x[i] + g.left;
    int gy = origin.y - g.top;
    for (int row = 0; row < g.height; ++row) {
      int py = gy + row;
      for (int col = 0; col < g.width; ++col) {
        unsigned a = g.coverage[static_cast<size_t>(row) * static_cast<size_t>(g.width) + static_cast<size_t>(col)];
        int px = gx + col;
        if (a == 0 || !dc.Visible(px, py)) continue;
        s->Set(px, py, Blend(s->At(px, py), color, a));
      }
    }
    int advance = (i + 1 < line.chars.size() ? line.x[i + 1] : line.width) - line.x[i];
    int left = origin.x + line.x[i];
    if (font.underline || (prefix_underline && line.chars[i].underline)) {
      RECT u{left, origin.y + 1, left + advance, origin.y + 1 + thickness};
      FillDevice(dc, u, color);
    }
    if (font.strike_out) {
      int sy = origin.y - tm.tmAscent / 3;
      FillDevice(dc, RECT{left, sy, left + advance, sy + thickness}, color);
    }
  }
}

void FillBackground(Dc& dc, const RECT& logical) { FillDevice(dc, dc.ToDevice(logical), PixelFromColor(dc.state.bk_color)); }

}  // namespace

BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm) {
  std::lock_guard lock(Lock());
  Dc* dc = LookupDc(hdc);
  if (!dc || !lptm) return FALSE;
  *lptm = FontOf(*dc).Metrics();
  return TRUE;
}

int WINAPI GetTextFaceA(HDC hdc, int c, LPSTR lpName) {
  std::lock_guard lock(Lock());
  Dc* dc = LookupDc(hdc);
  if (!dc) return 0;
  const char* face = dc->state.font->logfont.lfFaceName;
  int length = static_cast<int>(std::strlen(face));
  if (!lpName) return length + 1;
  if (c <= 0) return 0;
  int n = std::min(length, c - 1);
  std::memcpy(lpName, face, static_cast<size_t>(n));
  lpName[n] = '\0';
  return n;
}

BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl) {
  if (!psizl || c < 0 || (!lpString && c > 0)) return FALSE;
  std::lock_guard lock(Lock());
  Dc* dc = LookupDc(hdc);
  if (!dc) return FALSE;
  FontInstance& font = FontOf(*dc);
  Line line = Layout(font, false).Measure(Decode(lpString, static_cast<size_t>(c)));
  psizl->cx = line.width;
  psizl->cy = font.Metrics().tmHeight;
  return TRUE;
}

BOOL WINAPI GetTextExtentExPointA(HDC hdc, LPCSTR lpszString, int cchString, int nMaxExtent, LPINT lpnFit,
                                  LPINT lpnDx, LPSIZE lpSize) {
  if (!lpSize || cchString < 0 || (!lpszString && cchString > 0)) return FALSE;
  std::lock_guard lock(Lock());
  Dc* dc = LookupDc(hdc);
  if (!dc) return FALSE;
  FontInstance& font = FontOf(*dc);
  auto length = static_cast<size_t>(cchString);
  int x = 0, fit = 0;
  bool fitting = true;
  for (size_t at = 0; at < length;) {
    size_t start = at;
    x += font.Advance(NextCodePoint(lpszString, length, &at));
    if (fitting && x <= nMaxExtent) fit = static_cast<int>(at);
    else fitting = false;
    for (size_t k = start; k < at; ++k)
      if (lpnDx) lpnDx[k] = x;
  }
  if (lpnFit) *lpnFit = fit;
  lpSize->cx = x;
  lpSize->cy = font.Metrics().tmHeight;
  return TRUE;
}

BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString, UINT c,
                        const INT* lpDx) {
  if (!lpString && c > 0) return FALSE;
  std::lock_guard lock(Lock());
  Dc* dc = LookupDc(hdc);
  if (!dc || !dc->Target()) return FALSE;
  FontInstance& font = FontOf(*dc);
  Line line = Layout(font, false).Measure(Decode(lpString, c));
  if (lpDx) {  // caller's advances, one per character
    int pen = 0;
    for (size_t i = 0; i < line.chars.size(); ++i) {
      line.x[i] = pen;
      pen += lpDx[i];
    }
    line.width = pen;
  }
  RECT saved = dc->state.clip;
  if (lprect && (options & ETO_OPAQUE)) FillBackground(*dc, *lprect);
  if (lprect && (options & ETO_CLIPPED)) dc->state.clip = dc->ToDevice(*lprect);
  if (dc->state.bk_mode == OPAQUE && !(options & ETO_OPAQUE))
    FillBackground(*dc, RECT{x, y, x + line.width, y + font.Metrics().tmHeight});
  DrawLine(*dc, font, line, x, y, false);
  dc->state.clip = saved;
  return TRUE;
}

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c) {
  if (c < 0) return FALSE;
  return ExtTextOutA(hdc, x, y, 0, nullptr, lpString, static_cast<UINT>(c), nullptr);
}

int WINAPI DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format) {
  if (!lprc || (!lpchText && cchText != 0)) return 0;
  std::lock_guard lock(Lock());
  Dc* dc = LookupDc(hdc);
  if (!dc) return 0;
  FontInstance& font = FontOf(*dc);
  const TEXTMETRICA& tm = font.Metrics();
  size_t length = lpchText ? Length(lpchText, cchText) : 0;
  std::vector<Char> chars = Decode(lpchText ? lpchText : "", length);

  // "&x" underlines x, "&&" is "&".
  if (!(format & DT_NOPREFIX)) {
    std::vector<Char> out;
    for (size_t i = 0; i < chars.size(); ++i) {
      if (chars[i].cp != '&') {
        out.push_back(chars[i]);
        continue;
      }
      if (i + 1 >= chars.size()) break;
      ++i;
      out.push_back(Char{chars[i].cp, chars[i].cp != '&' && !(format & DT_HIDEPREFIX)});
    }
    chars = std::move(out);
  }

  Layout layout(font, format & DT_EXPANDTABS);
  int width = lprc->right - lprc->left;
  std::vector<Line> lines;
  if (format & DT_SINGLELINE) {
    std::erase_if(chars, [](const Char& c) { return c.cp == '\r' || c.cp == '\n'; });
    lines.push_back(layout.Measure(chars));
  } else {
    std::vector<std::vector<Char>> pieces(1);
    for (size_t i = 0; i < chars.size(); ++i) {
      if (chars[i].cp == '\r' || chars[i].cp == '\n') {
        if (chars[i].cp == '\r' && i + 1 < chars.size() && chars[i + 1].cp == '\n') ++i;
        pieces.emplace_back();
      } else {
        pieces.back().push_back(chars[i]);
      }
    }
    if (pieces.size() > 1 && pieces.back().empty()) pieces.pop_back();  // a closing line break adds no line
    for (auto& piece : pieces) {
      if (format & DT_WORDBREAK) {
        for (Line& l : layout.Wrap(piece, width)) lines.push_back(std::move(l));
      } else {
        lines.push_back(layout.Measure(std::move(piece)));
      }
    }
  }

  int line_height = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  int text_height = line_height * static_cast<int>(lines.size());
  int text_width = 0;
  for (const Line& l : lines) text_width = std::max(text_width, l.width);

  if (format & DT_CALCRECT) {
    lprc->right = lprc->left + text_width;
    lprc->bottom = lprc->top + text_height;
    return text_height;
  }
  if (!dc->Target()) return 0;

  int y = lprc->top;
  bool single = format & DT_SINGLELINE;
  if (single && (format & DT_VCENTER)) y = lprc->top + (lprc->bottom - lprc->top - text_height) / 2;
  else if (single && (format & DT_BOTTOM)) y = lprc->bottom - text_height;

  if (format & DT_END_ELLIPSIS)
    for (Line& line : lines) line = layout.WithEllipsis(std::move(line), width);

  RECT saved = dc->state.clip;
  if (!(format & DT_NOCLIP)) dc->state.clip = dc->ToDevice(*lprc);
  for (const Line& line : lines) {
    int x = lprc->left;
    if (format & DT_CENTER) x = lprc->left + (width - line.width) / 2;
    else if (format & DT_RIGHT) x = lprc->right - line.width;
    if (dc->state.bk_mode == OPAQUE) FillBackground(*dc, RECT{x, y, x + line.width, y + line_height});
    DrawLine(*dc, font, line, x, y, !(format & DT_NOPREFIX));
    y += line_height;
  }
  dc->state.clip = saved;
  bool offset = single && (format & (DT_VCENTER | DT_BOTTOM));
  return offset ? y - lprc->top : text_height;
}
