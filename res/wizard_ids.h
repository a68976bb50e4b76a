// Resource ids of TAVELIX's profile wizard (res/wizard.rc).
#pragma once
