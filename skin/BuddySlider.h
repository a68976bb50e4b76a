// A slider that shows its position in a paired CMaskEdit (and takes the edit's number from it).
#pragma once

#include "afxcmn.h"

class CMaskEdit;

class CBuddySlider : public CSliderCtrl {
 public:
  CBuddySlider();

  // Remembers the edit; a TBS_VERT slider counts from the bottom.
  void AttachBuddy(CMaskEdit* pEdit);
  CMaskEdit* GetBuddy() const { return m_pBuddy; }
  void SetRange(int nMin, int nMax);
  // A vertical slider shows maximum + minimum - value.
  void SetPos(int nValue);
  int GetLastPos() const { return m_nPos; }
  BOOL IsVertical() const { return m_bVertical; }

 protected:
  afx_msg void HScroll(UINT nSBCode, UINT nPos);
  DECLARE_MESSAGE_MAP()

 private:
  CMaskEdit* m_pBuddy;
  int m_nMin;
  int m_nMax;
  int m_nPos;
  BOOL m_bVertical;
};
