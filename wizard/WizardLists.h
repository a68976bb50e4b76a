// The picture lists of the wizard's drop-down lists: every item shows one picture of a small masked
// image list, as text image, selected image and overlay alike.
#pragma once

#include <initializer_list>

#include "afxcmn.h"

// A 16 x 16 masked list of the program's icons, in order, in place of any list the object held.
void MakeIconList(CImageList& list, std::initializer_list<UINT> icons);
void AddComboItem(CComboBoxEx& combo, LPCSTR lpszText, int nImage);
void AddComboItem(CComboBoxEx& combo, UINT nIDString, int nImage);
