// The common-control wrappers: image lists, the trackbar and the tooltip control. The control wrappers
// hold only their window handle (FromHandle gives them for windows of their classes).
#pragma once

#include "afxgdiobj.h"
#include "afxwin.h"

class CImageList : public CObject {
 public:
  CImageList() = default;
  ~CImageList() override;  // destroys the list it holds
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;

  HIMAGELIST m_hImageList = nullptr;

  operator HIMAGELIST() const { return m_hImageList; }  // NOLINT
  HIMAGELIST GetSafeHandle() const { return m_hImageList; }
  static CImageList* FromHandle(HIMAGELIST hImageList);
  BOOL Attach(HIMAGELIST hImageList);
  HIMAGELIST Detach();
  BOOL DeleteImageList();

  BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
  int GetImageCount() const;
  BOOL SetImageCount(UINT uNewCount);
  int Add(CBitmap* pbmImage, CBitmap* pbmMask);
  int Add(CBitmap* pbmImage, COLORREF crMask);
  int Add(HICON hIcon);
  int Replace(int nImage, HICON hIcon);
  BOOL Remove(int nImage);
  BOOL DeleteAllImages() { return Remove(-1); }
  BOOL Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle);
  COLORREF SetBkColor(COLORREF cr);
  COLORREF GetBkColor() const;
  HICON ExtractIcon(int nImage);
  BOOL GetImageInfo(int nImage, IMAGEINFO* pImageInfo) const;
};

class CSliderCtrl : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetLineSize() const;
  int SetLineSize(int nSize);
  int GetPageSize() const;
  int SetPageSize(int nSize);
  int GetRangeMax() const;
  int GetRangeMin() const;
  void GetRange(int& nMin, int& nMax) const;
  void SetRangeMin(int nMin, BOOL bRedraw = FALSE);
  void SetRangeMax(int nMax, BOOL bRedraw = FALSE);
  void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE);
  int GetPos() const;
  void SetPos(int nPos);
  void SetTicFreq(int nFreq);
  void ClearTics(BOOL bRedraw = FALSE);
  void GetThumbRect(LPRECT lprc) const;
  void GetChannelRect(LPRECT lprc) const;
};

class CToolTipCtrl : public CWnd {
 public:
  using CWnd::Create;
  // A tooltip control owned by pParentWnd (a topmost popup, hidden until a tip shows).
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);
  void Activate(BOOL bActivate);
  // A tool of pWnd: with nIDTool 0 the window itself (TTF_IDISHWND, held by its parent), else the
  // rectangle lpRectTool of its client area (the whole client area when NULL) under that id.
  BOOL AddTool(CWnd* pWnd, LPCTSTR lpszText = LPSTR_TEXTCALLBACKA, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
  BOOL AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
  void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
  void UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
  void UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool = 0);
  void GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
  BOOL GetToolInfo(TOOLINFOA* lpToolInfo, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
  void SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect);
  int GetToolCount() const;
  void RelayEvent(LPMSG lpMsg);
  int SetMaxTipWidth(int iWidth);
  int GetMaxTipWidth() const;
  void SetDelayTime(UINT nDelay);
  void SetTipBkColor(COLORREF clr);
  void SetTipTextColor(COLORREF clr);
  void Pop();
  void Update();

 private:
  void FillInToolInfo(TOOLINFOA& ti, CWnd* pWnd, UINT_PTR nIDTool) const;
};

