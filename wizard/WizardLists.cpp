#include "WizardLists.h"

void MakeIconList(CImageList& list, std::initializer_list<UINT> icons) {
  list.DeleteImageList();  // the list of a step window made before this one
  list.Create(16, 16, ILC_MASK, 1, 1);
  for (UINT id : icons) {
    HICON hIcon = ::LoadIconA(::AfxGetResourceHandle(), MAKEINTRESOURCEA(id));
    if (hIcon) list.Add(hIcon);
  }
}

void AddComboItem(CComboBoxEx& combo, LPCSTR lpszText, int nImage) {
  COMBOBOXEXITEMA item{};
  item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_OVERLAY | CBEIF_INDENT;
  item.iItem = combo.GetCount();
  item.pszText = const_cast<LPSTR>(lpszText);
  item.iImage = nImage;
  item.iSelectedImage = nImage;
  item.iOverlay = nImage;
  item.iIndent = 0;
  combo.InsertItem(&item);
}

void AddComboItem(CComboBoxEx& combo, UINT nIDString, int nImage) {
  CString text;
  text.LoadString(nIDString);
  AddComboItem(combo, text, nImage);
}
