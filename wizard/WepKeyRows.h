// The rows of the two older WEP key forms (the site survey's key-entry dialog and the wizard's hidden
// encryption step): the encryption list, the authentication list, the input method, the key and its index,
// with the rules they share. The form owns the rows and exchanges them with its template.
#pragma once

#include "ColorStatic.h"
#include "MaskEdit.h"
#include "afxcmn.h"

// The encryption list's entries.
#define WEP_ROWS_DISABLE 0
#define WEP_ROWS_64 1
#define WEP_ROWS_128 2

// The input method list's entries (the first two are the key types stored: 0 hex, 1 ASCII).
#define WEP_ROWS_HEX 0
#define WEP_ROWS_ASCII 1
#define WEP_ROWS_PASS_PHRASE 2
#define WEP_PASS_PHRASE_MAX 30

#define WEP_ROWS_LABELS 5

// What a WEP key edit takes for the format (WEP_ROWS_HEX, WEP_ROWS_ASCII, WEP_ROWS_PASS_PHRASE; any other
// value changes nothing): hex digits only, 10 or 26 of them; any 5 or 13 characters; a pass phrase of at
// most 30.
void ApplyWepKeyRules(CMaskEdit& edit, int format, BOOL b64Bits);

class CWepKeyRows {
 public:
  void Exchange(CDataExchange* pDX);
  // The lists' items with their pictures, each list on its first entry.
  void Fill();
  // What the key edit takes by the input method and the key length; the edit is emptied.
  void ApplyInputRules();
  // "Disable" hides the rows below the encryption list; a WEP choice shows them with the input rules.
  void ApplyEncryptionChoice(CWnd* pForm);
  // TRUE when encryption is off or the key is long enough for its method and length.
  BOOL KeyLongEnough() const;
  BOOL Is64Bits() const { return m_Encryption.GetCurSel() == WEP_ROWS_64; }
  CString KeyText() const;

  CComboBoxEx m_Encryption;
  CComboBoxEx m_Authentication;
  CComboBoxEx m_InputMethod;
  CComboBoxEx m_KeyIndex;
  CMaskEdit m_Key;
  CColorStatic m_Labels[WEP_ROWS_LABELS];

 private:
  CImageList m_EncryptionImages;
  CImageList m_InputImages;
  CImageList m_IndexImages;
};
