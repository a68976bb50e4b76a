// The code page calls. The ANSI and OEM code pages of these machines are UTF-8.
#include <cstring>
#include <string>

#include "unicode.h"
#include "win32/machine.h"
#include "win32/system.h"

namespace {

enum class Page { kAnsi, kUtf8, kUnsupported };

Page PageOf(UINT code_page) {
  switch (code_page) {
    case CP_ACP: case CP_OEMCP: case CP_MACCP: case CP_THREAD_ACP:
      return Page::kAnsi;
    case CP_UTF8:
      return Page::kUtf8;
    default:
      return Page::kUnsupported;
  }
}

int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

// The characters code page 1252 puts at 0x80 to 0x9F (where Latin-1 has control characters); the five
// places it leaves empty are 0.
constexpr char32_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool Windows1252Has(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return true;
  for (char32_t c : kWindows1252High)
    if (c != 0 && c == cp) return true;
  return false;
}

}  // namespace

namespace zx::system {

std::string InAnsiCodePage(std::string_view typed) {
  if (zx::machine::Current().GetNumber("acp", 1252) != 1252) return std::string(typed);
  std::u16string wide;
  unicode::DecodeUtf8(typed, false, &wide);
  std::string out;
  for (char16_t unit : wide) {
    // A character beyond the BMP comes as two surrogates; 1252 has none of them, each gives one '?'
    // (the low half is skipped).
    if (unit >= 0xDC00 && unit <= 0xDFFF) continue;
    if (!Windows1252Has(unit)) {
      out += '?';
      continue;
    }
    unicode::EncodeUtf8(std::u16string_view(&unit, 1), false, "?", &out);
  }
  return out;
}

}  // namespace zx::system

UINT WINAPI GetACP() { return CP_UTF8; }
UINT WINAPI GetOEMCP() { return CP_UTF8; }

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
  Page page = PageOf(CodePage);
  if (page == Page::kUnsupported) return Fail(ERROR_INVALID_PARAMETER);
  // CP_UTF8 takes no flag but MB_ERR_INVALID_CHARS; the ANSI page also accepts the composition flags,
  // which change nothing for UTF-8 text.
  DWORD allowed = page == Page::kUtf8 ? MB_ERR_INVALID_CHARS
                                      : MB_ERR_INVALID_CHARS | MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS;
  if (dwFlags & ~allowed) return Fail(ERROR_INVALID_FLAGS);
  if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
      (cchWideChar > 0 && !lpWideCharStr))
    return Fail(ERROR_INVALID_PARAMETER);
  size_t length = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
  std::u16string wide;
  if (!zx::system::unicode::DecodeUtf8(std::string_view(lpMultiByteStr, length), dwFlags & MB_ERR_INVALID_CHARS,
                                       &wide))
    return Fail(ERROR_NO_UNICODE_TRANSLATION);
  int needed = static_cast<int>(wide.size());
  if (cchWideChar == 0) return needed;
  if (cchWideChar < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(lpWideCharStr, wide.data(), wide.size() * sizeof(WCHAR));
  return needed;
}

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                               LPBOOL lpUsedDefaultChar) {
  Page page = PageOf(CodePage);
  if (page == Page::kUnsupported) return Fail(ERROR_INVALID_PARAMETER);
  DWORD allowed = page == Page::kUtf8 ? WC_ERR_INVALID_CHARS
                                      : WC_ERR_INVALID_CHARS | WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS |
                                            WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS;
  if (dwFlags & ~allowed) return Fail(ERROR_INVALID_FLAGS);
  // CP_UTF8 has no default character; asking for one is an error, as on Windows.
  if (page == Page::kUtf8 && (lpDefaultChar || lpUsedDefaultChar)) return Fail(ERROR_INVALID_PARAMETER);
  if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
      (cbMultiByte > 0 && !lpMultiByteStr))
    return Fail(ERROR_INVALID_PARAMETER);
  size_t length = 0;
  if (cchWideChar == -1) {
    while (lpWideCharStr[length]) ++length;
    ++length;  // the NUL is converted too
  } else {
    length = static_cast<size_t>(cchWideChar);
  }
  if (lpUsedDefaultChar) *lpUsedDefaultChar = FALSE;
  std::string replacement = page == Page::kUtf8 ? std::string(zx::system::unicode::kReplacementUtf8)
                            : lpDefaultChar && *lpDefaultChar ? std::string(1, *lpDefaultChar)
                                                              : std::string("?");
  std::string narrow;
  bool used = false;
  if (!zx::system::unicode::EncodeUtf8(std::u16string_view(lpWideCharStr, length), dwFlags & WC_ERR_INVALID_CHARS,
                                       replacement, &narrow, &used))
    return Fail(ERROR_NO_UNICODE_TRANSLATION);
  if (lpUsedDefaultChar) *lpUsedDefaultChar = used ? TRUE : FALSE;
  int needed = static_cast<int>(narrow.size());
  if (cbMultiByte == 0) return needed;
  if (cbMultiByte < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(lpMultiByteStr, narrow.data(), narrow.size());
  return needed;
}
