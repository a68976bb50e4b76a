// The one application object of TAVELIX.exe.
#include "ConfigApp.h"

CConfigApp theApp;
