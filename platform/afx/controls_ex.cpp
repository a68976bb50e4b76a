// CComboBoxEx, CIPAddressCtrl, CProgressCtrl and CTabCtrl: each call is one message to the control.
#include "afxcommon.h"
#include "state.h"

namespace {

// Runs once while this file's statics are initialized. Each call hands RegisterWrapperClass a
// window class name and a factory that returns a new, default-constructed wrapper of the matching
// C++ type. The bool exists only so the lambda can run as an initializer.
const bool g_registered = [] {
  zx::afx::RegisterWrapperClass(WC_COMBOBOXEXA, []() -> CWnd* { return new CComboBoxEx; });
  zx::afx::RegisterWrapperClass(WC_IPADDRESSA, []() -> CWnd* { return new CIPAddressCtrl; });
  zx::afx::RegisterWrapperClass(PROGRESS_CLASSA, []() -> CWnd* { return new CProgressCtrl; });
  zx::afx::RegisterWrapperClass(WC_TABCONTROLA, []() -> CWnd* { return new CTabCtrl; });
  return true;
}();

// Turns any object pointer, const ones included, into the LPARAM a message carries. SendMessage
// returns only after the control has handled the message, so the pointee has to stay alive just
// for that call.
template <typename T>
LPARAM Ptr(T* p) {
  return reinterpret_cast<LPARAM>(p);
}

}  // namespace

// ===== CComboBoxEx =====

BOOL CComboBoxEx::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(WC_COMBOBOXEXA, nullptr, dwStyle, rect, pParentWnd, nID);
}
// The item's own iItem field picks the position. The control returns the new item's index, or -1
// on failure.
int CComboBoxEx::InsertItem(const COMBOBOXEXITEMA* pCBItem) { return static_cast<int>(SendMessage(CBEM_INSERTITEMA, 0, Ptr(pCBItem))); }
int CComboBoxEx::DeleteItem(int iIndex) { return static_cast<int>(SendMessage(CBEM_DELETEITEM, static_cast<WPARAM>(iIndex))); }
// The mask in *pCBItem chooses which fields the control fills. For text, the caller supplies the
// buffer in pszText and its size in cchTextMax.
BOOL CComboBoxEx::GetItem(COMBOBOXEXITEMA* pCBItem) { return static_cast<BOOL>(SendMessage(CBEM_GETITEMA, 0, Ptr(pCBItem))); }
int CComboBoxEx::SetItem(const COMBOBOXEXITEMA* pCBItem) { return static_cast<int>(SendMessage(CBEM_SETITEMA, 0, Ptr(pCBItem))); }
// A null pImageList sends a null handle, which removes the list. The list in use before comes back
// wrapped by CImageList::FromHandle.
CImageList* CComboBoxEx::SetImageList(CImageList* pImageList) {
  HIMAGELIST list = pImageList ? pImageList->GetSafeHandle() : nullptr;
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(CBEM_SETIMAGELIST, 0, Ptr(list))));
}
CImageList* CComboBoxEx::GetImageList() const {
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(CBEM_GETIMAGELIST)));
}
CComboBox* CComboBoxEx::GetComboBoxCtrl() {
  return static_cast<CComboBox*>(CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(CBEM_GETCOMBOCONTROL))));
}
// The control returns a null handle here unless it has the CBS_DROPDOWN style.
CEdit* CComboBoxEx::GetEditCtrl() {
  return static_cast<CEdit*>(CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(CBEM_GETEDITCONTROL))));
}
// Only the bits set in dwExMask change, and a mask of 0 lets all of dwExStyles through. The styles
// in force before are returned.
DWORD CComboBoxEx::SetExtendedStyle(DWORD dwExMask, DWORD dwExStyles) {
  return static_cast<DWORD>(SendMessage(CBEM_SETEXTENDEDSTYLE, dwExMask, static_cast<LPARAM>(dwExStyles)));
}
DWORD CComboBoxEx::GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(CBEM_GETEXTENDEDSTYLE)); }
BOOL CComboBoxEx::HasEditChanged() { return static_cast<BOOL>(SendMessage(CBEM_HASEDITCHANGED)); }

