// What the tabbed window reads besides the about frames' texts (AdapterInfoText.h, shared with the
// monitor window): a file's copyright line, and the link-quality scale with its moving average, which
// the link information windows use as well.
#pragma once

#include "afxwin.h"

// The English copyright line of the version block; empty when there is none.
CString FileCopyrightText(LPCSTR path);

// The driver's raw link quality as a percentage: raw x 1.2 + 10, truncated, at most 100 (a raw value
// far off the scale gives 100).
int ScaleLinkQuality(ULONG raw);
// The moving average of a level: the new value alone while previous is 0 (no average taken yet), else
// the rounded mean of both.
int AverageLevel(int previous, int current);
