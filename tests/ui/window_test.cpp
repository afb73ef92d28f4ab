/*
 * Checks window rectangles, picking, child order and type queries on small trees of stack windows,
 * without a device. A window's rectangle follows from its parent's rectangle, its own position and
 * size, and its alignment; picking then tests points against those rectangles. SetPosition and
 * UpdateRect carry a change down to the children, while SetSize refreshes only the window's own
 * edges, so the order of these calls matters.
 */
#include "foundation/base/Crc32.h"
#include "tests/support/SyserrCapture.h"
#include "ui/window/Layer.h"
#include "ui/window/Window.h"

#include <gtest/gtest.h>

using UI::CWindow;

namespace
{
// One row: the parent's rectangle, the child's alignment codes (0 left or top, 1 centre, 2 right
// or bottom), its offset and size, and the rectangle expected.
struct SAlignCase
{
    const char* c_szName;
    int32_t lParentLeft, lParentTop, lParentWidth, lParentHeight;
    DWORD dwHorizontal, dwVertical;
    int32_t x, y, lWidth, lHeight;
    RECT expected;
};

TEST(WindowTest, UpdateRectPlacesByAlignment)
{
    // Centring keeps the sign of the parent's size where right alignment drops it: height -5 gives
    // -5 / 2 - 4 / 2 + 1 = -3, but width -100 gives 40 + 100 - 30 = 110. The far edge is added to
    // the already clamped near edge, so the last row ends at INT32_MIN + INT32_MAX = -1.
    const SAlignCase c_akCases[] = {
        {"left top", 10, 20, 200, 100, 0, 0, 5, 6, 30, 40, {15, 26, 45, 66}},
        // 301 / 2 - 100 / 2 + x + left, each half truncated.
        {"centre", 10, 0, 301, 301, 1, 1, 7, 3, 100, 100, {10 + 150 - 50 + 7, 3 + 100, 10 + 150 - 50 + 7 + 100, 203}},
        {"right measures to the child's left edge", 0, 0, 200, 100, 2, 0, 20, 0, 30, 10, {180, 0, 210, 10}},
        {"bottom measures to the child's top edge", 0, 50, 200, 100, 0, 2, 0, 30, 10, 20, {0, 120, 10, 140}},
        // A negative width is taken by its size; its right edge is then its left.
        {"right in a parent of negative width", 40, 0, -100, 10, 2, 0, 30, 0, 10, 10, {40 + 100 - 30, 0, 120, 10}},
        {"centre with an odd negative height", 0, 0, 10, -5, 0, 1, 0, 1, 0, 4, {0, -3, 0, 1}},
        // Scripts may set any 32-bit position and size: the edges saturate.
        {"edges saturate",
         INT32_MAX,
         INT32_MIN,
         INT32_MAX,
         INT32_MAX,
         0,
         0,
         INT32_MAX,
         INT32_MIN,
         INT32_MAX,
         INT32_MIN,
         {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN}},
        {"centred edges saturate",
         0,
         0,
         INT32_MIN,
         10,
         1,
         1,
         INT32_MIN,
         INT32_MAX,
         INT32_MAX,
         INT32_MIN,
         {INT32_MIN, INT32_MAX, -1, -1}},
    };
    for (const SAlignCase& c_rkCase : c_akCases)
    {
        SCOPED_TRACE(c_rkCase.c_szName);
        CWindow parent(nullptr);
        CWindow child(nullptr);
        parent.AddChild(&child);
        parent.SetSize(c_rkCase.lParentWidth, c_rkCase.lParentHeight);
        parent.SetPosition(c_rkCase.lParentLeft, c_rkCase.lParentTop);
        child.SetSize(c_rkCase.lWidth, c_rkCase.lHeight);
        child.SetHorizontalAlign(c_rkCase.dwHorizontal);
        child.SetVerticalAlign(c_rkCase.dwVertical);
        // Comes last because setting the position recomputes the rectangle from the size and
        // alignment given above.
        child.SetPosition(c_rkCase.x, c_rkCase.y);
        const RECT& r = child.GetRect();
        EXPECT_EQ(r.left, c_rkCase.expected.left);
        EXPECT_EQ(r.top, c_rkCase.expected.top);
        EXPECT_EQ(r.right, c_rkCase.expected.right);
        EXPECT_EQ(r.bottom, c_rkCase.expected.bottom);
    }
}

TEST(WindowTest, SetSizeLeavesChildrenUntilTheNextUpdateRect)
{
    CWindow parent(nullptr);
    CWindow child(nullptr);
    parent.AddChild(&child);
    parent.SetSize(100, 100);
    child.SetHorizontalAlign(CWindow::HORIZONTAL_ALIGN_RIGHT);
    child.SetPosition(10, 0);
    EXPECT_EQ(child.GetRect().left, 90);

    // Moving the parent carries the child along: 5 + 100 - 10 = 95. The resize leaves it there
    // until UpdateRect gives 5 + 200 - 10 = 195.
    parent.SetPosition(5, 5);
    parent.SetSize(200, 50);
    EXPECT_EQ(parent.GetRect().right, 205);
    EXPECT_EQ(parent.GetRect().bottom, 55);
    EXPECT_EQ(child.GetRect().left, 95);
    parent.UpdateRect();
    EXPECT_EQ(child.GetRect().left, 195);
}

TEST(WindowTest, PickingVisitsShownChildrenFromTheLast)
{
    CWindow root(nullptr);
    CWindow first(nullptr);
    CWindow second(nullptr);
    CWindow grandchild(nullptr);
    root.Show();
    // Both cover 0 to 100, so the order of adding decides: second is last and wins where they
    // overlap.
    for (CWindow* p : {&first, &second})
    {
        root.AddChild(p);
        p->SetSize(100, 100);
        p->UpdateRect();
        p->Show();
    }
    second.AddChild(&grandchild);
    grandchild.SetSize(10, 10);
    grandchild.SetPosition(50, 50);
    grandchild.Show();

    EXPECT_EQ(root.PickWindow(100, 100), &second); // edges count
    EXPECT_EQ(root.PickWindow(55, 55), &grandchild);
    // The flag keeps only the window itself from being picked; its children are still searched.
    // Hiding it takes its whole subtree out.
    second.AddFlag(CWindow::FLAG_NOT_PICK);
    EXPECT_EQ(root.PickWindow(5, 5), &first);
    EXPECT_EQ(root.PickWindow(55, 55), &grandchild);
    second.Hide();
    EXPECT_EQ(root.PickWindow(55, 55), &first);
    // Root was never given a size, yet it is the answer when no child is hit.
    EXPECT_EQ(root.PickWindow(500, 500), &root);
    EXPECT_EQ(root.PickTopWindow(5, 5), &first);

    // A child outside its parent is found only through "ignore_size" or a negative width.
    second.Show();
    second.RemoveFlag(CWindow::FLAG_NOT_PICK);
    grandchild.SetPosition(150, 150);
    EXPECT_EQ(root.PickWindow(155, 155), &root);
    second.AddFlag(CWindow::FLAG_IGNORE_SIZE);
    EXPECT_EQ(root.PickWindow(155, 155), &grandchild);
    second.RemoveFlag(CWindow::FLAG_IGNORE_SIZE);
    second.SetSize(-1, 100);
    EXPECT_EQ(root.PickWindow(155, 155), &grandchild);
}

TEST(WindowTest, SetTopMovesOnlyFloatingChildren)
{
    testsupport::TempDir dir;
    testsupport::SyserrCapture syserr;
    CWindow parent(nullptr);
    CWindow a(nullptr);
    CWindow b(nullptr);
    CWindow stranger(nullptr);
    parent.AddChild(&a);
    parent.AddChild(&b);
    parent.SetTop(&a);
    EXPECT_EQ(parent.GetChildren().back(), &b);
    a.AddFlag(CWindow::FLAG_FLOAT);
    parent.SetTop(&a);
    EXPECT_EQ(parent.GetChildren().back(), &a);
    EXPECT_EQ(parent.GetChildCount(), 2u);

    // It has the float flag, so not being a child is the only ground for refusing it.
    stranger.AddFlag(CWindow::FLAG_FLOAT);
    parent.SetTop(&stranger);
    EXPECT_TRUE(syserr.Has("CWindow::SetTop - Failed to find child window"));
}

TEST(WindowTest, TypeIdsAndLayers)
{
    CWindow window(nullptr);
    UI::CLayer layer;
    EXPECT_EQ(CWindow::Type(), GetCRC32("CWindow"));
    EXPECT_TRUE(window.IsType(CWindow::Type()));
    // CheckType also accepts the id of a base class, so a layer passes as a window.
    EXPECT_TRUE(layer.CheckType(CWindow::Type()));
    EXPECT_FALSE(window.IsType(GetCRC32("CSlotWindow")));
    EXPECT_TRUE(window.IsOrdinaryWindow());
    EXPECT_FALSE(layer.IsOrdinaryWindow());

    CWindow child(nullptr);
    CWindow grandchild(nullptr);
    layer.AddChild(&child);
    child.AddChild(&grandchild);
    // The climb through the parents stops at the window directly below the layer.
    EXPECT_EQ(grandchild.GetTopWindowUnderLayer(), &child);
    EXPECT_TRUE(grandchild.IsSelfOrAncestor(&layer));
    EXPECT_FALSE(child.IsSelfOrAncestor(&grandchild));
}
} // namespace
