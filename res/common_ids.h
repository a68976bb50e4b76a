// Resource ids of the strings several of TAVELIX's windows share (res/common.rc).
#pragma once
