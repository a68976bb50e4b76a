#include "MaskEdit.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "BuddySlider.h"

BEGIN_MESSAGE_MAP(CMaskEdit, CEdit)
  ON_WM_CHAR()
  // The parent sees the notification as well.
  ON_CONTROL_REFLECT_EX(EN_KILLFOCUS, OnKillFocusReflect)
END_MESSAGE_MAP()

namespace {

constexpr UINT kBackspace = 8;
constexpr int kReadLimit = 512;

// Bytes a UTF-8 sequence takes, from its lead byte (1 for ASCII and stray bytes).
int SequenceLength(UINT lead) {
  if (lead >= 0xC0 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  return 1;
}
bool IsTrailByte(UINT ch) { return ch >= 0x80 && ch <= 0xBF; }

void SetNumberText(CWnd* pWnd, int nValue) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", nValue);
  pWnd->SetWindowText(text);
}

}  // namespace

WORD MaskCharClass(UINT nChar) {
  if (nChar < 0x20) return MASK_ALL;
  if (nChar > 0xFF) return MASK_LETTER;
  CHAR ch = static_cast<CHAR>(nChar);
  BOOL alpha = ::IsCharAlphaA(ch);
  if (::IsCharAlphaNumericA(ch) && !alpha) return MASK_DIGIT | MASK_REAL | MASK_SIGNED | MASK_HEX;
  if (alpha) {
    int upper = std::toupper(static_cast<unsigned char>(ch));
    if (upper == 'E') return MASK_LETTER | MASK_REAL | MASK_HEX;
    if (upper == 'X' || (upper >= 'A' && upper <= 'F')) return MASK_LETTER | MASK_HEX;
    return MASK_LETTER;
  }
  switch (ch) {
    case '-': return MASK_REAL | MASK_SIGNED;
    case '.': return MASK_REAL;
    case '_': return MASK_OTHER | MASK_UNDERSCORE;
    default: return MASK_OTHER;
  }
}

CMaskEdit::CMaskEdit()
    : m_wMask(MASK_ALL), m_pSlider(nullptr), m_nMaxLen(13), m_nMin(0), m_nMax(0),
      m_nShown(static_cast<int>(MASK_NO_NUMBER)), m_nTrailBytes(0), m_bTrailAccepted(FALSE) {}

void CMaskEdit::SetMaxLen(int nMaxLen) {
  m_nMaxLen = nMaxLen;
  if (!m_hWnd) return;
  CString text;
  GetWindowText(text);
  if (text.GetLength() <= nMaxLen) return;
  // Never cut a character in two.
  int cut = nMaxLen < 0 ? 0 : nMaxLen;
  while (cut > 0 && IsTrailByte(static_cast<unsigned char>(text[cut]))) --cut;
  SetWindowText(text.Left(cut));
}

BOOL CMaskEdit::SubclassEdit(UINT nID, CWnd* pParent, WORD wMask) {
  m_wMask = wMask;
  return SubclassDlgItem(nID, pParent);
}

void CMaskEdit::AttachSlider(CWnd* pParent, UINT nSliderID) {
  m_pSlider = nullptr;
  if (!pParent) return;
  CWnd* pItem = pParent->GetDlgItem(static_cast<int>(nSliderID));
  if (!pItem) return;
  m_pSlider = dynamic_cast<CBuddySlider*>(CWnd::FromHandlePermanent(pItem->m_hWnd));
  if (m_pSlider) m_pSlider->AttachBuddy(this);
}

BOOL CMaskEdit::SetRange(int nMin, int nMax, int nLineSize, int nPageSize) {
  m_nMin = nMin;
  m_nMax = nMax;
  if (m_pSlider) {
    m_pSlider->AttachBuddy(this);
    m_pSlider->SetRange(nMin, nMax);
    m_pSlider->SetLineSize(nLineSize);
    m_pSlider->SetPageSize(nPageSize);
  }
  m_wMask = nMin < 0 ? (MASK_DIGIT | MASK_SIGNED) : MASK_DIGIT;
  return TRUE;
}

BOOL CMaskEdit::SetNumber(int nValue) {
  if (nValue < m_nMin || nValue > m_nMax) return FALSE;
  SetNumberText(this, nValue);
  return TRUE;
}

BOOL CMaskEdit::ShowNumber(int nValue) {
  if (nValue == m_nShown) return FALSE;
  m_nShown = nValue;
  SetNumberText(this, nValue);
  return TRUE;
}

void CMaskEdit::OnBadChar() { ::MessageBeep(0xFFFFFFFF); }

void CMaskEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (m_nTrailBytes > 0 && IsTrailByte(nChar)) {
    --m_nTrailBytes;
    if (m_bTrailAccepted) CEdit::OnChar(nChar, nRepCnt, nFlags);
    return;
  }
  m_nTrailBytes = 0;
  const int need = SequenceLength(nChar);
  bool accepted = false;
  if (GetWindowTextLength() + need <= m_nMaxLen || nChar == kBackspace) {
    if (MaskCharClass(nChar) & m_wMask) {
      accepted = true;
      CEdit::OnChar(nChar, nRepCnt, nFlags);
    } else {
      OnBadChar();
    }
  }
  // A full edit drops the character without a sound.
  if (need > 1) {
    m_nTrailBytes = need - 1;
    m_bTrailAccepted = accepted ? TRUE : FALSE;
  }
}

BOOL CMaskEdit::OnKillFocusReflect() {
  CommitToSlider();
  return FALSE;
}

void CMaskEdit::CommitToSlider() {
  if (!m_pSlider) return;
  char text[kReadLimit + 1] = "";
  GetWindowText(text, sizeof text);
  // As atoi reads it, but a number beyond int's range counts as that end of the range.
  errno = 0;
  long parsed = std::strtol(text, nullptr, 10);
  if (parsed > INT_MAX) parsed = INT_MAX;
  if (parsed < INT_MIN) parsed = INT_MIN;
  int value = static_cast<int>(parsed);
  bool clamped = false;
  if (value < m_nMin) {
    value = m_nMin;
    clamped = true;
    OnBadChar();
  } else if (value > m_nMax) {
    value = m_nMax;
    clamped = true;
    OnBadChar();
  }
  m_pSlider->SetPos(value);
  if (clamped) {
    m_nShown = static_cast<int>(MASK_NO_NUMBER);
    ShowNumber(value);
  }
}
