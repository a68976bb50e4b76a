// The hexadecimal text helpers on any text: a check agrees with the digits it sees, a decode never reads
// past the text's end, and a text of hex digits decodes and encodes back to itself in lower case.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DriverKeySettings.h"
#include "KeyDerivation.h"

namespace {

bool AllHexDigits(const std::string& text) {
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The text up to its first NUL, in an exact-size heap copy with its NUL, so a read past it is caught.
  const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  std::vector<char> exact(text.begin(), text.end());
  exact.push_back('\0');
  const char* const c_text = exact.data();

  Check((IsHexText(c_text, text.size()) != FALSE) == AllHexDigits(text));
  Check(IsHexText(c_text, text.size() + 1) == FALSE);
  for (char c : text) Check((HexDigitValue(c) != 0xFF) == (std::isxdigit(static_cast<unsigned char>(c)) != 0));

  const ULONG wepLength = WepKeyLengthOf(c_text);
  Check(wepLength == 0 || (AllHexDigits(text) && text.size() == 2 * wepLength));

  // Asked for more bytes than the digits hold, the rest reads as zero.
  const int count = static_cast<int>(text.size() / 2 + 2);
  std::vector<BYTE> bytes(static_cast<std::size_t>(count));
  HexToBytes(c_text, bytes.data(), count);
  if (AllHexDigits(text) && text.size() % 2 == 0) {
    const int whole = static_cast<int>(text.size() / 2);
    Check(BytesToHex(bytes.data(), whole) == Lower(text));
    Check(bytes[static_cast<std::size_t>(whole)] == 0 && bytes[static_cast<std::size_t>(whole) + 1] == 0);
    for (int i = 0; i < whole; ++i) Check(HexPairToByte(c_text + 2 * i) == bytes[static_cast<std::size_t>(i)]);
  }
  for (std::size_t i = 0; i < text.size(); ++i) HexPairToByte(c_text + i);
  return 0;
}
