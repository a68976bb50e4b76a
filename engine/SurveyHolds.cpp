#include "SurveyHolds.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "AdapterDiscovery.h"
#include "DriverKeyValues.h"

namespace {

// Built on first use: the skinned frame is a global object and registers while globals are made.
std::vector<CConnectionWatch*>& SurveyWatches() {
  static std::vector<CConnectionWatch*> watches;
  return watches;
}

}  // namespace

void RegisterSurveyWatch(CConnectionWatch* watch) { SurveyWatches().push_back(watch); }

void UnregisterSurveyWatch(CConnectionWatch* watch) {
  auto& watches = SurveyWatches();
  watches.erase(std::remove(watches.begin(), watches.end(), watch), watches.end());
}

void ReleaseSurveyHolds() {
  for (CConnectionWatch* watch : SurveyWatches()) watch->StopKeeping();
}

void KeepDriverKeySsid(CConnectionWatch& watch) {
  HKEY driverKey = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, DriverKeyPath.c_str(), 0, KEY_READ, &driverKey) != ERROR_SUCCESS) return;
  DriverKeyText ssid;
  if (ReadDriverKeyText(driverKey, "SSID", &ssid)) watch.KeepSsid(ssid.Text, std::strlen(ssid.Text));
  RegCloseKey(driverKey);
}
