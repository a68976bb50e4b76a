// The IP address control given any window text, then any keys typed into it: a dotted text of four
// numbers 0-255 is taken as it stands and anything else leaves the control blank; whatever was typed, the
// control's text is a dotted address that its address and a new setting of that text agree with.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_folder.h"
#include "win32/clock.h"
#include "win32/machine.h"
#include "win32/user.h"
// After the window manager's types.
#include "win32/commctrl.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

// The four numbers of "a.b.c.d", each of one to three digits and at most 255; false for anything else.
bool Octets(const std::string& text, DWORD* address) {
  DWORD value = 0;
  std::size_t at = 0;
  for (int octet = 0; octet < 4; ++octet) {
    if (octet > 0 && (at >= text.size() || text[at++] != '.')) return false;
    std::size_t digits = 0;
    unsigned number = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 4) number = number * 10 + (text[at++] - '0'), ++digits;
    if (digits == 0 || digits > 3 || number > 255) return false;
    value = value << 8 | number;
  }
  *address = value;
  return at == text.size();
}

std::string Text(HWND control) {
  char text[64] = {};
  GetWindowTextA(control, text, sizeof text);
  return text;
}

HWND Control() {
  static zx::fuzz::Folder machine("ipaddress");
  // A folder is a machine once it holds its settings file; only a machine keeps a virtual clock.
  machine.Write(zx::machine::kSettingsFile, nullptr, 0);
  zx::machine::UseRoot(machine.path());
  zx::clock::UseVirtual(1000000);
  return CreateWindowExA(0, WC_IPADDRESSA, "", WS_POPUP | WS_VISIBLE, 0, 0, 120, 20, nullptr, nullptr, nullptr, nullptr);
}

// Each byte a key: '<' and '>' the arrows, '^' and '$' Home and End, anything else a character.
void Type(HWND control, std::string_view keys) {
  for (char key : keys) {
    const UINT vk = key == '<' ? VK_LEFT : key == '>' ? VK_RIGHT : key == '^' ? VK_HOME : key == '$' ? VK_END : 0;
    if (vk) SendMessageA(control, WM_KEYDOWN, vk, 0);
    else SendMessageA(control, WM_CHAR, static_cast<unsigned char>(key), 0);
  }
}

}  // namespace

// The input: the window text up to the first newline, then the keys.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const HWND control = Control();
  Check(control != nullptr);
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  const std::string set(input.substr(0, newline));

  SetWindowTextA(control, "1.2.3.4");
  SetWindowTextA(control, set.c_str());
  DWORD expected = 0, address = 0;
  const LRESULT filled = SendMessageA(control, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
  if (Octets(set.substr(0, set.find('\0')), &expected)) {
    Check(filled == 4 && address == expected);
  } else {
    Check(SendMessageA(control, IPM_ISBLANK, 0, 0) != FALSE);
  }

  if (newline != std::string_view::npos) Type(control, input.substr(newline + 1));
  const std::string text = Text(control);
  Check(Octets(text, &expected));
  SendMessageA(control, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
  Check(address == expected);
  SetWindowTextA(control, text.c_str());
  Check(Text(control) == text);
  return 0;
}
