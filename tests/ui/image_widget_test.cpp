/*
 * Drives the image-bearing widgets through wndMgr script calls and then checks the C++ widget
 * behind each window handle. Most tests run a script that creates a window and sets it up, fetch
 * the typed object with Widget<T>, and compare sizes, positions or frames. Animation tests also
 * step the window manager by hand, since one manager update is the unit that frame delays count
 * in. The number line tests share a small set of digit images with unequal widths, so alignment
 * errors show up as wrong x positions.
 */
#include "graphics/state/StateManager.h"
#include "tests/ui/WidgetFixture.h"
#include "ui/widget/ImageBox.h"
#include "ui/widget/NumberLine.h"

namespace
{
class ImageWidgetTest : public testsupport::WidgetTest
{
};

TEST_F(ImageWidgetTest, LoadImageSizesTheBoxAndAnEmptyNameKeepsTheOldImage)
{
    WriteImage("a.bmp", 33, 21);
    Run("i = W('ImageBox', 'i', x=5, y=6)\nwndMgr.LoadImage(i.hWnd, 'a.bmp')");
    auto* pBox = Widget<UI::CImageBox>("i.hWnd");
    ASSERT_NE(pBox, nullptr);
    EXPECT_EQ(EvalText("repr((wndMgr.GetWidth(i.hWnd), wndMgr.GetHeight(i.hWnd)))"), "(33, 21)");
    EXPECT_EQ(pBox->CWindow::GetWidth(), 33);
    // The window's x=5 reaches the image instance as well, so the picture is drawn where the
    // window stands.
    EXPECT_EQ(pBox->GetImageInstance()->GetPosition().x, 5.0f);
    const CGraphicImageInstance* pBefore = pBox->GetImageInstance();

    // An empty name is refused with the current instance left in place, which the pointer
    // comparison below proves; a name that cannot be loaded does replace it.
    EXPECT_EQ(EvalText("Raised(lambda: wndMgr.LoadImage(i.hWnd, ''))"),
              "RuntimeError: Failed to load image (filename: )");
    EXPECT_EQ(pBox->GetImageInstance(), pBefore);
    EXPECT_EQ(pBox->GetWidth(), 33);

    // A missing file leaves a new, empty instance.
    EXPECT_EQ(EvalText("Raised(lambda: wndMgr.LoadImage(i.hWnd, 'none.bmp'))"),
              "RuntimeError: Failed to load image (filename: none.bmp)");
    EXPECT_EQ(pBox->GetWidth(), 0);
    // Not an image box: silent.
    Run("b = W('Box', 'b')");
    ExpectNone({"wndMgr.LoadImage(b.hWnd, 'a.bmp')", "wndMgr.GetWidth(b.hWnd)",
                "wndMgr.SetDiffuseColor(b.hWnd, 1.0, "
                "1.0, 1.0, 1.0)"});
}

TEST_F(ImageWidgetTest, ExpandedBoxScalesItsWindow)
{
    WriteImage("a.bmp", 33, 33);
    // The image is loaded before scale, origin and rendering rectangle are set, because the
    // expected values below are all derived from its 33 x 33 size.
    Run("e = W('ExpandedImageBox', 'e')\nwndMgr.LoadImage(e.hWnd, 'a.bmp')\nwndMgr.SetScale(e.hWnd, 2.0, 0.5)\n"
        "wndMgr.SetOrigin(e.hWnd, 16.0, 16.0)\nwndMgr.SetRotation(e.hWnd, 90.0)\n"
        "wndMgr.SetRenderingRect(e.hWnd, 0.0, 0.0, -0.5, 0.0)\nwndMgr.SetRenderingMode(e.hWnd, "
        "wndMgr.RENDERING_MODE_MODULATE)");
    auto* pBox = Widget<UI::CExpandedImageBox>("e.hWnd");
    ASSERT_NE(pBox, nullptr);
    // The script sees the scaled window: 33 * 2.0 = 66 and 33 * 0.5 = 16.5, cut to 16. The box's
    // own GetWidth below still gives the unscaled image width of 33.
    EXPECT_EQ(EvalText("repr((wndMgr.GetWindowWidth(e.hWnd), wndMgr.GetWindowHeight(e.hWnd)))"), "(66, 16)");
    EXPECT_EQ(pBox->GetWidth(), 33);
    auto* pInstance = static_cast<CGraphicExpandedImageInstance*>(pBox->GetImageInstance());
    EXPECT_TRUE(pInstance->IsType(CGraphicExpandedImageInstance::Type()));
    EXPECT_EQ(pInstance->GetOrigin().x, 16.0f);
    // The rectangle's fractions are multiplied by the image size and cut toward zero: 33 * -0.5 =
    // -16.5 becomes -16, where rounding down would give -17.
    EXPECT_EQ(pInstance->GetRenderingRect().right, -16);

    // Type answers stay the class's own; the functions check the kind on the object.
    EXPECT_TRUE(pBox->IsType(UI::CExpandedImageBox::Type()));
    EXPECT_FALSE(pBox->IsType(UI::CWindow::Type()));
    Run("i = W('ImageBox', 'i')\nwndMgr.LoadImage(i.hWnd, 'a.bmp')");
    // A plain image box ignores the calls meant for expanded ones without raising, and its window
    // keeps the image's width of 33.
    ExpectNone({"wndMgr.SetScale(i.hWnd, 2.0, 2.0)", "wndMgr.SetRenderingMode(i.hWnd, 3)",
                "wndMgr.SetRenderingRect(i.hWnd, 0.0, 0.0, 1.0, 1.0)"});
    EXPECT_EQ(EvalLong("wndMgr.GetWindowWidth(i.hWnd)"), 33);

    // The box's instance goes back to the expanded pool with the window.
    Run("wndMgr.Destroy(e.hWnd)");
    manager->Update();
    // The pool hands out the instance that was returned last, so getting the same pointer proves
    // that the box gave it back. The test now owns it and has to delete it.
    EXPECT_EQ(CGraphicExpandedImageInstance::New(), pInstance);
    CGraphicExpandedImageInstance::Delete(pInstance);
}

TEST_F(ImageWidgetTest, AnimationBoxEndsAFrameRoundEverySixUpdatesAtDelayTwo)
{
    for (const char* c_szName : {"f0.bmp", "f1.bmp", "f2.bmp"})
        WriteImage(c_szName, 8, 8);
    // The name without a file adds no frame, so four appended names give three frames.
    Run("a = W('AniImageBox', 'a')\nfor f in ('f0.bmp', 'f1.bmp', 'missing.bmp', 'f2.bmp'):\n"
        "    wndMgr.AppendImage(a.hWnd, f)\nwndMgr.SetDelay(a.hWnd, 2.0)");
    auto* pBox = Widget<UI::CAniImageBox>("a.hWnd");
    ASSERT_NE(pBox, nullptr);
    EXPECT_EQ(pBox->GetFrameCount(), 3u);
    EXPECT_LT(pBox->GetCurrentFrame(), 3);
    // Start from frame 0, and drop the events recorded so far so that the loop sees only its own.
    pBox->ResetFrame();
    Take();

    std::string frames;
    std::vector<int> endFrames;
    for (int i = 1; i <= 18; ++i)
    {
        manager->Update();
        frames += char('0' + pBox->GetCurrentFrame());
        if (!Take("'OnEndFrame'").empty())
            endFrames.push_back(i);
    }
    // With a delay of 2 the frame moves on every second update: 0 after update 1, 1 after 2 and 3,
    // 2 after 4 and 5, then back to 0 on update 6. That wrap is what raises OnEndFrame.
    EXPECT_EQ(frames, "011220011220011220");
    EXPECT_EQ(endFrames, (std::vector<int>{6, 12, 18}));

    // Hidden, it stands still.
    Run("wndMgr.Hide(a.hWnd)");
    manager->Update();
    manager->Update();
    // The 18th update had just wrapped to frame 0, and hidden updates neither advance it nor raise
    // the event.
    EXPECT_EQ(pBox->GetCurrentFrame(), 0);
    EXPECT_EQ(Take("'OnEndFrame'"), "");
}

TEST_F(ImageWidgetTest, AnimationBoxWithoutFramesEndsEveryDelayUpdates)
{
    Run("a = W('AniImageBox', 'a')\nwndMgr.SetDelay(a.hWnd, 3.0)");
    int iEnds = 0;
    for (int i = 0; i < 9; ++i)
    {
        manager->Update();
        iEnds += Take("'OnEndFrame'").empty() ? 0 : 1;
    }
    // Without any frames the delay still runs and each expiry counts as the end of a round: 9
    // updates / 3 = 3 events.
    EXPECT_EQ(iEnds, 3);
    // A wild delay is no crash.
    ExpectNone({"wndMgr.SetDelay(a.hWnd, 1e30)", "wndMgr.SetDelay(a.hWnd, float('nan'))"});
}

TEST_F(ImageWidgetTest, MarkBoxWithoutAMarkPageIsEmpty)
{
    Run("m = W('MarkBox', 'm', w=50, h=50)\nwndMgr.MarkBox_SetImageFilename(m.hWnd, 'mark/none.tga')\n"
        "wndMgr.MarkBox_SetIndex(m.hWnd, 3)\nwndMgr.MarkBox_SetScale(m.hWnd, 2.0)\n"
        "wndMgr.MarkBox_SetDiffuseColor(m.hWnd, 1.0, 0.0, 0.0, 1.0)");
    // These two calls accept whatever they are given, even no arguments, and return None.
    ExpectNone({"wndMgr.MarkBox_SetImage(1, 2, 3)", "wndMgr.MarkBox_Load()"});
    auto* pBox = Widget<UI::CMarkBox>("m.hWnd");
    ASSERT_NE(pBox, nullptr);
    ASSERT_NE(pBox->GetMarkInstance(), nullptr);
    EXPECT_EQ(pBox->GetMarkInstance()->GetImageFileName(), "mark/none.tga");
    // The size follows the mark image and not the w=50, h=50 the window was created with, so a
    // mark without a page collapses the window to nothing.
    EXPECT_EQ(EvalText("repr((wndMgr.GetWindowWidth(m.hWnd), wndMgr.GetWindowHeight(m.hWnd)))"), "(0, 0)");
}

class NumberLineTest : public testsupport::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // All three sub-images cut from this one sheet and differ in width: 7, 8 and 4 pixels. No
        // file is written for '9' or '?', which the skipping test relies on.
        WriteImage("num/digits.bmp", 32, 16);
        WriteSubImage("num/7.sub", "digits.bmp", 7, 10);
        WriteSubImage("num/8.sub", "digits.bmp", 8, 10);
        WriteSubImage("num/slash.sub", "digits.bmp", 4, 10);
    }
};

