// The copyright and link-quality readers.
#include "AdapterReadings.h"

#include <cstring>
#include <vector>

#include "winver.h"

namespace {

// The file's version block, or empty.
std::vector<BYTE> VersionBlock(LPCSTR path) {
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA(path, &handle);
  if (size == 0) return {};
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoA(path, handle, size, block.data())) return {};
  return block;
}

}  // namespace

CString FileCopyrightText(LPCSTR path) {
  std::vector<BYTE> block = VersionBlock(path);
  if (block.empty()) return CString();
  LPSTR value = NULL;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\LegalCopyright", reinterpret_cast<LPVOID*>(&value),
                      &length) ||
      value == NULL)
    return CString();
  // The value's length counts its terminating zero; nothing past it is read.
  return CString(std::string(value, strnlen(value, length)).c_str());
}

int ScaleLinkQuality(ULONG raw) {
  // Compared in floating point first: a raw value beyond the scale cannot overflow the conversion.
  double scaled = raw * 1.2 + 10.0;
  if (scaled >= 101.0) return 100;
  int quality = static_cast<int>(scaled);
  return quality > 100 ? 100 : quality;
}

int AverageLevel(int previous, int current) {
  if (previous == 0) return current;
  return static_cast<int>((previous + current) / 2.0 + 0.5);
}
