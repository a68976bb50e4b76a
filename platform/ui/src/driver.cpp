// The lock-step test driver.
#include "desk.h"

namespace zx::ui::detail {
void RecordEvent(const std::string&, const std::string&) {}
bool DriverActiveOnThisThread() { return false; }
bool DriverSendAcrossThreads(const std::function<bool()>&) { return false; }
}  // namespace zx::ui::detail
