// ApConfig3100.exe: the access-point configuration utility. Its presence beside the programs is what
// matters; started, it only records its run.
#include "sim/programs.h"

int main() {
  zx::sim::programs::RecordStart();
  zx::sim::programs::RecordEnd(0, "started");
  return 0;
}
