// A second process on the test's machine (ZX_MACHINE is inherited), driven by its command line:
//   core_helper clock            prints "<virtual|real> <GetTickCount>"
//   core_helper advance MS       advances the machine's virtual clock, prints the new count
//   core_helper mutex NAME       CreateMutexA(NULL, FALSE, NAME); prints "exists" or "new", exits
//   core_helper hold NAME        as mutex, then keeps the handle until its stdin closes
//   core_helper own NAME         CreateMutexA(NULL, TRUE, NAME); prints "owner" or "exists", holds as above
// Holders end without closing their handles: the machine must notice the death by itself.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "win32/kernel.h"

namespace {

int Mutex(const char* name, BOOL owner, bool hold) {
  HANDLE h = CreateMutexA(nullptr, owner, name);
  if (!h) {
    std::printf("failed %u\n", static_cast<unsigned>(GetLastError()));
    return 1;
  }
  bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  std::printf("%s\n", existed ? "exists" : (owner ? "owner" : "new"));
  std::fflush(stdout);
  if (hold) {
    char buf[64];
    while (::read(0, buf, sizeof buf) > 0) {
    }
  }
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string cmd = argv[1];
  if (cmd == "clock") {
    std::printf("%s %u\n", zx::clock::IsVirtual() ? "virtual" : "real", static_cast<unsigned>(GetTickCount()));
    return 0;
  }
  if (argc < 3) return 2;
  if (cmd == "advance") {
    zx::clock::Advance(std::strtoull(argv[2], nullptr, 10));
    std::printf("%u\n", static_cast<unsigned>(GetTickCount()));
    return 0;
  }
  if (cmd == "mutex") return Mutex(argv[2], FALSE, false);
  if (cmd == "hold") return Mutex(argv[2], FALSE, true);
  if (cmd == "own") return Mutex(argv[2], TRUE, true);
  return 2;
}
