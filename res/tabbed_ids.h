// Resource ids of TAVELIX's tabbed configuration window and its pages (res/tabbed.rc).
#pragma once
