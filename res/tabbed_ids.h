// Resource ids of TAVELIX's tabbed configuration window and its pages (res/tabbed.rc).
#pragma once

// Bitmaps: the Advance page's radio state picture (radio on, radio off).
#define IDB_RADIO_ON 188
#define IDB_RADIO_OFF 189
