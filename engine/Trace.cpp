#include "Trace.h"

void EngineTrace(const char* /*format*/, ...) {}
