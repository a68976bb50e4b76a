// What the security steps that the site survey shows by themselves hand control back to: the survey
// frame that started them, for the network being connected.
#pragma once

class CSurveyStepsOwner {
 public:
  virtual ~CSurveyStepsOwner() = default;
  // Joins the network being connected with the keys the user entered.
  virtual void Connect() = 0;
  // The monitor window's tabs enabled again and the survey frame shown.
  virtual void RestoreFrame() = 0;
  // A step ended with Finish: the frame back, the network saved as a profile after the user agreed.
  virtual void FinishSecuritySteps() = 0;
  // A step was left without saving: the frame back, nothing written.
  virtual void EndSecuritySteps() = 0;
};

// The survey frame whose steps are up; the frame sets it before it shows them.
extern CSurveyStepsOwner* SurveyStepsOwner;
