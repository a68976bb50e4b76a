// CRect arithmetic, the arrays and CPtrList with POSITION.
#include <gtest/gtest.h>

#include <vector>

#include "afx.h"
#include "afxgeom.h"

namespace {

TEST(CRectTest, ArithmeticMatchesThePlatformRules) {
  CRect r(10, 20, 110, 70);
  EXPECT_EQ(r.Width(), 100);
  EXPECT_EQ(r.Height(), 50);
  EXPECT_EQ(r.CenterPoint(), CPoint(60, 45));
  EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
  EXPECT_FALSE(r.PtInRect(CPoint(110, 20)));  // right and bottom edges are outside
  EXPECT_FALSE(r.PtInRect(CPoint(50, 70)));

  CRect moved = r + CPoint(5, -5);
  EXPECT_EQ(moved, CRect(15, 15, 115, 65));
  r.DeflateRect(10, 5);
  EXPECT_EQ(r, CRect(20, 25, 100, 65));
  r.InflateRect(1, 2, 3, 4);
  EXPECT_EQ(r, CRect(19, 23, 103, 69));

  CRect none;
  EXPECT_FALSE(none.IntersectRect(CRect(0, 0, 10, 10), CRect(10, 0, 20, 10)));  // touching only
  EXPECT_TRUE(none.IsRectNull());
  EXPECT_EQ(CRect(0, 0, 10, 10) & CRect(5, 5, 20, 20), CRect(5, 5, 10, 10));
  EXPECT_EQ(CRect(0, 0, 10, 10) | CRect(5, 5, 20, 20), CRect(0, 0, 20, 20));
  EXPECT_EQ(CRect(0, 0, 0, 0) | CRect(5, 5, 20, 20), CRect(5, 5, 20, 20));  // empty operands ignored

  CRect flipped(10, 10, 0, 0);
  EXPECT_TRUE(flipped.IsRectEmpty());
  flipped.NormalizeRect();
  EXPECT_EQ(flipped, CRect(0, 0, 10, 10));

  // The packed mouse position: signed 16-bit halves.
  EXPECT_EQ(CPoint(static_cast<DWORD>(MAKELONG(-5, 7))), CPoint(-5, 7));
  EXPECT_EQ(CPoint(3, 4) - CPoint(1, 1), CSize(2, 3));
  const CRect source(1, 2, 3, 4);
  LPCRECT raw = source;
  EXPECT_EQ(raw->bottom, 4);
}

TEST(Arrays, AddInsertRemoveAndGrow) {
  CDWordArray indexes;
  EXPECT_EQ(indexes.Add(7), 0);
  EXPECT_EQ(indexes.Add(9), 1);
  indexes.InsertAt(1, 8);
  indexes.InsertAt(0, 1, 2);
  EXPECT_EQ(indexes.GetSize(), 5);
  EXPECT_EQ(std::vector<DWORD>(indexes.GetData(), indexes.GetData() + 5), (std::vector<DWORD>{1, 1, 7, 8, 9}));
  indexes.RemoveAt(0, 2);
  EXPECT_EQ(indexes[0], 7u);
  EXPECT_EQ(indexes.GetUpperBound(), 2);
  indexes.SetAtGrow(5, 42);
  EXPECT_EQ(indexes.GetSize(), 6);
  EXPECT_EQ(indexes[4], 0u);
  indexes.RemoveAll();
  EXPECT_TRUE(indexes.IsEmpty());

  CStringArray names;
  names.Add("a");
  names.Add(CString("b"));
  names[1] += "c";
  EXPECT_STREQ(names.GetAt(1), "bc");

  int x = 0, y = 0;
  CPtrArray certs;
  certs.Add(&x);
  certs.Add(&y);
  EXPECT_EQ(certs.GetAt(1), &y);
}

TEST(Arrays, AnIndexOutsideAborts) {
  CPtrArray array;
  array.Add(nullptr);
  EXPECT_DEATH(array.GetAt(1), "index outside");
  EXPECT_DEATH(array.RemoveAt(0, 2), "index outside");
}

std::vector<int> Items(const CPtrList& list) {
  std::vector<int> out;
  for (POSITION pos = list.GetHeadPosition(); pos;) out.push_back(*static_cast<int*>(list.GetNext(pos)));
  return out;
}

TEST(PtrList, PositionsSurviveOtherChanges) {
  int v[5] = {0, 1, 2, 3, 4};
  CPtrList list;
  list.AddTail(&v[1]);
  POSITION three = list.AddTail(&v[3]);
  list.AddHead(&v[0]);
  list.InsertBefore(three, &v[2]);
  list.InsertAfter(three, &v[4]);
  EXPECT_EQ(Items(list), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(list.Find(&v[3]), three);
  EXPECT_EQ(list.FindIndex(3), three);
  EXPECT_EQ(list.FindIndex(5), nullptr);
  EXPECT_EQ(list.Find(&v[0], list.GetHeadPosition()), nullptr);

  // Removing the element just passed while iterating, as a queue drain does.
  for (POSITION pos = list.GetHeadPosition(); pos;) {
    POSITION current = pos;
    int value = *static_cast<int*>(list.GetNext(pos));
    if (value % 2 == 1) list.RemoveAt(current);
  }
  EXPECT_EQ(Items(list), (std::vector<int>{0, 2, 4}));
  EXPECT_EQ(list.GetAt(list.GetTailPosition()), &v[4]);

  POSITION back = list.GetTailPosition();
  std::vector<int> reversed;
  while (back) reversed.push_back(*static_cast<int*>(list.GetPrev(back)));
  EXPECT_EQ(reversed, (std::vector<int>{4, 2, 0}));

  EXPECT_EQ(list.RemoveHead(), &v[0]);
  EXPECT_EQ(list.RemoveTail(), &v[4]);
  EXPECT_EQ(list.GetCount(), 1);
  list.AddTail(&list);  // appending a list to itself doubles it
  EXPECT_EQ(Items(list), (std::vector<int>{2, 2}));
  list.RemoveAll();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
}

}  // namespace
