// The engine's trace channel for registry and driver failures. This build prints nothing: the texts
// stay in the calls so that a debugging build can show them.
#pragma once

// printf-style with the class library's conversions (%hs); the arguments are not evaluated further.
void EngineTrace(const char* format, ...);
