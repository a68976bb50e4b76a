// Fonts: face names mapped to the installed faces, rendered through FreeType with a fall-back face per
// glyph, and the built-in fixed-metric test font.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <tuple>
#include <unordered_map>

#include "gdi_internal.h"

namespace zx::gdi {

char32_t NextCodePoint(const char* text, size_t length, size_t* at) {
  auto s = reinterpret_cast<const unsigned char*>(text);
  size_t i = *at;
  unsigned c = s[i];
  if (c < 0x80) {
    *at = i + 1;
    return c;
  }
  int extra = (c >= 0xC2 && c <= 0xDF) ? 1 : (c >= 0xE0 && c <= 0xEF) ? 2 : (c >= 0xF0 && c <= 0xF4) ? 3 : -1;
  if (extra < 0 || i + static_cast<size_t>(extra) >= length) {
    *at = i + 1;
    return 0xFFFD;
  }
  char32_t cp = c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    unsigned cc = s[i + static_cast<size_t>(k)];
    if ((cc & 0xC0) != 0x80) {
      *at = i + 1;
      return 0xFFFD;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    *at = i + 1;
    return 0xFFFD;
  }
  *at = i + static_cast<size_t>(extra) + 1;
  return cp;
}

namespace {

std::atomic<bool> g_test_font{false};

bool IsWide(char32_t cp) { return cp >= 0x1100; }

// ----- the test font -----

class TestFont final : public FontInstance {
 public:
  explicit TestFont(int cell) : cell_(std::max(cell, 2)) {
    int descent = cell_ / 4;
    metrics_ = TEXTMETRICA{};
    metrics_.tmHeight = cell_;
    metrics_.tmAscent = cell_ - descent;
    metrics_.tmDescent = descent;
    metrics_.tmAveCharWidth = std::max(cell_ / 2, 1);
    metrics_.tmMaxCharWidth = cell_;
    metrics_.tmWeight = FW_NORMAL;
    metrics_.tmDigitizedAspectX = metrics_.tmDigitizedAspectY = 96;
    metrics_.tmFirstChar = 0x20;
    metrics_.tmLastChar = 0xFF;
    metrics_.tmDefaultChar = '?';
    metrics_.tmBreakChar = ' ';
    metrics_.tmPitchAndFamily = FIXED_PITCH;
    metrics_.tmCharSet = DEFAULT_CHARSET;
  }
  const TEXTMETRICA& Metrics() const override { return metrics_; }
  const Glyph& GetGlyph(char32_t cp) override {
    bool wide = IsWide(cp);
    bool blank = cp <= 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0) || cp == 0xA0 || cp == 0x3000;
    Glyph& g = blank ? blank_[wide] : ink_[wide];
    if (g.advance == 0) {
      g.advance = wide ? cell_ : std::max(cell_ / 2, 1);
      if (!blank && g.advance > 2) {
        g.left = 1;
        g.width = g.advance - 2;
        g.top = metrics_.tmAscent - 1;  // rows 1 .. ascent - 1 of the cell
        g.height = std::max(metrics_.tmAscent - 1, 1);
        g.coverage.assign(static_cast<size_t>(g.width) * static_cast<size_t>(g.height), 255);
      }
    }
    return g;
  }

 private:
  int cell_;
  TEXTMETRICA metrics_;
  Glyph blank_[2];
  Glyph ink_[2];
};

// ----- installed faces -----

// Every font file below the font folders, by lower-case file name.
const std::map<std::string, std::string>& FontFiles() {
  static const std::map<std::string, std::string> files = [] {
    std::map<std::string, std::string> found;
    // ZX_FONT_DIRS (folders separated by ':') comes before the system's folders.
    std::vector<std::string> roots;
    if (const char* extra = std::getenv("ZX_FONT_DIRS")) {
      std::istringstream list{std::string(extra)};
      for (std::string dir; std::getline(list, dir, ':');)
        if (!dir.empty()) roots.push_back(dir);
    }
    roots.push_back("/usr/share/fonts");
    roots.push_back("/usr/local/share/fonts");
    for (const auto& root : roots) {
      std::error_code ec;
      for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
           !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string name = it->path().filename().string();
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        found.emplace(name, it->path().string());
      }
    }
    return found;
  }();
  return files;
}

std::string FirstFile(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    auto it = FontFiles().find(name);
    if (it != FontFiles().end()) return it->second;
  }
  return "";
}

enum class Family { kSans, kSerif, kMono, kCjk };