// ===== CIPAddressCtrl =====

BOOL CIPAddressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(WC_IPADDRESSA, nullptr, dwStyle, rect, pParentWnd, nID);
}
BOOL CIPAddressCtrl::IsBlank() const { return static_cast<BOOL>(SendMessage(IPM_ISBLANK)); }
void CIPAddressCtrl::ClearAddress() { SendMessage(IPM_CLEARADDRESS); }
// The control writes the packed address into dwAddress and returns how many of the four fields are
// not blank. Blank fields read as 0.
int CIPAddressCtrl::GetAddress(DWORD& dwAddress) { return static_cast<int>(SendMessage(IPM_GETADDRESS, 0, Ptr(&dwAddress))); }
int CIPAddressCtrl::GetAddress(BYTE& nField0, BYTE& nField1, BYTE& nField2, BYTE& nField3) {
  DWORD address = 0;
  const int filled = GetAddress(address);
  nField0 = static_cast<BYTE>(FIRST_IPADDRESS(address));
  nField1 = static_cast<BYTE>(SECOND_IPADDRESS(address));
  nField2 = static_cast<BYTE>(THIRD_IPADDRESS(address));
  nField3 = static_cast<BYTE>(FOURTH_IPADDRESS(address));
  return filled;
}
void CIPAddressCtrl::SetAddress(DWORD dwAddress) { SendMessage(IPM_SETADDRESS, 0, static_cast<LPARAM>(dwAddress)); }
void CIPAddressCtrl::SetAddress(BYTE nField0, BYTE nField1, BYTE nField2, BYTE nField3) {
  // MAKEIPADDRESS packs the fields highest byte first, so (10, 0, 0, 1) becomes 0x0A000001.
  SetAddress(MAKEIPADDRESS(nField0, nField1, nField2, nField3));
}
// nField counts from 0. A value above 3 moves the focus to the first blank field, or to the first
// field when none is blank.
void CIPAddressCtrl::SetFieldFocus(WORD nField) { SendMessage(IPM_SETFOCUS, nField); }
void CIPAddressCtrl::SetFieldRange(int nField, BYTE nLower, BYTE nUpper) {
  // MAKEIPRANGE puts nLower in the low byte and nUpper in the high byte, so (10, 200) becomes
  // 0xC80A.
  SendMessage(IPM_SETRANGE, static_cast<WPARAM>(nField), MAKEIPRANGE(nLower, nUpper));
}

// ===== CProgressCtrl =====

BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(PROGRESS_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID);
}
// Both limits travel as 16-bit words of one LPARAM, with the lower limit in the low word. Limits
// beyond 16 bits need SetRange32.
void CProgressCtrl::SetRange(short nLower, short nUpper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper)); }
// The lower limit goes in wParam and the upper in lParam, each a full 32-bit int.
void CProgressCtrl::SetRange32(int nLower, int nUpper) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(nLower), nUpper); }
// Reads both limits from the PBRANGE the control fills through lParam, not from the message's
// return value. The struct starts zeroed.
void CProgressCtrl::GetRange(int& nLower, int& nUpper) const {
  PBRANGE range{};
  SendMessage(PBM_GETRANGE, TRUE, Ptr(&range));
  nLower = range.iLow;
  nUpper = range.iHigh;
}
int CProgressCtrl::GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
// SetPos, OffsetPos and StepIt each return the position held before the change. OffsetPos adds
// nPos as a signed delta. StepIt adds the step set by SetStep and starts over from the lower limit
// once the position passes the upper one.
int CProgressCtrl::SetPos(int nPos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(nPos))); }
int CProgressCtrl::OffsetPos(int nPos) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(nPos))); }
int CProgressCtrl::SetStep(int nStep) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(nStep))); }
int CProgressCtrl::StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
// Both color setters return the color held before, or CLR_DEFAULT when the default was in use.
COLORREF CProgressCtrl::SetBarColor(COLORREF clrBar) { return static_cast<COLORREF>(SendMessage(PBM_SETBARCOLOR, 0, static_cast<LPARAM>(clrBar))); }
COLORREF CProgressCtrl::SetBkColor(COLORREF clrNew) { return static_cast<COLORREF>(SendMessage(PBM_SETBKCOLOR, 0, static_cast<LPARAM>(clrNew))); }