// The report list view. Positions in the selection iterate the selected rows (GetFirstSelectedItemPosition).
class CListCtrl : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // ----- columns -----
  int InsertColumn(int nCol, const LVCOLUMNA* pColumn);
  // nWidth -1: wide enough for the heading; nSubItem -1: the column's own index.
  int InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1, int nSubItem = -1);
  BOOL DeleteColumn(int nCol);
  int GetColumnWidth(int nCol) const;
  BOOL SetColumnWidth(int nCol, int cx);
  BOOL GetColumn(int nCol, LVCOLUMNA* pColumn) const;
  BOOL SetColumn(int nCol, const LVCOLUMNA* pColumn);

  // ----- rows -----
  int GetItemCount() const;
  int InsertItem(const LVITEMA* pItem);
  int InsertItem(int nItem, LPCTSTR lpszItem);                // no image
  int InsertItem(int nItem, LPCTSTR lpszItem, int nImage);
  int InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, UINT nState, UINT nStateMask, int nImage, LPARAM lParam);
  BOOL DeleteItem(int nItem);
  BOOL DeleteAllItems();
  BOOL GetItem(LVITEMA* pItem) const;
  BOOL SetItem(const LVITEMA* pItem);
  BOOL SetItem(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszItem, int nImage, UINT nState, UINT nStateMask,
               LPARAM lParam);
  CString GetItemText(int nItem, int nSubItem) const;
  int GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const;
  BOOL SetItemText(int nItem, int nSubItem, LPCTSTR lpszText);
  DWORD_PTR GetItemData(int nItem) const;
  BOOL SetItemData(int nItem, DWORD_PTR dwData);
  UINT GetItemState(int nItem, UINT nMask) const;
  BOOL SetItemState(int nItem, UINT nState, UINT nMask);
  BOOL SetItemState(int nItem, LVITEMA* pItem);
  int GetNextItem(int nItem, int nFlags) const;
  UINT GetSelectedCount() const;
  int GetSelectionMark() const;
  int SetSelectionMark(int iIndex);
  POSITION GetFirstSelectedItemPosition() const;
  int GetNextSelectedItem(POSITION& pos) const;

  // ----- view -----
  BOOL EnsureVisible(int nItem, BOOL bPartialOK);
  BOOL RedrawItems(int nFirst, int nLast);
  BOOL Update(int nItem);
  BOOL Scroll(CSize size);
  int GetTopIndex() const;
  int GetCountPerPage() const;
  BOOL GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const;
  BOOL GetSubItemRect(int iItem, int iSubItem, int nArea, CRect& ref) const;
  int HitTest(LVHITTESTINFO* pHitTestInfo) const;
  int HitTest(CPoint pt, UINT* pFlags = nullptr) const;
  int SubItemHitTest(LVHITTESTINFO* pInfo);
  int GetStringWidth(LPCTSTR lpsz) const;

  // ----- looks -----
  CImageList* SetImageList(CImageList* pImageList, int nImageListType);
  CImageList* GetImageList(int nImageListType) const;
  DWORD SetExtendedStyle(DWORD dwNewStyle);  // returns the old extended style
  DWORD GetExtendedStyle() const;
  COLORREF GetBkColor() const;
  BOOL SetBkColor(COLORREF cr);
  COLORREF GetTextColor() const;
  BOOL SetTextColor(COLORREF cr);
  COLORREF GetTextBkColor() const;
  BOOL SetTextBkColor(COLORREF cr);
};

// The extended combo box: the combo box calls pass through to the combo box inside.
class CComboBoxEx : public CComboBox {
 public:
  using CWnd::Create;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int InsertItem(const COMBOBOXEXITEMA* pCBItem);  // iItem -1: at the end
  int DeleteItem(int iIndex);
  BOOL GetItem(COMBOBOXEXITEMA* pCBItem);
  int SetItem(const COMBOBOXEXITEMA* pCBItem);
  CImageList* SetImageList(CImageList* pImageList);
  CImageList* GetImageList() const;
  CComboBox* GetComboBoxCtrl();
  CEdit* GetEditCtrl();
  DWORD SetExtendedStyle(DWORD dwExMask, DWORD dwExStyles);
  DWORD GetExtendedStyle() const;
  BOOL HasEditChanged();
};

class CIPAddressCtrl : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  BOOL IsBlank() const;
  void ClearAddress();
  int GetAddress(BYTE& nField0, BYTE& nField1, BYTE& nField2, BYTE& nField3);  // the fields filled
  int GetAddress(DWORD& dwAddress);
  void SetAddress(BYTE nField0, BYTE nField1, BYTE nField2, BYTE nField3);
  void SetAddress(DWORD dwAddress);
  void SetFieldFocus(WORD nField);
  void SetFieldRange(int nField, BYTE nLower, BYTE nUpper);
};

class CProgressCtrl : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  void SetRange(short nLower, short nUpper);
  void SetRange32(int nLower, int nUpper);
  void GetRange(int& nLower, int& nUpper) const;
  int GetPos() const;
  int SetPos(int nPos);  // clamped to the range; the old position
  int OffsetPos(int nPos);
  int SetStep(int nStep);
  int StepIt();
  COLORREF SetBarColor(COLORREF clrBar);
  COLORREF SetBkColor(COLORREF clrNew);
};

class CTabCtrl : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  LONG InsertItem(int nItem, const TCITEMA* pTabCtrlItem);
  LONG InsertItem(int nItem, LPCTSTR lpszItem);
  LONG InsertItem(int nItem, LPCTSTR lpszItem, int nImage);
  BOOL DeleteItem(int nItem);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  BOOL GetItem(int nItem, TCITEMA* pTabCtrlItem) const;
  BOOL SetItem(int nItem, const TCITEMA* pTabCtrlItem);
  int GetCurSel() const;
  int SetCurSel(int nItem);  // sends nothing; the old tab
  int GetCurFocus() const;
  void SetCurFocus(int nItem);
  BOOL GetItemRect(int nItem, LPRECT lpRect) const;
  int HitTest(TCHITTESTINFO* pHitTestInfo) const;
  void AdjustRect(BOOL bLarger, LPRECT lpRect);
  CImageList* SetImageList(CImageList* pImageList);
  CImageList* GetImageList() const;
};