std::string Lower(const char* text) {
  std::string s = text ? text : "";
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

bool IsTestFace(const char* face) { return Lower(face) == Lower(kTestFontFace); }

Family FamilyOf(const char* face, int charset) {
  std::string f = Lower(face);
  static const char* const kCjk[] = {"新細明體", "細明體", "pmingliu", "mingliu", "新细明体", "細明體_hkscs",
                                     "mingliu_hkscs", "ar pl uming tw", "ar pl uming"};
  for (const char* c : kCjk)
    if (f == c) return Family::kCjk;
  if (f == "courier new" || f == "courier" || f == "fixedsys" || f == "terminal" || f == "lucida console")
    return Family::kMono;
  if (f == "times new roman" || f == "times" || f == "georgia") return Family::kSerif;
  if (f.empty() && charset == CHINESEBIG5_CHARSET) return Family::kCjk;
  return Family::kSans;
}

std::string FileFor(Family family, bool bold, bool italic) {
  switch (family) {
    case Family::kCjk: return FirstFile({"uming.ttc", "ukai.ttc", "wqy-zenhei.ttc", "notosanscjk-regular.ttc"});
    case Family::kMono:
      if (bold) return FirstFile({"liberationmono-bold.ttf", "dejavusansmono-bold.ttf", "liberationmono-regular.ttf",
                                  "dejavusansmono.ttf"});
      return FirstFile({"liberationmono-regular.ttf", "dejavusansmono.ttf"});
    case Family::kSerif:
      if (bold) return FirstFile({"liberationserif-bold.ttf", "dejavuserif-bold.ttf", "liberationserif-regular.ttf",
                                  "dejavuserif.ttf"});
      if (italic) return FirstFile({"liberationserif-italic.ttf", "dejavuserif-italic.ttf",
                                    "liberationserif-regular.ttf", "dejavuserif.ttf"});
      return FirstFile({"liberationserif-regular.ttf", "dejavuserif.ttf"});
    case Family::kSans:
      if (bold && italic)
        return FirstFile({"liberationsans-bolditalic.ttf", "dejavusans-boldoblique.ttf", "liberationsans-bold.ttf",
                          "dejavusans-bold.ttf", "liberationsans-regular.ttf", "dejavusans.ttf"});
      if (bold) return FirstFile({"liberationsans-bold.ttf", "dejavusans-bold.ttf", "liberationsans-regular.ttf",
                                  "dejavusans.ttf"});
      if (italic) return FirstFile({"liberationsans-italic.ttf", "dejavusans-oblique.ttf",
                                    "liberationsans-regular.ttf", "dejavusans.ttf"});
      return FirstFile({"liberationsans-regular.ttf", "dejavusans.ttf"});
  }
  return "";
}

FT_Library Library() {
  static FT_Library library = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return library;
}

struct FaceDeleter {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using FacePtr = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDeleter>;

// `width` scales the glyphs across (1: as the face is designed).
FacePtr OpenFace(const std::string& file, int em, double width = 1.0) {
  if (file.empty() || !Library()) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(Library(), file.c_str(), 0, &face) != 0) return nullptr;
  FacePtr owned(face);
  // At 72 dots per inch a point is a pixel; sizes in 1/64.
  const auto across = static_cast<FT_F26Dot6>(std::lround(std::max(em, 1) * width * 64));
  if (FT_Set_Char_Size(face, across, static_cast<FT_F26Dot6>(std::max(em, 1)) * 64, 72, 72) != 0) return nullptr;
  return owned;
}

// The dialog face the templates are laid out in is narrower and taller than the sans face that draws
// it: its letters average nine tenths of the sans face's width at one size (8 points: 5.9 pixels, the
// 6 of its dialog base units), its cell is 13 pixels at 8 points where the sans face's is 12. Drawn
// so, a text laid out to fit its control there fits here.
struct FaceShape {
  double width = 1.0;  // across, relative to the drawing face
  int cell = 0;        // cell height for a character height `em`; 0: the drawing face's own
};

FaceShape ShapeOf(const std::string& lower_face, int em) {
  if (lower_face == "ms sans serif" || lower_face == "ms shell dlg") return FaceShape{0.9, (em * 13 + 5) / 11};
  return FaceShape{};
}

// Ascent and descent in font units as Windows measures them (the OS/2 table's Windows values).
std::pair<long, long> WinExtents(FT_Face face) {
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->usWinAscent + os2->usWinDescent > 0) return {os2->usWinAscent, os2->usWinDescent};
  return {face->ascender, -face->descender};
}

// A face opened only when a character is missing from the faces before it: most texts never need one.
struct FallbackFace {
  std::string file;
  int em = 0;
  double width = 1.0;
};

