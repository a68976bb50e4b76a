// What the profile wizard hands control back to when a run ends: the window that started the run and
// shows the profiles.
#pragma once

#include <windows.h>

class CProfileWizardOwner {
 public:
  virtual ~CProfileWizardOwner() = default;
  // The monitor window's frame tabs usable again.
  virtual void EnableFrameTabs() = 0;
  // The tabs usable again and the profile list read anew.
  virtual void OnSettingsClosed() = 0;
  virtual void ShowFrame(BOOL bShow) = 0;
};
