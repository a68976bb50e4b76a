// Brings a file's appended data to the disk a little later, on a thread of its own, so that a burst of
// writes costs one sync and a single write is on the disk within seconds.
#pragma once

#include <string>

namespace zx::registry::detail {

inline constexpr int kLazySyncDelayMs = 2000;

// The file is synced kLazySyncDelayMs after the first call since its last sync (or at exit).
void SyncLater(const std::string& path);
// Syncs now what SyncLater promised, if anything.
void SyncPendingNow();

}  // namespace zx::registry::detail
