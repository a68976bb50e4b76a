#include "SurveyHolds.h"

#include <cstring>

#include "AdapterDiscovery.h"
#include "DriverKeyValues.h"
#include "MainFrame.h"
#include "SkinSiteSurveyDlg.h"

void ReleaseSurveyHolds() {
  GlobalSiteSurveyDlg.m_Watch.StopKeeping();
  if (MainFrame != nullptr && MainFrame->m_pPropSheet != nullptr) MainFrame->m_pPropSheet->m_SiteSurvPage.ClearHolds();
}

void KeepDriverKeySsid(CConnectionWatch& watch) {
  HKEY driverKey = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, DriverKeyPath.c_str(), 0, KEY_READ, &driverKey) != ERROR_SUCCESS) return;
  DriverKeyText ssid;
  if (ReadDriverKeyText(driverKey, "SSID", &ssid)) watch.KeepSsid(ssid.Text, std::strlen(ssid.Text));
  RegCloseKey(driverKey);
}
