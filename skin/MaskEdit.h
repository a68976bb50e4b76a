// An edit that accepts typed characters by class (the mask), up to a maximum length, and can be paired
// with a CBuddySlider that shows and takes its number.
#pragma once

#include "afxwin.h"

class CBuddySlider;

// Character classes: a character belongs to every class whose bit is set in its class word, and is
// accepted when its class word and the mask share a bit.
#define MASK_DIGIT 0x0001u      // decimal digits
#define MASK_LETTER 0x0002u     // letters (those of the code page too)
#define MASK_REAL 0x0004u       // digits . - E e
#define MASK_OTHER 0x0008u      // every other printable character, _ included
#define MASK_SIGNED 0x0010u     // digits -
#define MASK_UNDERSCORE 0x0020u // _
#define MASK_HEX 0x0040u        // digits A-F a-f X x
#define MASK_ALL 0xFFFFu
#define MASK_NO_NUMBER 0x80000000u  // the shown value when none is shown

// The class word of a typed character (control characters: every class).
WORD MaskCharClass(UINT nChar);

class CMaskEdit : public CEdit {
 public:
  CMaskEdit();

  void SetCharMask(WORD wMask) { m_wMask = wMask; }
  WORD GetCharMask() const { return m_wMask; }
  // Cuts a longer text to the new length and writes it back.
  void SetMaxLen(int nMaxLen);
  int GetMaxLen() const { return m_nMaxLen; }
  // Sets the mask and subclasses the dialog item in one call.
  BOOL SubclassEdit(UINT nID, CWnd* pParent, WORD wMask);

  // Pairs the edit with the parent's CBuddySlider of that id (a control of another class is not paired).
  void AttachSlider(CWnd* pParent, UINT nSliderID);
  CBuddySlider* GetSlider() const { return m_pSlider; }
  // Stores the range, hands it with the line and page sizes to a paired slider, and sets the mask to
  // digits and minus for a negative minimum, else to digits.
  BOOL SetRange(int nMin, int nMax, int nLineSize, int nPageSize);
  int GetMin() const { return m_nMin; }
  int GetMax() const { return m_nMax; }
  // Writes an in-range value as its text; FALSE (and nothing changed) outside the range.
  BOOL SetNumber(int nValue);
  // Writes the value unless it is the one shown already (FALSE then).
  BOOL ShowNumber(int nValue);
  int GetShownNumber() const { return m_nShown; }

  // Hands the typed number to the paired slider as leaving the edit does (clamped to the range, with a
  // beep): a dialog closed by Enter never takes the focus from the edit.
  void CommitToSlider();

  // A rejected character: the standard beep.
  virtual void OnBadChar();

 protected:
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg BOOL OnKillFocusReflect();
  DECLARE_MESSAGE_MAP()

 private:
  WORD m_wMask;
  CBuddySlider* m_pSlider;
  int m_nMaxLen;
  int m_nMin;
  int m_nMax;
  int m_nShown;
  // The code page is UTF-8 and WM_CHAR comes a byte at a time: the bytes that follow a lead byte
  // share its fate, so a character is taken or dropped whole.
  int m_nTrailBytes;
  BOOL m_bTrailAccepted;
};
