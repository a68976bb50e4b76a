#include "BuddySlider.h"

#include "MaskEdit.h"

BEGIN_MESSAGE_MAP(CBuddySlider, CSliderCtrl)
  ON_WM_HSCROLL_REFLECT()
END_MESSAGE_MAP()

CBuddySlider::CBuddySlider() : m_pBuddy(nullptr), m_nMin(0), m_nMax(0), m_nPos(0x7FFFFFFF), m_bVertical(FALSE) {}

void CBuddySlider::AttachBuddy(CMaskEdit* pEdit) {
  m_pBuddy = pEdit;
  m_bVertical = (m_hWnd && (GetStyle() & TBS_VERT)) ? TRUE : FALSE;
}

void CBuddySlider::SetRange(int nMin, int nMax) {
  m_nMin = nMin;
  m_nMax = nMax;
  SendMessage(TBM_SETRANGEMIN, TRUE, nMin);
  SendMessage(TBM_SETRANGEMAX, TRUE, nMax);
}

void CBuddySlider::SetPos(int nValue) {
  int pos = m_bVertical ? m_nMax + m_nMin - nValue : nValue;
  m_nPos = pos;
  SendMessage(TBM_SETPOS, TRUE, pos);
}

void CBuddySlider::HScroll(UINT nSBCode, UINT nPos) {
  if (!m_pBuddy) return;
  int pos = 0;
  switch (nSBCode) {
    case SB_LINEUP:
    case SB_LINEDOWN:
    case SB_PAGEUP:
    case SB_PAGEDOWN: pos = static_cast<int>(SendMessage(TBM_GETPOS)); break;
    case SB_THUMBTRACK: pos = static_cast<int>(static_cast<short>(nPos)); break;
    default: return;
  }
  m_nPos = pos;
  m_pBuddy->ShowNumber(pos);
}
