// The skinned monitor window: a borderless window of 612 x 384 pixels in the shape of its skin
// bitmap, dragged by its body, with Leave, Min and four frame tabs drawn as pictures. It hosts the
// frames (profile, site survey, Link Info, about) as child dialogs and shows one at a time.
#pragma once

#include "SkinBackground.h"
#include "afxwin.h"

// The frame ids of CMonitorDlg::SwitchFrame.
#define MONITOR_FRAME_PROFILE 1000
#define MONITOR_FRAME_SITE_SURVEY 1001
#define MONITOR_FRAME_LINK_INFO 1002
#define MONITOR_FRAME_ABOUT 1003

// The six buttons, in the order they are hit-tested.
enum MonitorButton {
  MONITOR_BUTTON_LEAVE,
  MONITOR_BUTTON_MIN,
  MONITOR_BUTTON_PROFILE,
  MONITOR_BUTTON_SITE_SURVEY,
  MONITOR_BUTTON_LINK_INFO,
  MONITOR_BUTTON_ABOUT,
  MONITOR_BUTTON_COUNT
};

// One button's rectangle in client coordinates and its flags.
struct MonitorButtonState {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  BYTE hover = 0;
  BYTE pressed = 0;
  BYTE disabled = 0;
  BYTE selected = 0;
};

class CMonitorDlg : public CDialog {
 public:
  explicit CMonitorDlg(CWnd* pParent = nullptr);
  ~CMonitorDlg() override;

  // Shows the frame of that id and makes it the current one, then hides the previous current frame
  // when that is another window. An id without a frame (outside 1000-1003, or a frame not built)
  // changes nothing.
  void SwitchFrame(int frameId);
  // The four tabs' disabled flags become the opposite of the argument's low byte.
  void EnableFrameButtons(BOOL enable);
  // Clears the site survey's keep-BSSID flag for a non-administrator while Zero Configuration does not
  // manage the adapter.
  void ResetStatusFlag();
  // Reloads the profile frame's list when that frame's window exists.
  void RefreshProfileFrame();
  // Sets each picture to the image its flags give.
  void UpdateImages();

  // The frame that SwitchFrame shows for an id, NULL for none.
  static CDialog* FrameForId(int frameId);
  // The skin image of a button for its flags (NULL when the skin lacks it).
  static HBITMAP SkinImage(int button, const MonitorButtonState& state);

  MonitorButtonState m_Buttons[MONITOR_BUTTON_COUNT];
  CStatic m_Pictures[MONITOR_BUTTON_COUNT];
  CDialog* m_pCurrentFrame;
  BOOL m_bHoverSeen;  // the last hit test found a button

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  DECLARE_MESSAGE_MAP()

 private:
  void CreateFrames();
  void LayOutPictures();
  // The first button (in hit-test order) whose rectangle holds the client point, -1 for none.
  int HitButton(CPoint point) const;
  BOOL IsInside(int button, CPoint point) const;
  // The picture's image: the skin's, or a labelled box drawn for it when the skin lacks it.
  HBITMAP ImageFor(int button);
  void FreePlainImages();

  CSkinBackground m_Background;
  // Labelled boxes for buttons the skin has no image for, by button and face (normal, hover,
  // selected, disabled); drawn when first needed, deleted with the window.
  HBITMAP m_hPlainImages[MONITOR_BUTTON_COUNT][4];
};

// The one monitor window of the whole run.
extern CMonitorDlg GlobalMonitorDlg;
