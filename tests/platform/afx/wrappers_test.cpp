// The bitmap, region and common-control wrappers: they hold only their handle, FromHandle gives them
// for existing objects and windows, and their calls reach the layer.
#include <gtest/gtest.h>

#include "afx_fixture.h"
#include "afxcmn.h"

namespace {

using zx::afx::testing::AfxTest;

TEST_F(AfxTest, RegionAndBitmapWrappers) {
  CRgn body, pointer, both;
  ASSERT_TRUE(body.CreateRoundRectRgn(0, 0, 100, 60, 12, 12));
  const POINT tri[] = {{15, 80}, {15, 58}, {28, 58}};
  ASSERT_TRUE(pointer.CreatePolygonRgn(const_cast<POINT*>(tri), 3, ALTERNATE));
  ASSERT_TRUE(both.CreateRectRgn(0, 0, 0, 0));
  EXPECT_EQ(both.CombineRgn(&body, &pointer, RGN_OR), COMPLEXREGION);
  EXPECT_TRUE(both.PtInRegion(16, 70));
  EXPECT_FALSE(both.PtInRegion(0, 0));
  EXPECT_EQ(CRgn::FromHandle(both), CRgn::FromHandle(both));  // one temporary wrapper a handle
  const std::size_t live = zx::gdi::LiveObjectCount();
  {
    CRgn scoped;
    scoped.CreateRectRgn(0, 0, 1, 1);
    EXPECT_EQ(zx::gdi::LiveObjectCount(), live + 1);
  }
  EXPECT_EQ(zx::gdi::LiveObjectCount(), live);  // the wrapper deleted its region

  CBitmap bitmap;
  CDC screen;
  ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 60, 96));
  EXPECT_EQ(bitmap.GetBitmapDimension(), CSize(60, 96));
  BITMAP bm{};
  EXPECT_EQ(bitmap.GetBitmap(&bm), static_cast<int>(sizeof bm));
  CDC memory;
  ASSERT_TRUE(memory.CreateCompatibleDC(nullptr));
  CBitmap* old = memory.SelectObject(&bitmap);
  ASSERT_NE(old, nullptr);
  CBrush red(RGB(255, 0, 0));
  EXPECT_TRUE(memory.FillRgn(&pointer, &red));
  EXPECT_EQ(memory.GetPixel(16, 70), RGB(255, 0, 0));
  memory.SelectObject(old);
  EXPECT_FALSE(bitmap.LoadBitmap(1));
}

TEST_F(AfxTest, ImageListAndControlWrappers) {
  CImageList list;
  ASSERT_TRUE(list.Create(16, 16, ILC_COLOR8 | ILC_MASK, 5, 1));
  CBitmap strip;
  CDC screen;
  ASSERT_TRUE(strip.CreateCompatibleBitmap(&screen, 64, 16));
  EXPECT_EQ(list.Add(&strip, RGB(255, 255, 255)), 0);
  EXPECT_EQ(list.GetImageCount(), 4);

  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
  CSliderCtrl slider;
  ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | TBS_VERT, CRect(10, 10, 40, 110), &host, 1357));
  slider.SetRange(0, 100, TRUE);
  slider.SetPos(30);
  EXPECT_EQ(slider.GetPos(), 30);
  EXPECT_EQ(slider.GetRangeMax(), 100);
  // A slider of a template is wrapped as one.
  auto* found = dynamic_cast<CSliderCtrl*>(CWnd::FromHandle(::GetDlgItem(host, 1357)));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetPos(), 30);

  CStatic label;
  ASSERT_TRUE(label.Create("label", WS_CHILD | WS_VISIBLE, CRect(50, 10, 150, 30), &host, 1358));
  CToolTipCtrl tip;
  ASSERT_TRUE(tip.Create(&label));
  tip.Activate(TRUE);
  tip.SetMaxTipWidth(400);
  ASSERT_TRUE(tip.AddTool(&label, "first", nullptr, 1));
  tip.UpdateTipText("second", &label, 1);
  CString text;
  tip.GetText(text, &label, 1);
  EXPECT_EQ(text, "second");
  EXPECT_EQ(tip.GetToolCount(), 1);
  tip.DestroyWindow();
  slider.DestroyWindow();
  host.DestroyWindow();
}

