// A station profile loaded from whatever texts its key holds: every field lands in the range the editors
// and the driver accept (the edit sheet's hex keys aside), and a profile saved from a load loads back the
// same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "StationProfile.h"
#include "fuzz_folder.h"
#include "station_profile_fields.h"
#include "win32/machine.h"
#include "win32/registry.h"

namespace {

const char kLoaded[] = "SOFTWARE\\FuzzProfile\\loaded";
const char kSaved[] = "SOFTWARE\\FuzzProfile\\saved";

void Check(bool holds) {
  if (!holds) std::abort();
}

const std::string kFullLoaded = std::string("HKEY_LOCAL_MACHINE\\") + kLoaded;

HKEY Open(const char* path) {
  HKEY key = nullptr;
  Check(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) == ERROR_SUCCESS);
  return key;
}

HKEY FreshKey(const char* path) {
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, path);
  return Open(path);
}

// One "name=data" line as a value: a text of the data's bytes as they stand; a name starting with '#' is a
// REG_DWORD of the data's first four bytes, one starting with '!' a REG_BINARY of them.
void Store(zx::registry::Batch& batch, std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return;
  std::string name(line.substr(0, equals));
  std::string data(line.substr(equals + 1));
  DWORD type = REG_SZ;
  if (!name.empty() && name[0] == '#') {
    type = REG_DWORD;
    data.resize(4, '\0');
  } else if (!name.empty() && name[0] == '!') {
    type = REG_BINARY;
  }
  if (type != REG_SZ) name.erase(0, 1);
  batch.SetValue(kFullLoaded, name, type, std::vector<BYTE>(data.begin(), data.end()));
}

// The input's values in the loaded key, written at once.
HKEY StoreAll(std::string_view input) {
  zx::registry::Batch batch;
  batch.DeleteKey(kFullLoaded).CreateKey(kFullLoaded);
  while (!input.empty()) {
    const std::size_t end = input.find('\n');
    Store(batch, input.substr(0, end));
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  }
  try {
    batch.Commit();
  } catch (const zx::registry::Error&) {
    return nullptr;  // a name the registry takes for no value name
  }
  return Open(kLoaded);
}

// The fields out of their domain; the edit sheet shows a hex key's stored text as it is, for its OK to judge.
std::vector<std::string> OutOfDomain(const StationProfile& profile, StationProfileValues which) {
  std::vector<std::string> bad = profile_testing::OutOfDomain(profile);
  if (which == StationProfileValues::EditSheet) std::erase(bad, "HexKey");
  return bad;
}

StationProfile Load(HKEY key, StationProfileValues which) {
  StationProfile profile = DefaultStationProfile();
  ReadStationProfile(key, profile, which);
  return profile;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static zx::fuzz::Folder machine("station_profile", zx::fuzz::MemoryFolder());
  static const bool ready = (zx::machine::UseRoot(machine.path()), true);
  (void)ready;

  HKEY loaded = StoreAll(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!loaded) return 0;
  for (StationProfileValues which : {StationProfileValues::All, StationProfileValues::EditSheet}) {
    StationProfile profile = Load(loaded, which);
    Check(OutOfDomain(profile, which).empty());
    HKEY saved = FreshKey(kSaved);
    WriteStationProfile(saved, profile, which);
    StationProfile once = Load(saved, which);
    const profile_testing::FieldMap loadedOnce = profile_testing::Fields(once);
    WriteStationProfile(saved, once, which);  // the save adjusts the fields it writes
    Check(profile_testing::Fields(Load(saved, which)) == loadedOnce);
    RegCloseKey(saved);
  }
  RegCloseKey(loaded);
  return 0;
}
