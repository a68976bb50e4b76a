// Keeping the user's row across a rebuild of a list: the site survey views rebuild their lists from each
// new scan, and a selection that jumped to another network would have Connect join a network the user
// never chose.
#pragma once

#include "afxcmn.h"

// The column's text in the focused row (the selected one when no row has the focus); empty without either.
CString ChosenRowText(const CListCtrl& list, int column);
// Selects and focuses the first row whose column reads `text`; row 0 when no row does or the text is empty.
void SelectRowWithText(CListCtrl& list, int column, const CString& text);