TEST_F(NumberLineTest, RightAlignedDigitsEndAtTheWindowsX)
{
    // The 'x' in the text has no image and takes no space, so only 7 and 8 are laid out.
    Run("n = W('NumberLine', 'n', x=100, y=20)\nwndMgr.SetPath(n.hWnd, 'num/')\n"
        "wndMgr.SetNumberHorizontalAlignRight(n.hWnd)\nwndMgr.SetNumber(n.hWnd, '7x8')\nwndMgr.UpdateRect(n.hWnd)");
    auto* pLine = Widget<UI::CNumberLine>("n.hWnd");
    ASSERT_NE(pLine, nullptr);
    ASSERT_EQ(pLine->GetImages().size(), 2u);
    EXPECT_EQ(pLine->GetTotalWidth(), 15);
    // Right alignment ends the line at the window's x: 100 - (7 + 8) = 85 for the first digit, and
    // 85 + 7 = 92 for the second.
    EXPECT_EQ(pLine->GetImages()[0]->GetPosition().x, 85.0f);
    EXPECT_EQ(pLine->GetImages()[1]->GetPosition().x, 92.0f);
    EXPECT_EQ(pLine->GetImages()[1]->GetPosition().y, 20.0f);

    Run("wndMgr.SetNumberHorizontalAlignCenter(n.hWnd)\nwndMgr.UpdateRect(n.hWnd)");
    // Centring takes half the width in whole numbers: 15 / 2 = 7, so the line starts at 100 - 7 =
    // 93.
    EXPECT_EQ(pLine->GetImages()[0]->GetPosition().x, 93.0f);
}

