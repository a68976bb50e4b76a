// Resource ids of TAVELIX's skinned monitor window and its dialogs (res/monitor.rc).
#pragma once
