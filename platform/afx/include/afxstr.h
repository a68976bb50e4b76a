// CString: the class library's text type. Text is char, UTF-8 as the "ANSI" code page; lengths and
// indexes count bytes, as they count bytes of a multi-byte code page. Case conversion and case-blind
// comparison act on ASCII letters only, so a multi-byte sequence is never altered; trimming removes
// the ASCII white space " \t\n\v\f\r".
//
// Format and FormatV are the platform's formatter (zx::text::FormatV): printf conversions with the
// Windows widths plus %hs and %I64d. A CString handed to "..." must be cast to LPCTSTR, as the
// compiler insists.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "win32/types.h"

class CString {
 public:
  CString() = default;
  CString(const CString&) = default;
  CString(CString&&) noexcept = default;
  // A MAKEINTRESOURCE value loads that string (LoadString); NULL is the empty text.
  CString(LPCSTR text);  // NOLINT(google-explicit-constructor): the class library converts implicitly
  CString(LPCSTR text, int length);
  CString(const unsigned char* text);  // NOLINT
  CString(char ch, int repeat = 1);    // NOLINT
  explicit CString(std::string_view text) : m_text(text) {}

  CString& operator=(const CString&) = default;
  CString& operator=(CString&&) noexcept = default;
  CString& operator=(LPCSTR text);
  CString& operator=(char ch);
  CString& operator=(const unsigned char* text);

  // ----- size and access -----
  int GetLength() const { return static_cast<int>(m_text.size()); }
  BOOL IsEmpty() const { return m_text.empty(); }
  void Empty() { m_text.clear(); }
  char GetAt(int index) const;        // '\0' outside the text
  void SetAt(int index, char ch);     // ignored outside the text
  char operator[](int index) const { return GetAt(index); }
  operator LPCSTR() const { return m_text.c_str(); }  // NOLINT: LPCTSTR conversion
  const std::string& str() const { return m_text; }

  // ----- concatenation -----
  CString& operator+=(const CString& text);
  CString& operator+=(LPCSTR text);
  CString& operator+=(char ch);
  friend CString operator+(const CString& a, const CString& b);
  friend CString operator+(const CString& a, LPCSTR b);
  friend CString operator+(LPCSTR a, const CString& b);
  friend CString operator+(const CString& a, char b);
  friend CString operator+(char a, const CString& b);

  // ----- comparison: <0, 0, >0 -----
  int Compare(LPCSTR text) const;        // byte order
  int CompareNoCase(LPCSTR text) const;  // ASCII letters folded
  int Collate(LPCSTR text) const { return Compare(text); }
  int CollateNoCase(LPCSTR text) const { return CompareNoCase(text); }

  // ----- pieces; counts are clamped to the text -----
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Left(int count) const;
  CString Right(int count) const;
  CString SpanIncluding(LPCSTR charset) const;  // the leading run of characters in charset
  CString SpanExcluding(LPCSTR charset) const;  // the leading run of characters not in charset

  // ----- changes -----
  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();
  int Replace(char old_ch, char new_ch);       // returns the number replaced
  int Replace(LPCSTR old_text, LPCSTR new_text);  // left to right, not overlapping; "" replaces nothing
  int Remove(char ch);                         // returns the number removed
  int Insert(int index, char ch);              // returns the new length; index clamped
  int Insert(int index, LPCSTR text);
  int Delete(int index, int count = 1);        // returns the new length
  CString& Trim();
  CString& Trim(char target);
  CString& Trim(LPCSTR targets);
  CString& TrimLeft();
  CString& TrimLeft(char target);
  CString& TrimLeft(LPCSTR targets);
  CString& TrimRight();
  CString& TrimRight(char target);
  CString& TrimRight(LPCSTR targets);

  // ----- search: index or -1 -----
  int Find(char ch) const { return Find(ch, 0); }
  int Find(char ch, int start) const;
  int Find(LPCSTR text) const { return Find(text, 0); }
  int Find(LPCSTR text, int start) const;
  int ReverseFind(char ch) const;
  int FindOneOf(LPCSTR charset) const;

  // ----- formatting and resources -----
  void Format(LPCSTR format, ...);
  void Format(UINT format_id, ...);  // the format is string `format_id` of the resources
  void FormatV(LPCSTR format, va_list args);
  BOOL LoadString(UINT id);  // the string in the user's language; FALSE (and empty) when it is missing

  // ----- direct buffer access -----
  // A writable buffer of at least min_length bytes (plus the NUL); the text keeps its content.
  // ReleaseBuffer(-1) takes the length up to the first NUL, ReleaseBuffer(n) keeps n bytes.
  LPSTR GetBuffer(int min_length);
  LPSTR GetBuffer() { return GetBuffer(0); }
  LPSTR GetBufferSetLength(int length);
  void ReleaseBuffer(int new_length = -1);
  void FreeExtra() { m_text.shrink_to_fit(); }
  LPSTR LockBuffer() { return GetBuffer(0); }
  void UnlockBuffer() {}

 private:
  std::string m_text;
};

bool operator==(const CString& a, const CString& b);
bool operator==(const CString& a, LPCSTR b);
bool operator==(LPCSTR a, const CString& b);
bool operator!=(const CString& a, const CString& b);
bool operator!=(const CString& a, LPCSTR b);
bool operator!=(LPCSTR a, const CString& b);
bool operator<(const CString& a, const CString& b);
bool operator<(const CString& a, LPCSTR b);
bool operator>(const CString& a, const CString& b);
bool operator>(const CString& a, LPCSTR b);
bool operator<=(const CString& a, const CString& b);
bool operator>=(const CString& a, const CString& b);
