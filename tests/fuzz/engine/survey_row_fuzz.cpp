// A site survey row made from each entry of a driver's scan list: the texts, the WPA element's cipher
// and key management read from the entry's information elements, never past them.
#include <cstdint>
#include <cstring>
#include <vector>

#include "ApplyRecord.h"
#include "SiteSurveyRow.h"

volatile unsigned g_sink;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact-size heap copy, so a read past the answer is caught.
  std::vector<BYTE> exact(data, data + size);
  CBssidListWalker walker(size ? exact.data() : nullptr, size);
  unsigned sum = 0;
  while (const NDIS_WLAN_BSSID_EX* entry = walker.Next()) {
    const SiteSurveyRow row = DescribeBssidEntry(*entry);
    for (const CString& text : row.texts) sum += static_cast<unsigned>(text.GetLength());
  }
  g_sink = sum;  // kept, so the work above is done
  return 0;
}
