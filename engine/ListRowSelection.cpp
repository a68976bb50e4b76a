#include "ListRowSelection.h"

CString ChosenRowText(const CListCtrl& list, int column) {
  int row = list.GetNextItem(-1, LVNI_FOCUSED);
  if (row < 0) row = list.GetNextItem(-1, LVNI_SELECTED);
  return row < 0 ? CString() : list.GetItemText(row, column);
}

void SelectRowWithText(CListCtrl& list, int column, const CString& text) {
  int chosen = 0;
  for (int row = 0; !text.IsEmpty() && row < list.GetItemCount(); ++row)
    if (list.GetItemText(row, column).Compare(text) == 0) {
      chosen = row;
      break;
    }
  list.SetItemState(chosen, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}
