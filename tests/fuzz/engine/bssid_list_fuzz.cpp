// The scan-list walk over a driver's answer: every entry it hands out lies whole inside the buffer,
// with its SSID and information elements inside the entry.
#include <cstdint>
#include <cstring>
#include <vector>

#include "ApplyRecord.h"

volatile unsigned g_sink;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The driver writes into the engine's own buffer, which is aligned like any heap block.
  std::vector<ULONG> aligned(size / sizeof(ULONG) + 1);
  std::memcpy(aligned.data(), data, size);
  const BYTE* buffer = reinterpret_cast<const BYTE*>(aligned.data());
  // An exact-size heap copy, so a read past the answer is caught even inside the padding above.
  std::vector<BYTE> exact(buffer, buffer + size);
  CBssidListWalker walker(size ? exact.data() : nullptr, size);
  unsigned sum = 0;
  while (const NDIS_WLAN_BSSID_EX* entry = walker.Next()) {
    // An SSID longer than its field is read as its field.
    for (ULONG i = 0, n = BssidEntrySsidLength(entry); i < n; ++i) sum += entry->Ssid.Ssid[i];
    // IELength belongs to the entry only when its Length reaches it; what the engine reads is this.
    const BYTE* ies = entry->IEs;
    for (ULONG i = 0, n = BssidEntryIeLength(entry); i < n; ++i) sum += ies[i];
    const BYTE* last = reinterpret_cast<const BYTE*>(entry) + entry->Length - 1;
    sum += *last;
  }
  g_sink = sum;  // kept, so the reads above are made and checked
  return 0;
}
