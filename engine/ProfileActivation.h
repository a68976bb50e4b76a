// Making a station profile the adapter's configuration, and going back to the driver key's defaults:
// the registry half that the profile views share (the skinned profile frame, the tabbed window's
// profile page); each view adds its own watch and the way it hands the settings to the engine.
#pragma once

#include <windows.h>

#include <functional>

// Copies every value of the source key into the target under the same name, type and data, however
// long the name or the data. Values the source lacks stay in the target. FALSE at the first value that
// cannot be read or written (the values before it are copied).
BOOL CopyRegistryValues(HKEY source, HKEY target);

// 1 while an activation also applies the profile's IP settings; 0 from an adapter restart for them
// until the activation that follows it.
extern int ApplyIpOnActivate;

// Activation: "CurProfile" in the driver key becomes the name, then, once the profile key is open,
// `opened` runs, every value of the profile is copied into the driver key and `apply` hands the driver
// key's settings to the engine. FALSE, with neither call made, when the driver key or the profile key
// cannot be opened ("CurProfile" is written all the same once the driver key is open).
BOOL ActivateStationProfile(const char* name, const std::function<void()>& opened,
                            const std::function<void()>& apply);

// After the active profile was deleted: "CurProfile" no longer names it, and the values of the driver
// key's "Default" subkey are copied into the driver key (a "CurProfile" of its own included; values it
// lacks stay). Nothing is sent to the adapter. FALSE when the driver key or "Default" cannot be opened.
BOOL RestoreDriverKeyDefaults();

// Whether the adapter is connected to the profile's network: connected, and the SSID empty or equal to
// the adapter's current SSID. A media state that cannot be read counts as not connected.
BOOL IsConnectedToProfile(const char* ssid);
