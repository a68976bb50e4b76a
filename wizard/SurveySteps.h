// The Security and credentials steps that the site survey shows by themselves, over the monitor window's
// frame area, to secure a protected network the user picked in the scan list. They fill the one wizard
// host's profile fields like the host's own steps.
#pragma once

#include "Step3Dlg.h"
#include "Step4Dlg.h"
#include "SurveyStepsOwner.h"

#define SURVEY_STEP_X 172
#define SURVEY_STEP_Y 82
#define SURVEY_STEP_WIDTH 401
#define SURVEY_STEP_HEIGHT 272

extern CStep3Dlg GlobalSurveySecurityStep;
extern CStep4Dlg GlobalSurveyCredentialsStep;
