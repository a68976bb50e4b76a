// What a test on a private X server waits for before it clicks a window the program has just shown.
#pragma once

#include <string>

#include "real_process.h"
#include "zx/present/xvfb.h"

namespace process_testing {

// Whether the server shows its top-level window named `name` with its top-left corner at `place` within
// `seconds`. A window the program lists as shown may be mapped later, and a click before that goes to
// whatever lies beneath.
inline bool MappedAt(zx::present::testing::XInspector& server, const std::string& name, const RECT& place,
                     double seconds) {
  return Within(seconds, [&] {
    const unsigned long window = server.FindByName(name);
    const RECT at = server.Geometry(window);
    return window != 0 && at.left == place.left && at.top == place.top;
  });
}

}  // namespace process_testing
