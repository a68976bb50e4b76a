// The collection templates (CArray lives with the other collections).
#pragma once

#include "afxcoll.h"
