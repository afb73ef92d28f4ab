/*
 * Drives slot windows, free-form and grid, with script calls and simulated mouse input, then
 * checks the events they raise, the slot state they keep and the bars they draw. Run builds the
 * windows, the manager dispatches input, and Take returns and empties the log of script events, so
 * a Take without a check discards events that belong to the setup. Mouse state, the carried icon,
 * the clock and the recorder carry over from one step of a test to the next, so the order of steps
 * matters.
 */
#include "tests/ui/SlotWindowFixture.h"

namespace
{
using SlotWindowTest = testsupport::SlotWindowTest;

// Half transparency packs to alpha 0x7f.
constexpr DWORD c_dwWhite = 0x7fffffff;
constexpr DWORD c_dwRed = 0x7fff0000;
constexpr DWORD c_dwYellow = 0x7fffff00;
constexpr DWORD c_dwLocked = 0x7f000000;

TEST_F(SlotWindowTest, PressesAndReleasesBecomeSlotEvents)
{
    // Slots 1 and 2 side by side at (100, 100); slot 1 holds a 1x2 item.
    Run("s = Slots('s', x=100, y=100, w=64, h=96)\n"
        "wndMgr.AppendSlot(s.hWnd, 1, 0, 0, 32, 32)\n"
        "wndMgr.AppendSlot(s.hWnd, 2, 32, 0, 32, 32)\n"
        "wndMgr.SetSlot(s.hWnd, 1, 500, 1, 2, 0)");
    Take();

    // The point is (10, 60) inside the window. Slot 1 itself ends at y 32, but its 1x2 item
    // reaches down to 64, so the item's lower half must answer for slot 1.
    manager->DispatchMouseMove(110, 160);
    manager->DispatchLeftButtonDown(110, 160);
    EXPECT_EQ(Take("'OnSelectEmptySlot', 'OnSelectItemSlot'"), "s.OnSelectItemSlot(1,)");
    manager->DispatchLeftButtonUp(110, 160);
    manager->DispatchLeftButtonDoubleClick(110, 160);
    EXPECT_EQ(Take("'OnUseSlot'"), "s.OnUseSlot(1,)");
    manager->DispatchRightButtonDown(110, 160);
    EXPECT_EQ(Take("'OnUnselectItemSlot', 'OnUnselectEmptySlot'"), "s.OnUnselectItemSlot(1,)");

    // A locked item is pressed as an empty slot.
    Run("wndMgr.LockSlot(s.hWnd, 1)");
    // The lock changes the event, not the slot number: the item is still in slot 1, yet the press
    // is reported through OnSelectEmptySlot.
    manager->DispatchLeftButtonDown(110, 110);
    EXPECT_EQ(Take("'OnSelectEmptySlot', 'OnSelectItemSlot'"), "s.OnSelectEmptySlot(1,)");
    manager->DispatchLeftButtonUp(110, 110);
    manager->DispatchMouseMove(140, 110);
    manager->DispatchRightButtonDown(140, 110);
    EXPECT_EQ(Take("'OnUnselectItemSlot', 'OnUnselectEmptySlot'"), "s.OnUnselectEmptySlot(2,)");
    manager->DispatchRightButtonUp(140, 110);

    // Outside every slot the attached icon is dropped.
    Take();
    // At (50, 80) inside the 64 by 96 window the cursor is below slot 2 and to the right of slot
    // 1, so the window gets the press but no slot does.
    manager->DispatchMouseMove(150, 180);
    manager->DispatchLeftButtonDown(150, 180);
    EXPECT_EQ(Take(), "mouse.DeattachObject");
}

TEST_F(SlotWindowTest, DropOnALockedItemSelectsTheItem)
{
    Run("s = Slots('s', x=100, y=100, w=64, h=32)\n"
        "wndMgr.AppendSlot(s.hWnd, 1, 0, 0, 32, 32)\n"
        "wndMgr.AppendSlot(s.hWnd, 2, 32, 0, 32, 32)\n"
        "wndMgr.SetSlot(s.hWnd, 2, 500, 1, 1, 0)\n"
        "wndMgr.LockSlot(s.hWnd, 2)");
    // The press lands on the empty slot 1 and the icon is attached while the button is down, so
    // the move to slot 2 and the release there make up a drag.
    manager->DispatchMouseMove(110, 110);
    manager->DispatchLeftButtonDown(110, 110);
    Run("wndMgr.AttachIcon(1, 600, 1, 1, 1)");
    Take();
    manager->DispatchMouseMove(140, 110);
    manager->DispatchLeftButtonUp(140, 110);
    // Unlike a press, a drop looks past the lock and reports the item that lies in the slot.
    EXPECT_EQ(Take("'OnSelectEmptySlot', 'OnSelectItemSlot'"), "s.OnSelectItemSlot(2,)");

    // A release that is not a drag is left to the ordinary release.
    manager->DispatchLeftButtonDown(140, 110);
    // Two pixels of movement are too few for a drag, so the one event logged is that of the press,
    // which treats the locked item as an empty slot.
    manager->DispatchLeftButtonUp(142, 110);
    EXPECT_EQ(Take("'OnSelectEmptySlot', 'OnSelectItemSlot'"), "s.OnSelectEmptySlot(2,)");
}

TEST_F(SlotWindowTest, HoverReportsOverInOnceAndOverOutOnLeaving)
{
    Run("s = Slots('s', x=0, y=0, w=64, h=32)\n"
        "wndMgr.AppendSlot(s.hWnd, 1, 0, 0, 32, 32)\n"
        "wndMgr.AppendSlot(s.hWnd, 2, 32, 0, 32, 32)\n"
        "wndMgr.SetSlot(s.hWnd, 1, 500, 1, 1, 0)");
    Take();
    // Both moves stay inside slot 1; the second must not repeat the over-in event.
    manager->DispatchMouseMove(10, 10);
    manager->DispatchMouseMove(12, 10);
    EXPECT_EQ(Take("'OnOverInItem', 'OnOverOutItem'"), "s.OnOverInItem(1,)");
    // An empty slot is no item.
    manager->DispatchMouseMove(40, 10);
    EXPECT_EQ(Take("'OnOverInItem', 'OnOverOutItem'"), "s.OnOverOutItem");
    manager->DispatchMouseMove(10, 10);
    // A refresh under a resting cursor ends the hover and starts it again. With the move before
    // it, the log therefore reads in, out, in.
    Run("wndMgr.RefreshSlot(s.hWnd)");
    EXPECT_EQ(Take("'OnOverInItem', 'OnOverOutItem'"), "s.OnOverInItem(1,) s.OnOverOutItem s.OnOverInItem(1,)");
    manager->DispatchMouseMove(300, 300);
    EXPECT_EQ(Take("'OnOverInItem', 'OnOverOutItem'"), "s.OnOverOutItem");
}

TEST_F(SlotWindowTest, SlotStateAndSelection)
{
    Run("s = Slots('s', w=64, h=32)\n"
        "wndMgr.AppendSlot(s.hWnd, 1, 0, 0, 32, 32)\n"
        "wndMgr.AppendSlot(s.hWnd, 2, 32, 0, 32, 32)\n"
        "wndMgr.SetSlot(s.hWnd, 1, 500, 1, 1, 0)");
    UI::CSlotWindow* pWindow = SlotWindow("s.hWnd");
    ASSERT_NE(pWindow, nullptr);

    // Unlocking an unlocked slot leaves it unlocked.
    ExpectNone({"wndMgr.UnlockSlot(s.hWnd, 1)"});
    EXPECT_FALSE(pWindow->GetSlotPointer(1)->IsLocked());
    // Locking is a flag and not a count: two locks are undone by the single unlock that follows.
    ExpectNone({"wndMgr.LockSlot(s.hWnd, 1)", "wndMgr.LockSlot(s.hWnd, 1)"});
    EXPECT_TRUE(pWindow->GetSlotPointer(1)->IsLocked());
    ExpectNone({"wndMgr.UnlockSlot(s.hWnd, 1)"});
    EXPECT_FALSE(pWindow->GetSlotPointer(1)->IsLocked());

    // Setting the same item again keeps its size and clears its state.
    ExpectNone({"wndMgr.DisableSlot(s.hWnd, 1)", "wndMgr.SetSlot(s.hWnd, 1, 500, 2, 3, 0)"});
    EXPECT_EQ(pWindow->GetSlotPointer(1)->dwState, 0u);
    EXPECT_EQ(pWindow->GetSlotPointer(1)->byyPlacedItemSize, 1);

    // Selecting an empty slot adds nothing; selecting a selected one removes it.
    ExpectNone({"wndMgr.SelectSlot(s.hWnd, 2)", "wndMgr.SelectSlot(s.hWnd, 9)"});
    EXPECT_EQ(EvalLong("wndMgr.GetSelectedSlotCount(s.hWnd)"), 0);
    ExpectNone({"wndMgr.SelectSlot(s.hWnd, 1)"});
    EXPECT_EQ(EvalLong("wndMgr.IsSelectedSlot(s.hWnd, 1)"), 1);
    EXPECT_EQ(EvalLong("wndMgr.GetSelectedSlotNumber(s.hWnd, 0)"), 1);
    // Indices past the end and negative ones both answer -1; with one slot selected, 0 is the sole
    // valid index.
    EXPECT_EQ(EvalLong("wndMgr.GetSelectedSlotNumber(s.hWnd, 1)"), -1);
    EXPECT_EQ(EvalLong("wndMgr.GetSelectedSlotNumber(s.hWnd, -1)"), -1);
    ExpectNone({"wndMgr.SelectSlot(s.hWnd, 1)"});
    EXPECT_EQ(EvalLong("wndMgr.GetSelectedSlotCount(s.hWnd)"), 0);

    // Clearing everything keeps the selection.
    ExpectNone({"wndMgr.SelectSlot(s.hWnd, 1)", "wndMgr.SetSlotStyle(s.hWnd, wndMgr.SLOT_STYLE_SELECT)",
                "wndMgr.ClearAllSlot(s.hWnd)"});
    // The slots are gone, but the selection still counts the number of a slot that no longer
    // exists. Code that walks the selection after a clear must allow for slots it cannot find.
    EXPECT_EQ(EvalLong("wndMgr.GetSlotCount(s.hWnd)"), 0);
    EXPECT_EQ(EvalLong("wndMgr.HasSlot(s.hWnd, 1)"), 0);
    EXPECT_EQ(EvalLong("wndMgr.GetSelectedSlotCount(s.hWnd)"), 1);
    // The clear also puts the style back to pick-up, although the select style was set just before
    // it.
    EXPECT_EQ(pWindow->GetSlotStyle(), UI::SLOT_STYLE_PICK_UP);
}

TEST_F(SlotWindowTest, CoolTimeSweepsThenPlaysItsFinish)
{
    Run("s = Slots('s', x=100, y=100, w=32, h=32)\n"
        "wndMgr.AppendSlot(s.hWnd, 1, 0, 0, 32, 32)\n"
        "wndMgr.AppendSlot(s.hWnd, 2, 32, 0, 32, 32)\n"
        "wndMgr.SetSlot(s.hWnd, 1, 500, 1, 1, 0)\n"
        "wndMgr.SetSlot(s.hWnd, 2, 501, 1, 1, 0)\n"
        "wndMgr.SetSlotCoolTime(s.hWnd, 1, 10.0, 9.5)\n"
        "wndMgr.SetSlotCoolTime(s.hWnd, 2, 10.0, 12.0)");
    UI::CSlotWindow* pWindow = SlotWindow("s.hWnd");
    ASSERT_NE(pWindow, nullptr);

    // Cool time is judged while rendering, so the frame has to be drawn before the slots are read.
    // Slot 1 has 9.5 of 10 seconds behind it, and slot 2 has 12 of 10.
    Recorder().Clear();
    manager->Render();
    // Slot 1: 95 percent done, a sliver left; slot 2 is over and cleared without a sweep.
    auto fans = Recorder().Find("DrawPrimitive");
    // The first argument of the draw call is the primitive type. The sweep is drawn as a triangle
    // fan, so dropping every other type leaves one entry for each sweeping slot.
    std::erase_if(fans, [](const auto* p) { return p->Arg(0) != DWORD(D3DPT_TRIANGLEFAN); });
    ASSERT_EQ(fans.size(), 1u);
    // The fan starts at the centre of slot 1: the left edge at 100 plus half of its 32 pixels
    // gives 116.
    EXPECT_EQ(fans[0]->DataAs<SPDTVertex>().position.x, 116.0f);
    EXPECT_EQ(pWindow->GetSlotPointer(2)->fCoolTime, 0.0f);
    // A cool time that was already over when first drawn ends silently; the finish effect is kept
    // for one that runs out after being shown.
    EXPECT_FALSE(pWindow->GetSlotPointer(2)->pFinishCoolTimeEffect);
    EXPECT_NE(pWindow->GetSlotPointer(1)->fCoolTime, 0.0f);

    // Half a second is exactly what slot 1 had left, so the next render clears its cool time and
    // creates the finish effect.
    AdvanceClock(500);
    manager->Render();
    EXPECT_EQ(pWindow->GetSlotPointer(1)->fCoolTime, 0.0f);
    ASSERT_TRUE(pWindow->GetSlotPointer(1)->pFinishCoolTimeEffect);
    // It plays once (eleven frames, two updates each) and is removed at the update after its last frame.
    for (int i = 0; i < 40 && pWindow->GetSlotPointer(1)->pFinishCoolTimeEffect; ++i)
    {
        manager->Update();
        manager->Render();
    }
    EXPECT_FALSE(pWindow->GetSlotPointer(1)->pFinishCoolTimeEffect);

    // A cool time without its elapsed part starts now (half a second after the clock started).
    ExpectNone({"wndMgr.SetSlotCoolTime(s.hWnd, 2, 5.0)"});
    // The start is stored in seconds: the clock was moved on by 500 milliseconds, which gives 0.5.
    EXPECT_EQ(pWindow->GetSlotPointer(2)->fStartCoolTime, 0.5f);
}

TEST_F(SlotWindowTest, OverlaysAndSelectedHighlight)
{
    Run("s = Slots('s', w=64, h=32)\n"
        "wndMgr.AppendSlot(s.hWnd, 1, 0, 0, 32, 32)\n"
        "wndMgr.AppendSlot(s.hWnd, 2, 32, 0, 32, 32)\n"
        "wndMgr.SetSlot(s.hWnd, 1, 500, 1, 1, 0)\n"
        "wndMgr.SetSlot(s.hWnd, 2, 501, 1, 1, 0)\n"
        "wndMgr.DisableSlot(s.hWnd, 1)\n"
        "wndMgr.LockSlot(s.hWnd, 2)");
    // Each state has its own overlay colour, and the bars come in slot order: disabled slot 1 in
    // red, then locked slot 2 in black.
    EXPECT_EQ(RenderedBarColours(), (std::vector<DWORD>{0x4cff0000, c_dwLocked}));
    Run("wndMgr.SetSlotStyle(s.hWnd, wndMgr.SLOT_STYLE_SELECT)\nwndMgr.SelectSlot(s.hWnd, 2)");
    // The white highlight belongs to slot 2 but comes before the overlays of both slots, so it
    // lies beneath the lock's dark bar.
    EXPECT_EQ(RenderedBarColours(), (std::vector<DWORD>{c_dwWhite, 0x4cff0000, c_dwLocked}));
}

TEST_F(SlotWindowTest, CountLabelsByKind)
{
    Run("s = Slots('s', w=32, h=32)\nwndMgr.AppendSlot(s.hWnd, 1, 0, 0, 32, 32)\nwndMgr.SetSlot(s.hWnd, 1, 5, 1, 1, "
        "0)");
    UI::CSlotWindow* pWindow = SlotWindow("s.hWnd");
    // The label is looked up again on every call, because setting a count can create or remove it.
    // The brackets keep an existing label with empty text apart from no label at all.
    const auto Label = [&]() -> std::string
    {
        const auto& pLine = pWindow->GetSlotPointer(1)->pNumberLine;
        return pLine ? "[" + pLine->GetNumber() + "]" : "none";
    };
    struct SCase
    {
        const char* c_szCall;
        const char* c_szLabel;
    };
    // The rows run in order on the same slot, so each starts from the label the previous one left.
    // Count 0 removes the "p" label, a plain count brings a label back, and the unknown kind 9
    // removes it again. The last row names slot 2, which does not exist, and so leaves slot 1
    // without a label.
    const SCase c_akCases[] = {
        {"wndMgr.SetSlotCount(s.hWnd, 1, 12)", "[12]"},      {"wndMgr.SetSlotCountNew(s.hWnd, 1, 1, 5)", "[m5]"},
        {"wndMgr.SetSlotCountNew(s.hWnd, 1, 2, 7)", "[g7]"}, {"wndMgr.SetSlotCountNew(s.hWnd, 1, 3, 99)", "[p]"},
        {"wndMgr.SetSlotCountNew(s.hWnd, 1, 3, 0)", "none"}, {"wndMgr.SetSlotCount(s.hWnd, 1, 3)", "[3]"},
        {"wndMgr.SetSlotCountNew(s.hWnd, 1, 9, 4)", "none"}, {"wndMgr.SetSlotCount(s.hWnd, 2, 3)", "none"},
    };
    for (const SCase& c_rkCase : c_akCases)
    {
        ExpectNone({c_rkCase.c_szCall});
        EXPECT_EQ(Label(), c_rkCase.c_szLabel) << c_rkCase.c_szCall;
    }
    // The label stays through a reset of the slot.
    ExpectNone({"wndMgr.SetSlotCount(s.hWnd, 1, 8)", "wndMgr.ClearSlot(s.hWnd, 1)"});
    EXPECT_EQ(Label(), "[8]");
}

TEST_F(SlotWindowTest, ButtonsAndSignsAreChildrenUntilTheSlotsAreCleared)
{
    Run("s = Slots('s', w=64, h=32)\n"
        "wndMgr.AppendSlot(s.hWnd, 1, 0, 0, 32, 32)\n"
        "wndMgr.AppendSlot(s.hWnd, 2, 32, 0, 32, 32)\n"
        "wndMgr.AppendSlotButton(s.hWnd, 'up.sub', 'over.sub', 'down.sub')\n"
        "wndMgr.AppendRequirementSignImage(s.hWnd, 'sign.sub')\n"
        "wndMgr.SetCoverButton(s.hWnd, 1, 'a.sub', 'b.sub', 'c.sub', 'd.sub', 1, 0)");
    UI::CSlotWindow* pWindow = SlotWindow("s.hWnd");
    const size_t uWindows = manager->GetWindowCount();
    // Two slots with a button and a sign each make four children, and the cover button of slot 1
    // is the fifth.
    EXPECT_EQ(EvalLong("wndMgr.GetChildCount(s.hWnd)"), 5);
    // The slot button floats above the cover button made after it.
    EXPECT_EQ(pWindow->GetChildren().back(), pWindow->GetSlotPointer(1)->pSlotButton);
    EXPECT_EQ(EvalLong("wndMgr.IsDisableCoverButton(s.hWnd, 1)"), 1);
    ExpectNone({"wndMgr.DisableCoverButton(s.hWnd, 1)"});
    EXPECT_EQ(EvalLong("wndMgr.IsDisableCoverButton(s.hWnd, 1)"), 0);
    // Slot 2 was never given a cover button; asking about it answers 0 and is no error.
    EXPECT_EQ(EvalLong("wndMgr.IsDisableCoverButton(s.hWnd, 2)"), 0);

    ExpectNone({"wndMgr.ShowSlotButton(s.hWnd, 2)", "wndMgr.ShowRequirementSign(s.hWnd, 2)"});
    EXPECT_TRUE(pWindow->GetSlotPointer(2)->pSlotButton->IsShow());
    EXPECT_TRUE(pWindow->GetSlotPointer(2)->pSignImage->IsShow());
    // Clearing one slot hides its button and sign but keeps both windows; the pointers read below
    // must still be valid.
    ExpectNone({"wndMgr.ClearSlot(s.hWnd, 2)"});
    EXPECT_FALSE(pWindow->GetSlotPointer(2)->pSlotButton->IsShow());
    EXPECT_FALSE(pWindow->GetSlotPointer(2)->pSignImage->IsShow());

    ExpectNone({"wndMgr.ClearAllSlot(s.hWnd)"});
    EXPECT_EQ(EvalLong("wndMgr.GetChildCount(s.hWnd)"), 0);
    // The children are detached at once, but the manager's window count is read after an update,
    // when all five must have left it.
    manager->Update();
    EXPECT_EQ(manager->GetWindowCount(), uWindows - 5);
}

TEST_F(SlotWindowTest, DestroyedFromItsOwnSlotEvent)
{
    Run("s = Slots('s', x=100, y=100, w=32, h=32)\n"
        "wndMgr.AppendSlot(s.hWnd, 1, 0, 0, 32, 32)\n"
        "wndMgr.SetSlot(s.hWnd, 1, 5, 1, 1, 0)\n"
        "wndMgr.AppendSlotButton(s.hWnd, 'up.sub', 'over.sub', 'down.sub')\n"
        "wndMgr.SetCoverButton(s.hWnd, 1, 'a.sub', 'b.sub', 'c.sub', 'd.sub', 0, 1)\n"
        "s.actions['OnSelectItemSlot'] = lambda: wndMgr.Destroy(s.hWnd)");
    // The window is destroyed by its own handler while the press is still being handled. After the
    // event returns, nothing may rely on the window being alive.
    const size_t uWindows = manager->GetWindowCount();
    manager->DispatchMouseMove(110, 110);
    manager->DispatchLeftButtonDown(110, 110);
    EXPECT_EQ(Take("'OnSelectItemSlot'"), "s.OnSelectItemSlot(1,)");
    // The release, the move away, the update and the render all come after the destruction, while
    // the manager may still remember the window as pressed or hovered. None of them may reach it.
    manager->DispatchLeftButtonUp(110, 110);
    manager->DispatchMouseMove(300, 300);
    manager->Update();
    manager->Render();
    // Three windows go: the slot window, its slot button and its cover button.
    EXPECT_EQ(manager->GetWindowCount(), uWindows - 3);
}

class GridSlotWindowTest : public SlotWindowTest
{
protected:
    void SetUp() override
    {
        // The base fixture has to be set up before Run can be used. Cells are numbered row by row,
        // column + row * 5: slot 5 is cell (0, 1), slot 7 is (2, 1), and slot 13 is (3, 2), whose
        // 1x3 item also covers (3, 3) and (3, 4).
        SlotWindowTest::SetUp();
        // A 5 by 9 grid at (100, 50).
        Run("g = Slots('g', grid=True, x=100, y=50)\n"
            "wndMgr.ArrangeSlot(g.hWnd, 0, 5, 9, 32, 32, 0, 0)\n"
            "wndMgr.SetSlot(g.hWnd, 5, 10, 1, 1, 0)\n"
            "wndMgr.SetSlot(g.hWnd, 7, 20, 1, 1, 0)\n"
            "wndMgr.SetSlot(g.hWnd, 13, 30, 1, 3, 0)\n"
            "wndMgr.RefreshSlot(g.hWnd)");
    }
    // Carries an item and moves the cursor to the middle of cell (c, r).
    void CarryOver(const char* c_szAttach, int c, int r)
    {
        // The script runs before the move, so the grid sees the new icon when the cursor arrives.
        // Passing "pass" moves the cursor and keeps what is already carried.
        Run(c_szAttach);
        manager->DispatchMouseMove(100 + c * 32 + 16, 50 + r * 32 + 16);
    }
};

TEST_F(GridSlotWindowTest, ArrangementMakesNumberedCellsAndSizesTheWindow)
{
    EXPECT_EQ(EvalLong("wndMgr.GetSlotCount(g.hWnd)"), 45);
    // The window takes its size from the arrangement: 5 * 32 = 160 wide and 9 * 32 = 288 high.
    EXPECT_EQ(EvalText("repr(wndMgr.GetWindowRect(g.hWnd))"), "(100, 50, 160, 288)");
    auto* pWindow = static_cast<UI::CGridSlotWindow*>(SlotWindow("g.hWnd"));
    const UI::SSlotData* pSlot = pWindow->GetSlotPointer(7);
    EXPECT_EQ(pSlot->ixPosition, 64);
    EXPECT_EQ(pSlot->iyPosition, 32);
    EXPECT_EQ(pWindow->GetLayout().GetCell(2, 1), pSlot);

    // Re-arranging or clearing leaves no cell behind.
    ExpectNone({"wndMgr.ArrangeSlot(g.hWnd, 100, 2, 2, 10, 10, 1, 1)"});
    EXPECT_EQ(pWindow->GetLayout().GetCells().size(), 4u);
    // Numbering starts at the given first index: cell (1, 1) of a 2 by 2 grid from 100 is 100 + 1
    // + 1 * 2 = 103.
    EXPECT_EQ(pWindow->GetLayout().GetCell(1, 1), pWindow->GetSlotPointer(103));
    ExpectNone({"wndMgr.ClearAllSlot(g.hWnd)"});
    EXPECT_TRUE(pWindow->GetLayout().GetCells().empty());
    // Hovering and carrying over a grid without cells must find no landing place and still render.
    manager->DispatchMouseMove(105, 55);
    Run("wndMgr.AttachIcon(1, 1, 1, 1, 1)");
    manager->DispatchMouseMove(106, 55);
    manager->Render();

    // Only a grid arranges; an oversized grid is refused.
    Run("s = Slots('s')");
    ExpectNone(
        {"wndMgr.ArrangeSlot(s.hWnd, 0, 5, 9, 32, 32, 0, 0)", "wndMgr.ArrangeSlot(g.hWnd, 0, -1, -1, 32, 32, 0, 0)"});
    EXPECT_NE(ErrorLog().find("wndMgr.ArrangeSlot : not a grid window"), std::string::npos);
    EXPECT_EQ(EvalLong("wndMgr.GetSlotCount(g.hWnd)"), 0);
}

TEST_F(GridSlotWindowTest, LandingHighlightColours)
{
    // Nothing is carried: no highlight.
    manager->DispatchMouseMove(110, 60);
    EXPECT_TRUE(RenderedBarColours().empty());

    struct SCase
    {
        const char* c_szCarry;
        int c, r;
        std::vector<DWORD> colours;
    };
    // The rows build on each other: use mode and the icon of the fourth row stay in force for the
    // fifth and sixth, which is why the order cannot be changed freely.
    const SCase c_akCases[] = {
        // A 1x2 item of kind 10 over the stack at slot 5 and the free cell below: white.
        {"wndMgr.AttachIcon(1, 10, 99, 1, 2)", 0, 1, {c_dwWhite}},
        // Over a different item: red.
        {"wndMgr.AttachIcon(1, 10, 99, 1, 2)", 2, 1, {c_dwRed}},
        // Picked up from its own cell: white.
        {"wndMgr.AttachIcon(1, 20, 7, 1, 1)", 2, 1, {c_dwWhite}},
        // Use mode over any cell of the 1x3 item at slot 13: the whole item, red unless usable.
        {"wndMgr.SetUseMode(g.hWnd, 1)\nwndMgr.AttachIcon(1, 40, 99, 1, 1)", 3, 4, {c_dwRed}},
        {"wndMgr.SetUsableItem(g.hWnd, 1)", 3, 3, {c_dwYellow}},
        // Use mode over a free cell falls back to the placement test.
        {"pass", 0, 8, {c_dwWhite}},
    };
    for (const SCase& c_rkCase : c_akCases)
    {
        SCOPED_TRACE(c_rkCase.c_szCarry);
        CarryOver(c_rkCase.c_szCarry, c_rkCase.c, c_rkCase.r);
        EXPECT_EQ(RenderedBarColours(), c_rkCase.colours);
    }

    // The use-mode bar covers the whole 1x3 item.
    CarryOver("pass", 3, 4);
    Recorder().Clear();
    manager->Render();
    // The highlight is the last primitive of the frame, and its first and fourth vertices are
    // opposite corners.
    const auto* pBar = Recorder().Last("DrawPrimitive");
    ASSERT_NE(pBar, nullptr);
    const SPDTVertex v0 = pBar->DataAs<SPDTVertex>();
    const SPDTVertex v3 = pBar->DataAs<SPDTVertex>(3 * sizeof(SPDTVertex));
    // The cursor is in cell (3, 4), but the bar starts at the item's own cell (3, 2): x is 100 + 3
    // * 32 = 196 and y is 50 + 2 * 32 = 114. Three cells of 32 pixels bring the bottom to 210.
    EXPECT_EQ(v0.position.x, 196.0f);
    EXPECT_EQ(v0.position.y, 114.0f);
    EXPECT_EQ(v3.position.x, 228.0f);
    EXPECT_EQ(v3.position.y, 210.0f);
}

TEST_F(GridSlotWindowTest, DropLandsOnTheBestCell)
{
    // Pick up the item of slot 5 and drop it back on its own cell, then onto the cell under the 1x3 item.
    manager->DispatchMouseMove(116, 82);
    manager->DispatchLeftButtonDown(116, 82);
    Run("wndMgr.AttachIcon(1, 10, 5, 1, 1)");
    Take();
    // Moving 14 pixels down is enough for a drag but stays in cell (0, 1), so the item is dropped
    // on the cell it came from.
    manager->DispatchMouseMove(116, 96);
    manager->DispatchLeftButtonUp(116, 96);
    EXPECT_EQ(Take("'OnSelectEmptySlot', 'OnSelectItemSlot'"), "g.OnSelectItemSlot(5,)");

    manager->DispatchLeftButtonDown(116, 96);
    Take();
    manager->DispatchMouseMove(100 + 3 * 32 + 16, 50 + 4 * 32 + 16);
    manager->DispatchLeftButtonUp(100 + 3 * 32 + 16, 50 + 4 * 32 + 16);
    // The drop is on cell (3, 4), number 23, but the event names slot 13, where the item covering
    // that cell is placed.
    EXPECT_EQ(Take("'OnSelectEmptySlot', 'OnSelectItemSlot'"), "g.OnSelectItemSlot(13,)");
}

TEST_F(SlotWindowTest, ModuleRowsRefuseOtherKindsAndBadArguments)
{
    Run("t = Rec('t')\ns = Slots('s')\nwndMgr.AppendSlot(s.hWnd, 1, 0, 0, 32, 32)");
    // The calls fail for different reasons: a window that is no slot window, a colour of three
    // items, a colour given as a list, an unsuitable rotation, missing arguments or a string for a
    // time. All must yield None, and none may place an item in slot 1.
    ExpectNone({"wndMgr.AppendSlot(t.hWnd, 1, 0, 0, 32, 32)", "wndMgr.HasSlot(t.hWnd, 1)",
                "wndMgr.GetSlotCount(t.hWnd)", "wndMgr.SetSlot(t.hWnd, 1, 5, 1, 1, 0)",
                "wndMgr.SetSlot(s.hWnd, 1, 5, 1, 1, 0, (1.0, 0.5, 0.5))",
                "wndMgr.SetSlot(s.hWnd, 1, 5, 1, 1, 0, [1.0, 0.5, 0.5, 1.0])", "wndMgr.SetSlot(s.hWnd, 1, 5, 1, 1, 77)",
                "wndMgr.SetSlotBaseImage(t.hWnd, 'a.tga', 1.0, 1.0, 1.0, 1.0)", "wndMgr.SetToggleSlot(1, 2, 3)",
                "wndMgr.LockSlot(s.hWnd)", "wndMgr.SetSlotCoolTime(s.hWnd, 1, 5.0, 'x')"});
    EXPECT_EQ(EvalLong("wndMgr.HasSlot(s.hWnd, 1)"), 1);
    EXPECT_FALSE(SlotWindow("s.hWnd")->GetSlotPointer(1)->isItem);
    EXPECT_NE(ErrorLog().find("wndMgr.ArrangeSlot : not a slot window"), std::string::npos);
    ExpectNone({"wndMgr.SetSlot(s.hWnd, 1, 5, 1, 1, 0, (1.0, 0.5, 0.5, 1.0))"});
    EXPECT_TRUE(SlotWindow("s.hWnd")->GetSlotPointer(1)->isItem);
}
} // namespace
