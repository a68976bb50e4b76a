// CString over std::string.
#include "afxstr.h"

#include <algorithm>
#include <cstring>

#include "win32/resources.h"
#include "win32/text.h"

namespace {

// Only these six ASCII bytes count as space, whatever the locale.
bool IsAsciiSpace(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

// Only a to z and A to Z change; any other byte, including those above 127, passes through as it
// is.
char AsciiUpper(char ch) { return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch; }
char AsciiLower(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; }

// Reduces any comparison value to -1, 0 or 1; for example, a compare result of 7 becomes 1.
int Sign(int value) { return (value > 0) - (value < 0); }

// A null pointer reads as an empty view, which is how every LPCSTR parameter below accepts null.
std::string_view View(LPCSTR text) { return text ? std::string_view(text) : std::string_view(); }

// Takes the max first, then the min, so Clamp(12, 0, 5) gives 5 and Clamp(-3, 0, 5) gives 0.
int Clamp(int value, int low, int high) { return std::min(std::max(value, low), high); }

}  // namespace

// ----- construction -----

CString::CString(LPCSTR text) {
  // A pointer value small enough for IS_INTRESOURCE is a string resource id in its low word, not
  // text, so the string is loaded from the resources.
  if (text && IS_INTRESOURCE(text)) {
    LoadString(LOWORD(reinterpret_cast<ULONG_PTR>(text)));
  } else if (text) {
    m_text = text;
  }
}

// A null pointer or a length of zero or less leaves the string empty; otherwise exactly length
// bytes are copied, embedded NULs included.
CString::CString(LPCSTR text, int length) {
  if (text && length > 0) m_text.assign(text, static_cast<std::size_t>(length));
}

CString::CString(const unsigned char* text) : CString(reinterpret_cast<LPCSTR>(text)) {}

CString::CString(char ch, int repeat) {
  if (repeat > 0) m_text.assign(static_cast<std::size_t>(repeat), ch);
}

CString& CString::operator=(LPCSTR text) {
  // Assigning from a pointer into this very text is fine: the copy is made before the old text goes.
  m_text = std::string(View(text));
  return *this;
}

CString& CString::operator=(char ch) {
  m_text.assign(1, ch);
  return *this;
}

CString& CString::operator=(const unsigned char* text) { return *this = reinterpret_cast<LPCSTR>(text); }

// ----- access -----

char CString::GetAt(int index) const {
  // An index out of range reads as NUL instead of failing, so both GetAt(-1) and
  // GetAt(GetLength()) give '\0'.
  return (index >= 0 && index < GetLength()) ? m_text[static_cast<std::size_t>(index)] : '\0';
}

void CString::SetAt(int index, char ch) {
  // A write outside the text is ignored.
  if (index >= 0 && index < GetLength()) m_text[static_cast<std::size_t>(index)] = ch;
}

// ----- concatenation -----

CString& CString::operator+=(const CString& text) {
  m_text += text.m_text;
  return *this;
}

CString& CString::operator+=(LPCSTR text) {
  // The temporary copies the text first, so appending a pointer into this string's own buffer
  // reads it before the append can reallocate.
  m_text += std::string(View(text));
  return *this;
}

CString& CString::operator+=(char ch) {
  m_text += ch;
  return *this;
}

CString operator+(const CString& a, const CString& b) { return CString(a.m_text + b.m_text); }
CString operator+(const CString& a, LPCSTR b) { return CString(a.m_text + std::string(View(b))); }
CString operator+(LPCSTR a, const CString& b) { return CString(std::string(View(a)) + b.m_text); }
CString operator+(const CString& a, char b) { return CString(a.m_text + b); }
CString operator+(char a, const CString& b) { return CString(a + b.m_text); }

// ----- comparison -----

int CString::Compare(LPCSTR text) const { return Sign(m_text.compare(View(text))); }

int CString::CompareNoCase(LPCSTR text) const {
  std::string_view other = View(text);
  // Only the shared prefix is compared, byte by byte, with ASCII letters lowered; bytes are
  // compared as unsigned, so bytes above 127 sort after ASCII.
  std::size_t common = std::min(m_text.size(), other.size());
  for (std::size_t i = 0; i < common; ++i) {
    auto a = static_cast<unsigned char>(AsciiLower(m_text[i]));
    auto b = static_cast<unsigned char>(AsciiLower(other[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  // When the prefix is equal, the longer string is greater: "abc" against "AB" gives 1.
  return Sign(static_cast<int>(m_text.size() > other.size()) - static_cast<int>(m_text.size() < other.size()));
}

// CString pairs compare their bytes directly; the LPCSTR forms go through Compare, so a null
// pointer equals an empty CString.
bool operator==(const CString& a, const CString& b) { return a.str() == b.str(); }
bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
bool operator==(LPCSTR a, const CString& b) { return b.Compare(a) == 0; }
bool operator!=(const CString& a, const CString& b) { return !(a == b); }
bool operator!=(const CString& a, LPCSTR b) { return !(a == b); }
bool operator!=(LPCSTR a, const CString& b) { return !(a == b); }
bool operator<(const CString& a, const CString& b) { return a.str() < b.str(); }
bool operator<(const CString& a, LPCSTR b) { return a.Compare(b) < 0; }
bool operator>(const CString& a, const CString& b) { return a.str() > b.str(); }
bool operator>(const CString& a, LPCSTR b) { return a.Compare(b) > 0; }
bool operator<=(const CString& a, const CString& b) { return a.str() <= b.str(); }
bool operator>=(const CString& a, const CString& b) { return a.str() >= b.str(); }

// ----- pieces -----

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

// Both ends are clamped instead of rejected: on "hello", Mid(3, 10) gives "lo" and Mid(-2, 2)
// gives "he".
CString CString::Mid(int first, int count) const {
  first = Clamp(first, 0, GetLength());
  count = Clamp(count, 0, GetLength() - first);
  return CString(std::string_view(m_text).substr(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
}

CString CString::Left(int count) const { return Mid(0, count); }

// On "hello", Right(2) becomes Mid(3, 2), giving "lo"; Right(10) clamps the count to 5 and returns
// the whole text.
CString CString::Right(int count) const {
  count = Clamp(count, 0, GetLength());
  return Mid(GetLength() - count, count);
}

CString CString::SpanIncluding(LPCSTR charset) const {
  // The result is npos when every byte is in the set, and substr then takes the whole text; a null
  // or empty set makes the first byte already outside it, so the result is empty.
  std::size_t end = m_text.find_first_not_of(View(charset));
  return CString(std::string_view(m_text).substr(0, end));
}

CString CString::SpanExcluding(LPCSTR charset) const {
  // With a null or empty set nothing is found, so the whole text comes back.
  std::size_t end = m_text.find_first_of(View(charset));
  return CString(std::string_view(m_text).substr(0, end));
}

// ----- changes -----

CString& CString::MakeUpper() {
  std::transform(m_text.begin(), m_text.end(), m_text.begin(), AsciiUpper);
  return *this;
}

CString& CString::MakeLower() {
  std::transform(m_text.begin(), m_text.end(), m_text.begin(), AsciiLower);
  return *this;
}

CString& CString::MakeReverse() {
  std::reverse(m_text.begin(), m_text.end());
  return *this;
}

int CString::Replace(char old_ch, char new_ch) {
  int count = 0;
  for (char& ch : m_text) {
    if (ch == old_ch) {
      ch = new_ch;
      ++count;
    }
  }
  return count;
}

int CString::Replace(LPCSTR old_text, LPCSTR new_text) {
  std::string_view from = View(old_text);
  if (from.empty()) return 0;
  // Copied before m_text changes, because new_text may point into this string's buffer.
  std::string to(View(new_text));  // may point into this text
  std::string result;
  int count = 0;
  std::size_t pos = 0;
  // The search resumes after each match, so matches never overlap and inserted text is never
  // searched again; replacing "aa" with "a" in "aaaa" gives "aa" and a count of 2.
  for (std::size_t hit; (hit = m_text.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
    result.append(m_text, pos, hit - pos);
    result += to;
    ++count;
  }
  // With no match the text is left untouched.
  if (count == 0) return 0;
  result.append(m_text, pos, std::string::npos);
  m_text = std::move(result);
  return count;
}

int CString::Remove(char ch) {
  // std::remove packs the kept bytes to the front and returns the new end; the distance from there
  // to the old end is the number removed.
  auto end = std::remove(m_text.begin(), m_text.end(), ch);
  int count = static_cast<int>(m_text.end() - end);
  m_text.erase(end, m_text.end());
  return count;
}

// This goes through the text overload, so inserting a NUL character inserts nothing, because the
// one-byte string reads as empty.
int CString::Insert(int index, char ch) { return Insert(index, std::string(1, ch).c_str()); }

int CString::Insert(int index, LPCSTR text) {
  // The text is copied first because it may point into this string; the index is clamped, so
  // Insert(100, "x") appends, and the new length is returned.
  std::string piece(View(text));
  m_text.insert(static_cast<std::size_t>(Clamp(index, 0, GetLength())), piece);
  return GetLength();
}

int CString::Delete(int index, int count) {
  // A start out of range or a count of zero or less changes nothing; a count that runs past the
  // end is cut by erase, so Delete(3, 99) on "hello" leaves "hel".
  if (index >= 0 && index < GetLength() && count > 0) {
    m_text.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
  }
  return GetLength();
}

CString& CString::TrimLeft() {
  auto first = std::find_if_not(m_text.begin(), m_text.end(), IsAsciiSpace);
  m_text.erase(m_text.begin(), first);
  return *this;
}

CString& CString::TrimRight() {
  auto last = std::find_if_not(m_text.rbegin(), m_text.rend(), IsAsciiSpace);
  // base() points just past the last byte that is not a space; when every byte is a space it is
  // begin(), and the text becomes empty.
  m_text.erase(last.base(), m_text.end());
  return *this;
}

CString& CString::TrimLeft(LPCSTR targets) {
  // The result is npos when every byte is a target, and erase(0, npos) then empties the text.
  std::size_t first = m_text.find_first_not_of(View(targets));
  m_text.erase(0, first);
  return *this;
}

CString& CString::TrimRight(LPCSTR targets) {
  std::size_t last = m_text.find_last_not_of(View(targets));
  // npos means every byte is a target, so the text is cut to nothing; otherwise it is cut just
  // after the last byte kept.
  m_text.erase(last == std::string::npos ? 0 : last + 1);
  return *this;
}

CString& CString::TrimLeft(char target) {
  // A NUL target would make an empty set, so it trims nothing.
  const char targets[2] = {target, '\0'};
  return target ? TrimLeft(targets) : *this;
}

CString& CString::TrimRight(char target) {
  const char targets[2] = {target, '\0'};
  return target ? TrimRight(targets) : *this;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char target) { return TrimRight(target).TrimLeft(target); }
CString& CString::Trim(LPCSTR targets) { return TrimRight(targets).TrimLeft(targets); }

// ----- search -----

int CString::Find(char ch, int start) const {
  // Unlike the text overload, a start equal to the length gives -1 here, so an empty string never
  // finds a character.
  if (start < 0 || start >= GetLength()) return -1;
  std::size_t hit = m_text.find(ch, static_cast<std::size_t>(start));
  return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

int CString::Find(LPCSTR text, int start) const {
  // The start may equal the length, where only an empty pattern matches: Find("", 5) on "hello"
  // gives 5.
  if (start < 0 || start > GetLength()) return -1;
  std::size_t hit = m_text.find(View(text), static_cast<std::size_t>(start));
  return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

int CString::ReverseFind(char ch) const {
  std::size_t hit = m_text.rfind(ch);
  return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

int CString::FindOneOf(LPCSTR charset) const {
  std::string_view set = View(charset);
  if (set.empty()) return -1;
  std::size_t hit = m_text.find_first_of(set);
  return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

// ----- formatting and resources -----

void CString::Format(LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CString::Format(UINT format_id, ...) {
  // The format is a string resource loaded by id; if the resource is missing, LoadString leaves
  // the format empty.
  CString format;
  format.LoadString(format_id);
  va_list args;
  va_start(args, format_id);
  FormatV(format, args);
  va_end(args);
}

void CString::FormatV(LPCSTR format, va_list args) {
  // The arguments may point into this text; the result is built before it is replaced.
  m_text = zx::text::FormatV(format ? format : "", args);
}

BOOL CString::LoadString(UINT id) {
  // cchBufferMax 0: LoadStringA hands out a pointer to the read-only text, so nothing is cut.
  LPCSTR text = nullptr;
  int length = LoadStringA(nullptr, id, reinterpret_cast<LPSTR>(&text), 0);
  if (length <= 0 || !text) {
    m_text.clear();
    return FALSE;
  }
  // The resource text need not end in NUL, so exactly length bytes are copied.
  m_text.assign(text, static_cast<std::size_t>(length));
  return TRUE;
}

// ----- buffers -----

LPSTR CString::GetBuffer(int min_length) {
  // The bytes past the text are NULs, so ReleaseBuffer(-1) finds the end even when nothing is written.
  if (min_length > GetLength()) m_text.resize(static_cast<std::size_t>(min_length), '\0');
  // GetBuffer never shrinks: a min_length at or below the current length returns the existing
  // bytes unchanged.
  return m_text.data();
}

LPSTR CString::GetBufferSetLength(int length) {
  // A negative length becomes 0; growing pads with NULs and shrinking cuts the text.
  m_text.resize(static_cast<std::size_t>(std::max(length, 0)), '\0');
  return m_text.data();
}

void CString::ReleaseBuffer(int new_length) {
  // A negative length keeps the text up to the first NUL: after GetBuffer(10) and writing "abc",
  // ReleaseBuffer(-1) leaves 3 bytes. A given length larger than the buffer is cut to the buffer's
  // size.
  std::size_t length = new_length < 0 ? std::strlen(m_text.c_str())
                                      : std::min(static_cast<std::size_t>(new_length), m_text.size());
  m_text.resize(length);
}
