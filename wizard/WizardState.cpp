#include "WizardState.h"

int ProfileWizardMode = 0;
int SurveyAddProfileMode = 0;
int SecurityAuthIndex = 0;
int WpaCipher = 0;
int EapType = 0;
