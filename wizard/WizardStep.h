// What every page of the profile wizard shares: a captionless child of the wizard host that covers it
// (396 x 272 pixels at its origin) on a white background, the skinned Cancel, Back and Next (or Finish)
// buttons at its foot, the error balloon of the pages that check what was typed, and the looping
// animations some pages play while they are shown.
#pragma once

#include "BalloonTip.h"
#include "MultiResCtrl.h"
#include "SkinButton.h"
#include "afxwin.h"

class CProfileWizardDlg;

#define WIZARD_STEP_WIDTH 396
#define WIZARD_STEP_HEIGHT 272
#define WIZARD_BALLOON_MS 5000

// One animation window of a page and the file it plays.
struct CStepAnimation {
  HWND m_hWnd = nullptr;
  char m_szPath[SKIN_PATH_SIZE] = {};
};

class CWizardStepDlg : public CDialog {
 public:
  CWizardStepDlg(UINT nIDTemplate, CProfileWizardDlg* pHost, BOOL bUsesBalloon);

  // The page's window, hidden, as a child of the host.
  BOOL CreateStep(CWnd* pParent);
  UINT GetTemplateId() const { return m_nIDTemplate; }
  CBalloonTip& Balloon() { return m_Balloon; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // Enter and Escape reach a dialog as its OK and Cancel commands, which would hide the page and leave
  // the wizard empty: a page is left through its own buttons only.
  void OnOK() override {}
  void OnCancel() override {}

  // The page at the host's origin with its full size, and the foot buttons with their skin faces;
  // the third button stands at x (Next, or Finish on the summary) and the row at y.
  void PlaceStep();
  void PlaceFootButtons(int nThirdX = 323, int nY = 236, int nThirdBitmap = SKIN_BTN_NEXT);
  void PlaceControl(UINT nID, int x, int y, int cx, int cy);
  void ShowControl(UINT nID, BOOL bShow);
  void EnableControl(UINT nID, BOOL bEnable);

  // The message in the balloon over the control's top-left corner for five seconds, the focus there.
  void ShowBalloon(UINT nID, LPCSTR lpszText);

  // "\AVI\<stem>.avi" of the skin in a child window at (25, 152); without the file a message box says
  // so and the page goes on without it.
  void CreateAnimation(CStepAnimation& anim, LPCSTR lpszStem, int cx, int cy, BOOL bVisible);
  static void PlayAnimation(CStepAnimation& anim, BOOL bShow);  // shown and playing, or stopped and hidden
  static void StopAnimation(CStepAnimation& anim);
  static void DestroyAnimation(CStepAnimation& anim);

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnStepCancel();
  DECLARE_MESSAGE_MAP()

  CProfileWizardDlg* m_pHost;
  CSkinButton m_btnCancel;
  CSkinButton m_btnBack;
  CSkinButton m_btnNext;  // Finish on the summary page
  UINT m_nThirdButtonId = 0;

 private:
  UINT m_nIDTemplate;
  BOOL m_bUsesBalloon;
  CBalloonTip m_Balloon;
};