class FreeTypeFont final : public FontInstance {
 public:
  // `em` the character height in pixels. `latin`, when given, draws the characters below the CJK ranges
  // in place of the primary face (the metrics stay the primary face's).
  FreeTypeFont(FacePtr primary, FacePtr latin, std::vector<FallbackFace> fallbacks, int em, bool bold, bool italic,
               FaceShape shape)
      : primary_(std::move(primary)), latin_(std::move(latin)), unopened_(std::move(fallbacks)), bold_(bold) {
    FT_Face f = primary_.get();
    auto [asc, desc] = WinExtents(f);
    double scale = static_cast<double>(em) / f->units_per_EM;
    metrics_ = TEXTMETRICA{};
    metrics_.tmAscent = static_cast<LONG>(std::lround(asc * scale));
    metrics_.tmDescent = static_cast<LONG>(std::lround(desc * scale));
    // A taller cell than the face's own is leading above the letters.
    metrics_.tmAscent += std::max<LONG>(shape.cell - (metrics_.tmAscent + metrics_.tmDescent), 0);
    metrics_.tmHeight = metrics_.tmAscent + metrics_.tmDescent;
    metrics_.tmInternalLeading = std::max<LONG>(metrics_.tmHeight - em, 0);
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    long average = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : f->max_advance_width / 2;
    metrics_.tmAveCharWidth = std::max<LONG>(static_cast<LONG>(std::lround(average * scale * shape.width)), 1);
    metrics_.tmMaxCharWidth = static_cast<LONG>(std::lround(f->max_advance_width * scale * shape.width));
    metrics_.tmWeight = bold ? FW_BOLD : FW_NORMAL;
    metrics_.tmItalic = italic ? 1 : 0;
    metrics_.tmDigitizedAspectX = metrics_.tmDigitizedAspectY = 96;
    metrics_.tmFirstChar = 0x20;
    metrics_.tmLastChar = 0xFF;
    metrics_.tmDefaultChar = '?';
    metrics_.tmBreakChar = ' ';
    metrics_.tmPitchAndFamily = FT_IS_FIXED_WIDTH(f) ? FIXED_PITCH : VARIABLE_PITCH;
    metrics_.tmCharSet = DEFAULT_CHARSET;
  }
  const TEXTMETRICA& Metrics() const override { return metrics_; }

  const Glyph& GetGlyph(char32_t cp) override {
    auto it = glyphs_.find(cp);
    if (it != glyphs_.end()) return it->second;
    Glyph g;
    if (cp >= 0x20 || cp == '\t') Render(cp, &g);
    return glyphs_.emplace(cp, std::move(g)).first->second;
  }

 private:
  void Render(char32_t cp, Glyph* g) {
    FT_Face face = primary_.get();
    FT_UInt index = 0;
    if (latin_ && !IsWide(cp)) {
      index = FT_Get_Char_Index(latin_.get(), cp);
      if (index) face = latin_.get();
    }
    if (!index) index = FT_Get_Char_Index(face, cp);
    if (!index) OpenFallbacks();
    for (size_t i = 0; index == 0 && i < fallbacks_.size(); ++i) {
      FT_UInt other = FT_Get_Char_Index(fallbacks_[i].get(), cp);
      if (other) {
        face = fallbacks_[i].get();
        index = other;
      }
    }
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) return;
    // Faces without a bold design (the CJK face) get a synthetic one.
    if (bold_ && !(face->style_flags & FT_STYLE_FLAG_BOLD)) FT_GlyphSlot_Embolden(face->glyph);
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return;
    FT_GlyphSlot slot = face->glyph;
    g->advance = static_cast<int>((slot->advance.x + 32) >> 6);
    g->left = slot->bitmap_left;
    g->top = slot->bitmap_top;
    g->width = static_cast<int>(slot->bitmap.width);
    g->height = static_cast<int>(slot->bitmap.rows);
    g->coverage.resize(static_cast<size_t>(g->width) * static_cast<size_t>(g->height));
    // Small sizes of the CJK face come as its embedded one-bit bitmaps; outlines as grey levels.
    bool mono = slot->bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    if (!mono && slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
      g->width = g->height = 0;
      g->coverage.clear();
      return;
    }
    for (int y = 0; y < g->height; ++y) {
      const unsigned char* row = slot->bitmap.buffer + static_cast<std::ptrdiff_t>(y) * slot->bitmap.pitch;
      unsigned char* out = g->coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(g->width);
      if (mono) {
        for (int x = 0; x < g->width; ++x) out[x] = (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
      } else {
        std::memcpy(out, row, static_cast<size_t>(g->width));
      }
    }
  }

