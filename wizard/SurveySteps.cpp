#include "SurveySteps.h"

#include "ProfileWizardDlg.h"

CStep3Dlg GlobalSurveySecurityStep(&GlobalProfileWizardDlg);
CStep4Dlg GlobalSurveyCredentialsStep(&GlobalProfileWizardDlg);
CSurveyStepsOwner* SurveyStepsOwner = nullptr;