// ===== CTabCtrl =====

BOOL CTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(WC_TABCONTROLA, nullptr, dwStyle, rect, pParentWnd, nID);
}
// nItem is where the tab goes. The control returns the new tab's index, or -1 on failure.
LONG CTabCtrl::InsertItem(int nItem, const TCITEMA* pTabCtrlItem) {
  return static_cast<LONG>(SendMessage(TCM_INSERTITEMA, static_cast<WPARAM>(nItem), Ptr(pTabCtrlItem)));
}
// An image index of -1 tells the control the tab shows no image.
LONG CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem) { return InsertItem(nItem, lpszItem, -1); }
LONG CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage) {
  // Zeroed so that every field TCIF_TEXT | TCIF_IMAGE leaves out is 0.
  TCITEMA item{};
  item.mask = TCIF_TEXT | TCIF_IMAGE;
  // The text field is non-const in TCITEMA, so the caller's const string needs the cast to be
  // stored there.
  item.pszText = const_cast<LPSTR>(lpszItem);
  item.iImage = nImage;
  return InsertItem(nItem, &item);
}
BOOL CTabCtrl::DeleteItem(int nItem) { return static_cast<BOOL>(SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(nItem))); }
BOOL CTabCtrl::DeleteAllItems() { return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS)); }
int CTabCtrl::GetItemCount() const { return static_cast<int>(SendMessage(TCM_GETITEMCOUNT)); }
BOOL CTabCtrl::GetItem(int nItem, TCITEMA* pTabCtrlItem) const {
  return static_cast<BOOL>(SendMessage(TCM_GETITEMA, static_cast<WPARAM>(nItem), Ptr(pTabCtrlItem)));
}
BOOL CTabCtrl::SetItem(int nItem, const TCITEMA* pTabCtrlItem) {
  return static_cast<BOOL>(SendMessage(TCM_SETITEMA, static_cast<WPARAM>(nItem), Ptr(pTabCtrlItem)));
}
int CTabCtrl::GetCurSel() const { return static_cast<int>(SendMessage(TCM_GETCURSEL)); }
// Returns the previous selection, or -1. The control sends no TCN_SELCHANGING or TCN_SELCHANGE for
// a selection made this way.
int CTabCtrl::SetCurSel(int nItem) { return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(nItem))); }
int CTabCtrl::GetCurFocus() const { return static_cast<int>(SendMessage(TCM_GETCURFOCUS)); }
void CTabCtrl::SetCurFocus(int nItem) { SendMessage(TCM_SETCURFOCUS, static_cast<WPARAM>(nItem)); }
BOOL CTabCtrl::GetItemRect(int nItem, LPRECT lpRect) const {
  return static_cast<BOOL>(SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(nItem), Ptr(lpRect)));
}
// Returns the index of the tab under the point in *pHitTestInfo, or -1, and writes where on the
// tab the point fell into its flags field.
int CTabCtrl::HitTest(TCHITTESTINFO* pHitTestInfo) const { return static_cast<int>(SendMessage(TCM_HITTEST, 0, Ptr(pHitTestInfo))); }
// With bLarger TRUE, a display-area rectangle grows into the window rectangle that holds it. With
// FALSE, a window rectangle shrinks to its display area.
void CTabCtrl::AdjustRect(BOOL bLarger, LPRECT lpRect) { SendMessage(TCM_ADJUSTRECT, static_cast<WPARAM>(bLarger), Ptr(lpRect)); }
// As in CComboBoxEx::SetImageList, a null list removes the current one, and the list used before
// is returned wrapped.
CImageList* CTabCtrl::SetImageList(CImageList* pImageList) {
  HIMAGELIST list = pImageList ? pImageList->GetSafeHandle() : nullptr;
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(TCM_SETIMAGELIST, 0, Ptr(list))));
}
CImageList* CTabCtrl::GetImageList() const {
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(TCM_GETIMAGELIST)));
}