  void OpenFallbacks() {
    for (const FallbackFace& f : unopened_)
      if (FacePtr face = OpenFace(f.file, f.em, f.width)) fallbacks_.push_back(std::move(face));
    unopened_.clear();
  }

  FacePtr primary_;
  FacePtr latin_;
  std::vector<FallbackFace> unopened_;
  std::vector<FacePtr> fallbacks_;
  bool bold_;
  TEXTMETRICA metrics_;
  std::unordered_map<char32_t, Glyph> glyphs_;
};

int TestFontCell(const LOGFONTA& lf) {
  if (lf.lfHeight == 0) return 16;
  return std::min(std::abs(static_cast<int>(lf.lfHeight)), 1000);
}

using Key = std::tuple<std::string, int, int, bool, bool, bool, bool>;

std::map<Key, std::unique_ptr<FontInstance>>& Cache() {
  static std::map<Key, std::unique_ptr<FontInstance>> cache;
  return cache;
}

std::unique_ptr<FontInstance> MakeInstance(const LOGFONTA& lf) {
  bool bold = lf.lfWeight >= FW_SEMIBOLD;
  bool italic = lf.lfItalic != 0;
  Family family = FamilyOf(lf.lfFaceName, lf.lfCharSet);
  std::string file = FileFor(family, bold, italic);
  // lfHeight 0 is the default size, 8 points at 96 dots per inch.
  int height = lf.lfHeight == 0 ? -11 : std::clamp(static_cast<int>(lf.lfHeight), -1000, 1000);
  int em = -height;
  if (height > 0) {  // a cell height: find the character height whose ascent + descent is it
    FacePtr probe = OpenFace(file, 100);
    if (!probe) return std::make_unique<TestFont>(TestFontCell(lf));
    auto [asc, desc] = WinExtents(probe.get());
    em = static_cast<int>(std::lround(static_cast<double>(height) * probe->units_per_EM / static_cast<double>(asc + desc)));
  }
  em = std::max(em, 1);
  const FaceShape shape = ShapeOf(Lower(lf.lfFaceName), em);
  FacePtr primary = OpenFace(file, em, shape.width);
  if (!primary) return std::make_unique<TestFont>(TestFontCell(lf));
  // The CJK face's Latin letters are wide, half its em each; the Ming faces it stands for draw them
  // proportionally and smaller. Those characters come from the sans face, at the size the 8-point
  // dialog font has next to the 9-point Ming face (11 to 12), so English text measures as it does there.
  FacePtr latin;
  if (family == Family::kCjk) {
    const int latin_em = std::max(1, (em * 11 + 6) / 12);
    latin = OpenFace(FileFor(Family::kSans, bold, italic), latin_em, ShapeOf("ms sans serif", latin_em).width);
  }
  std::vector<FallbackFace> fallbacks;
  for (const std::string& other : {FileFor(Family::kCjk, false, false), FileFor(Family::kSans, bold, italic),
                                   FirstFile({"dejavusans.ttf"})}) {
    if (!other.empty() && other != file) fallbacks.push_back(FallbackFace{other, em, shape.width});
  }
  return std::make_unique<FreeTypeFont>(std::move(primary), std::move(latin), std::move(fallbacks), em, bold, italic,
                                        shape);
}

}  // namespace

FontInstance& InstanceFor(const LOGFONTA& lf) {
  std::lock_guard lock(Lock());
  bool test = g_test_font.load() || IsTestFace(lf.lfFaceName);
  Key key{test ? std::string("\1test") : Lower(lf.lfFaceName), test ? TestFontCell(lf) : static_cast<int>(lf.lfHeight),
          lf.lfWeight >= FW_SEMIBOLD ? 1 : 0, lf.lfItalic != 0,
          !test && lf.lfFaceName[0] == '\0' && lf.lfCharSet == CHINESEBIG5_CHARSET, lf.lfUnderline != 0,
          lf.lfStrikeOut != 0};
  auto& slot = Cache()[key];
  if (!slot) {
    slot = test ? std::make_unique<TestFont>(TestFontCell(lf)) : MakeInstance(lf);
    slot->underline = lf.lfUnderline != 0;
    slot->strike_out = lf.lfStrikeOut != 0;
  }
  return *slot;
}

void UseTestFont(bool on) { g_test_font.store(on); }
bool TestFontOn() { return g_test_font.load(); }

std::string ResolvedFontFile(const char* face, int charset) {
  if (g_test_font.load() || IsTestFace(face)) return "";
  return FileFor(FamilyOf(face, charset), false, false);
}

}  // namespace zx::gdi
