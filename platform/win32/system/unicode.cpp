/*
 * Converts text between UTF-8 and UTF-16 by hand. DecodeUtf8 checks each UTF-8 sequence against
 * SequenceLength's lead-byte ranges and writes UTF-16 through AppendUtf16. EncodeUtf8 joins
 * surrogate pairs and writes UTF-8 through AppendUtf8. In strict mode either call stops with false
 * at the first bad input; otherwise it substitutes a replacement and goes on. Output is appended
 * to whatever `out` already holds, and the zx::text wrappers always pass false for strict, so they
 * never fail.
 */
#include "unicode.h"

#include "win32/text.h"

namespace zx::system::unicode {
namespace {

void AppendUtf16(char32_t cp, std::u16string* out) {
  if (cp < 0x10000) {
    out->push_back(static_cast<char16_t>(cp));
    return;
  }
  // Example: U+1F600 less 0x10000 is 0xF600; its top ten bits 0x3D give 0xD83D and its low ten
  // bits 0x200 give 0xDE00.
  cp -= 0x10000;
  out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
  out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

void AppendUtf8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // Example: U+20AC gives 0xE0|2, 0x80|0x02 and 0x80|0x2C, that is E2 82 AC.
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The length of the sequence a lead byte starts and the range its first continuation byte must be in
// (which excludes overlong forms, surrogates and code points above U+10FFFF); 0 for a bad lead byte.
int SequenceLength(unsigned char lead, unsigned char* low, unsigned char* high) {
  *low = 0x80;
  *high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead == 0xE0) return *low = 0xA0, 3;
  // Example: ED A0 80 would decode to U+D800, a surrogate, so after 0xED the first continuation
  // byte is capped at 0x9F.
  if (lead == 0xED) return *high = 0x9F, 3;
  if (lead >= 0xE1 && lead <= 0xEF) return 3;
  if (lead == 0xF0) return *low = 0x90, 4;
  if (lead == 0xF4) return *high = 0x8F, 4;
  if (lead >= 0xF1 && lead <= 0xF3) return 4;
  return 0;
}

}  // namespace

bool DecodeUtf8(std::string_view in, bool strict, std::u16string* out) {
  size_t i = 0;
  while (i < in.size()) {
    auto lead = static_cast<unsigned char>(in[i]);
    if (lead < 0x80) {
      out->push_back(lead);
      ++i;
      continue;
    }
    unsigned char low = 0, high = 0;
    int length = SequenceLength(lead, &low, &high);
    // Keeps the lead byte's payload bits: length 2 masks with 0x1F, 3 with 0x0F, 4 with 0x07; for
    // length 0 the value is never used.
    char32_t cp = lead & (0x7F >> length);
    size_t j = i + 1;
    bool good = length > 0;
    // j ends one past the last byte accepted, on failure too, and the skip below relies on that.
    for (int k = 1; good && k < length; ++k, ++j) {
      if (j >= in.size()) {
        good = false;
        break;
      }
      auto byte = static_cast<unsigned char>(in[j]);
      // Only the first continuation byte gets the narrowed range; later ones may be anything from
      // 0x80 to 0xBF.
      if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xBF)) {
        good = false;
        break;
      }
      cp = (cp << 6) | (byte & 0x3F);
    }
    // Example: E2 82 41 fails at 41, so E2 82 becomes one U+FFFD and decoding resumes at 41.
    if (!good) {
      if (strict) return false;
      out->push_back(0xFFFD);
      i = (j > i + 1) ? j : i + 1;  // the bad part is skipped as one
      continue;
    }
    AppendUtf16(cp, out);
    i = j;
  }
  return true;
}

bool EncodeUtf8(std::u16string_view in, bool strict, std::string_view replacement, std::string* out, bool* used) {
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t unit = in[i];
    // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and both units are
    // consumed.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (in[i + 1] - 0xDC00), out);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      if (strict) return false;
      out->append(replacement);
      // *used is only ever set to true here, never cleared, so the caller must initialise it.
      if (used) *used = true;
    } else {
      AppendUtf8(unit, out);
    }
  }
  return true;
}

}  // namespace zx::system::unicode

namespace zx::text {

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  system::unicode::EncodeUtf8(text, false, system::unicode::kReplacementUtf8, &out);
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  system::unicode::DecodeUtf8(text, false, &out);
  return out;
}

}  // namespace zx::text