TEST_F(AfxTest, ListCtrlWrapper) {
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(10, 10, 200, 190), &host, 1059));
  EXPECT_EQ(list.SetExtendedStyle(0x520), 0u);
  EXPECT_EQ(list.GetExtendedStyle(), 0x520u);
  EXPECT_EQ(list.InsertColumn(0, "Name", LVCFMT_LEFT, 120), 0);
  EXPECT_EQ(list.InsertColumn(1, "Hidden", LVCFMT_LEFT, 0), 1);
  EXPECT_EQ(list.InsertItem(0, "second"), 0);
  EXPECT_EQ(list.InsertItem(0, "first", 1), 0);
  EXPECT_TRUE(list.SetItemText(1, 1, std::string(600, 'x').c_str()));
  EXPECT_TRUE(list.SetItemData(1, 77));
  EXPECT_EQ(list.GetItemText(0, 0), "first");
  EXPECT_EQ(list.GetItemText(1, 1), CString(std::string(600, 'x').c_str()));  // longer than the first buffer
  EXPECT_EQ(list.GetItemData(1), 77u);
  EXPECT_TRUE(list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED));
  POSITION pos = list.GetFirstSelectedItemPosition();
  EXPECT_EQ(list.GetNextSelectedItem(pos), 1);
  EXPECT_EQ(pos, nullptr);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 1);
  // A list of a template is wrapped as one.
  auto* found = dynamic_cast<CListCtrl*>(CWnd::FromHandle(::GetDlgItem(host, 1059)));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetItemCount(), 2);
  list.DestroyWindow();
  host.DestroyWindow();
}

TEST_F(AfxTest, MoreControlWrappers) {
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
  CComboBoxEx combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 10, 150, 100), &host, 1304));
  COMBOBOXEXITEMA item{};
  item.mask = CBEIF_TEXT;
  item.iItem = -1;
  item.pszText = const_cast<LPSTR>("WEP");
  EXPECT_EQ(combo.InsertItem(&item), 0);
  EXPECT_EQ(combo.SetCurSel(0), 0);  // a combo box call passes through
  CString text;
  combo.GetLBText(0, text);
  EXPECT_EQ(text, "WEP");
  CIPAddressCtrl ip;
  ASSERT_TRUE(ip.Create(WS_CHILD | WS_VISIBLE, CRect(10, 40, 150, 60), &host, 1337));
  ip.SetAddress(192, 168, 0, 1);
  BYTE a = 0, b = 0, c = 0, d = 0;
  EXPECT_EQ(ip.GetAddress(a, b, c, d), 4);
  EXPECT_EQ(d, 1);
  CProgressCtrl progress;
  ASSERT_TRUE(progress.Create(WS_CHILD | WS_VISIBLE, CRect(10, 70, 150, 80), &host, 1010));
  progress.SetRange(0, 100);
  progress.SetPos(333);
  EXPECT_EQ(progress.GetPos(), 100);
  CTabCtrl tabs;
  ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(160, 10, 290, 190), &host, 12320));
  EXPECT_EQ(tabs.InsertItem(0, "General"), 0);
  // Windows of these classes are wrapped as their own kinds.
  EXPECT_NE(dynamic_cast<CComboBoxEx*>(CWnd::FromHandle(::GetDlgItem(host, 1304))), nullptr);
  EXPECT_NE(dynamic_cast<CIPAddressCtrl*>(CWnd::FromHandle(::GetDlgItem(host, 1337))), nullptr);
  EXPECT_NE(dynamic_cast<CProgressCtrl*>(CWnd::FromHandle(::GetDlgItem(host, 1010))), nullptr);
  EXPECT_NE(dynamic_cast<CTabCtrl*>(CWnd::FromHandle(::GetDlgItem(host, 12320))), nullptr);
  host.DestroyWindow();
}

}  // namespace
