// Integer helpers of the kernel.
#pragma once

#include "win32/types.h"

// a * b / c computed in 64 bits and rounded half away from zero; -1 when c is 0 or the result does not
// fit an int.
int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator);