TEST_F(NumberLineTest, SameTextBuildsOnceAndMissingFilesAreSkipped)
{
    Run("n = W('NumberLine', 'n')\nwndMgr.SetPath(n.hWnd, 'num/')\nwndMgr.SetNumber(n.hWnd, '7/9?8')");
    auto* pLine = Widget<UI::CNumberLine>("n.hWnd");
    ASSERT_NE(pLine, nullptr);
    // '7', '/' and '8' have files; '9' and '?' have image names but no file, and are left out.
    ASSERT_EQ(pLine->GetImages().size(), 3u);
    const CGraphicImageInstance* pFirst = pLine->GetImages()[0];
    Run("wndMgr.SetNumber(n.hWnd, '7/9?8')");
    EXPECT_EQ(pLine->GetImages()[0], pFirst);
    EXPECT_EQ(pLine->GetNumber(), "7/9?8");
    Run("wndMgr.SetNumber(n.hWnd, '')");
    EXPECT_TRUE(pLine->GetImages().empty());
    EXPECT_EQ(pLine->GetTotalWidth(), 0);
}

TEST_F(NumberLineTest, ImageNamesOfTheCharacters)
{
    const std::pair<char, const char*> c_akNames[] = {
        {'0', "0.sub"},     {'9', "9.sub"},       {':', "colon.sub"}, {'?', "questionmark.sub"},
        {'/', "slash.sub"}, {'%', "percent.sub"}, {'+', "plus.sub"},  {'g', "g.sub"},
        {'m', "m.sub"},     {'p', "p.sub"},       {'x', ""},          {'-', ""},
    };
    // Characters outside the known set map to an empty name, which stands for no image.
    for (const auto& [c, c_szName] : c_akNames)
        EXPECT_EQ(UI::GetNumberLineImageName(c), c_szName) << c;
}

TEST_F(NumberLineTest, LabelWithAParentIsPlacedFromItsOwnRectangle)
{
    Run("p = Rec('p', x=40, y=30, w=100, h=100)");
    // This label is built directly on a parent instead of through the window manager. It takes its
    // origin from the parent but is not entered in its child list.
    UI::CNumberLine label(Window("p.hWnd"));
    label.SetPath("num/");
    label.SetNumber("78");
    label.SetPosition(5, 6);
    // Parent and label offsets add up: x is 40 + 5 = 45, the next digit is 7 further at 52, and y
    // is 30 + 6 = 36.
    EXPECT_EQ(label.GetImages()[0]->GetPosition().x, 45.0f);
    EXPECT_EQ(label.GetImages()[1]->GetPosition().x, 52.0f);
    EXPECT_EQ(label.GetImages()[0]->GetPosition().y, 36.0f);
    EXPECT_EQ(Window("p.hWnd")->GetChildCount(), 0u);
}
} // namespace
