#include "WepKeyRows.h"

#include "KeyDerivation.h"
#include "WizardLists.h"
#include "resource.h"

namespace {

const UINT kLabelIds[WEP_ROWS_LABELS] = {IDC_STEP_LABEL1, IDC_STEP_LABEL2, IDC_STEP_LABEL4, IDC_STEP_LABEL3,
                                         IDC_STEP_LABEL5};
// Everything below the encryption list: labels and controls.
const UINT kKeyRows[] = {IDC_STEP_LABEL2, IDC_STEP_LABEL4, IDC_STEP_LABEL3, IDC_STEP_LABEL5,
                         IDC_AUTH_MODE,   IDC_KEY_INPUT_METHOD, IDC_KEY_TEXT, IDC_KEY_INDEX_LIST};

}  // namespace

void CWepKeyRows::Exchange(CDataExchange* pDX) {
  for (int i = 0; i < WEP_ROWS_LABELS; ++i) DDX_Control(pDX, static_cast<int>(kLabelIds[i]), m_Labels[i]);
  DDX_Control(pDX, IDC_KEY_ENCRYPTION, m_Encryption);
  DDX_Control(pDX, IDC_AUTH_MODE, m_Authentication);
  DDX_Control(pDX, IDC_KEY_INPUT_METHOD, m_InputMethod);
  DDX_Control(pDX, IDC_KEY_INDEX_LIST, m_KeyIndex);
  DDX_Control(pDX, IDC_KEY_TEXT, m_Key);
}

void CWepKeyRows::Fill() {
  MakeIconList(m_EncryptionImages, {IDI_ENCRYPTION_OFF, IDI_ENCRYPTION_64, IDI_ENCRYPTION_128});
  m_Encryption.SetImageList(&m_EncryptionImages);
  const UINT kEncryptions[] = {IDS_DISABLE, IDS_WEP_64, IDS_WEP_128};
  for (int i = 0; i < 3; ++i) AddComboItem(m_Encryption, kEncryptions[i], i);

  AddComboItem(m_Authentication, IDS_AUTH_OPEN, -1);
  AddComboItem(m_Authentication, IDS_AUTH_SHARED, -1);

  MakeIconList(m_InputImages, {IDI_INPUT_HEXNUMERIC, IDI_INPUT_ALPHANUMERIC, IDI_INPUT_PASSPHRASE});
  m_InputMethod.SetImageList(&m_InputImages);
  const UINT kMethods[] = {IDS_INPUT_HEXNUMERIC, IDS_INPUT_ALPHANUMERIC, IDS_INPUT_PASSPHRASE};
  for (int i = 0; i < 3; ++i) AddComboItem(m_InputMethod, kMethods[i], i);

  MakeIconList(m_IndexImages, {IDI_LIST_BULLET});
  m_KeyIndex.SetImageList(&m_IndexImages);
  for (int n = 1; n <= 4; ++n) {
    CString text;
    text.Format("( %d )", n);
    AddComboItem(m_KeyIndex, text, 0);
  }
  for (CComboBoxEx* list : {&m_Encryption, &m_Authentication, &m_InputMethod, &m_KeyIndex}) list->SetCurSel(0);
}

void ApplyWepKeyRules(CMaskEdit& edit, int format, BOOL b64Bits) {
  switch (format) {
    case WEP_ROWS_HEX:
      edit.SetCharMask(MASK_HEX);
      edit.SetMaxLen(b64Bits ? 2 * WEP_KEY_40_LENGTH : 2 * WEP_KEY_104_LENGTH);
      break;
    case WEP_ROWS_ASCII:
      edit.SetCharMask(MASK_ALL);
      edit.SetMaxLen(b64Bits ? WEP_KEY_40_LENGTH : WEP_KEY_104_LENGTH);
      break;
    case WEP_ROWS_PASS_PHRASE:
      edit.SetCharMask(MASK_ALL);
      edit.SetMaxLen(WEP_PASS_PHRASE_MAX);
      break;
    default: break;
  }
}

void CWepKeyRows::ApplyInputRules() {
  ApplyWepKeyRules(m_Key, m_InputMethod.GetCurSel(), Is64Bits());
  m_Key.SetWindowText("");
}

void CWepKeyRows::ApplyEncryptionChoice(CWnd* pForm) {
  const BOOL on = m_Encryption.GetCurSel() != WEP_ROWS_DISABLE;
  for (UINT id : kKeyRows)
    if (CWnd* pRow = pForm->GetDlgItem(static_cast<int>(id))) pRow->ShowWindow(on ? SW_SHOW : SW_HIDE);
  if (on) ApplyInputRules();
}

BOOL CWepKeyRows::KeyLongEnough() const {
  if (m_Encryption.GetCurSel() == WEP_ROWS_DISABLE) return TRUE;
  const int length = KeyText().GetLength();
  const BOOL len64 = Is64Bits();
  switch (m_InputMethod.GetCurSel()) {
    case WEP_ROWS_HEX: return length >= (len64 ? 2 * WEP_KEY_40_LENGTH : 2 * WEP_KEY_104_LENGTH);
    case WEP_ROWS_ASCII: return length >= (len64 ? WEP_KEY_40_LENGTH : WEP_KEY_104_LENGTH);
    default: return length >= 1;
  }
}

CString CWepKeyRows::KeyText() const {
  CString text;
  m_Key.GetWindowText(text);
  return text;
}
