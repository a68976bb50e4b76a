// Resource ids of TAVELIX's skinned monitor window and its dialogs (res/monitor.rc).
#pragma once

// The balloon tip's information sign (skin/BalloonTip.h loads it by this number).
#define IDI_BALLOON_INFO 303
