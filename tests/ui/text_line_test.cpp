/*
 * Tests the text line widget through its script calls: size, font, colour, alignment and the
 * cursor position under the mouse. The fixture creates one line at (100, 40) and keeps a pointer
 * to it, so a test can set values from script and read them back from the text instance. The fixed
 * rasteriser makes each character 8 pixels wide, which lets the expected sizes and positions be
 * worked out by hand.
 */
#include "graphics/state/StateManager.h"
#include "tests/ui/WidgetFixture.h"
#include "ui/widget/TextLine.h"

#include <algorithm>

namespace
{
class TextLineTest : public testsupport::FontWidgetTest
{
protected:
    void SetUp() override
    {
        FontWidgetTest::SetUp();
        Run("t = W('TextLine', 't', x=100, y=40, w=50, h=20)\nwndMgr.SetFontName(t.hWnd, 'arial:12')");
        m_pLine = Widget<UI::CTextLine>("t.hWnd");
        ASSERT_NE(m_pLine, nullptr);
    }
    bool HasResource(const char* c_szName)
    {
        return m_resources->FindResourcePointer(m_resources->GetResourceNameCRC(c_szName)) != nullptr;
    }
    // The smallest and largest x of what one render of the line draws.
    std::pair<float, float> DrawnSpan()
    {
        // Screen pixels, as the interface draws: text out of the view is not drawn at all.
        CGraphicBase::SetOrtho2D(800.0f, 600.0f, 400.0f);
        STATEMANAGER.BeginScene();
        Recorder().Clear();
        m_pLine->Render();
        STATEMANAGER.EndScene();
        // The bounds start inverted, so a render that draws nothing returns a minimum above the
        // maximum and cannot pass for a real span.
        float fMin = 1e9f, fMax = -1e9f;
        for (const auto& call : Recorder().Calls())
            if (call.Name().starts_with("Draw") && call.stride == sizeof(SPDTVertex))
                for (UINT i = 0; i < call.VertexCount(); ++i)
                {
                    const float x = call.DataAs<SPDTVertex>(i * sizeof(SPDTVertex)).position.x;
                    fMin = std::min(fMin, x);
                    fMax = std::max(fMax, x);
                }
        return {fMin, fMax};
    }

    UI::CTextLine* m_pLine = nullptr;
};

TEST_F(TextLineTest, TextSizeAndDefaults)
{
    // 0.78 of each channel, opaque.
    EXPECT_EQ(m_pLine->GetTextInstance().GetColor() & 0xff000000u, 0xff000000u);
    // 0.78 * 255 is 198.9; the tolerance of 1 accepts either way of rounding it.
    EXPECT_NEAR(double(m_pLine->GetTextInstance().GetColor() & 0xff), 0.78 * 255, 1.0);
    Run("wndMgr.SetText(t.hWnd, 'abc')");
    EXPECT_EQ(EvalText("wndMgr.GetText(t.hWnd)"), "abc");
    EXPECT_EQ(EvalText("repr(wndMgr.GetTextSize(t.hWnd))"), "(24, 12)");
    Take();
    manager->Update();
    STATEMANAGER.BeginScene();
    manager->Render();
    STATEMANAGER.EndScene();
    EXPECT_EQ(Take("'OnUpdate', 'OnRender'"), "");
}

TEST_F(TextLineTest, AFontChangeKeepsSizeAndCursorValid)
{
    // The fixed rasteriser: 8 pixels a character, the font's size as height. The mouse stands over the second one.
    Run("wndMgr.SetText(t.hWnd, 'abc')");
    // The mouse is 13 pixels into the text, and 13 / 8 falls on character 1.
    manager->SetMousePosition(113, 45);
    const auto Answers = [this]
    { return EvalText("repr((wndMgr.GetTextSize(t.hWnd), wndMgr.GetCursorPosition(t.hWnd)))"); };
    // Size and cursor are asked for straight after a font change and again after an update, so
    // neither may depend on a frame passing first. Empty text has width 0 but keeps the font's
    // height, and its cursor position is -1.
    const std::pair<const char*, const char*> steps[] = {
        {"", "((24, 12), 1)"},
        {"wndMgr.SetFontName(t.hWnd, 'arial:20')", "((24, 20), 1)"},
        {"", "((24, 20), 1)"}, // a frame later
        {"wndMgr.SetFontName(t.hWnd, 'arial:20')", "((24, 20), 1)"},
        {"wndMgr.SetText(t.hWnd, '')\nwndMgr.SetFontName(t.hWnd, 'arial:12')", "((0, 12), -1)"},
    };
    for (const auto& [c_szStep, c_szAnswer] : steps)
    {
        // An empty step stands for one frame instead of a script call.
        if (*c_szStep)
            Run(c_szStep);
        else
            manager->Update();
        EXPECT_EQ(Answers(), c_szAnswer) << c_szStep;
    }
}

TEST_F(TextLineTest, FontNameAlwaysGetsTheExtension)
{
    EXPECT_TRUE(HasResource("arial:12.fnt"));
    Run("wndMgr.SetFontName(t.hWnd, 'tahoma:9.fnt')");
    // The extension is appended even when the name already ends with it.
    EXPECT_TRUE(HasResource("tahoma:9.fnt.fnt"));
}

TEST_F(TextLineTest, FontColorByItemCount)
{
    Run("wndMgr.SetFontColor(t.hWnd, 0x80112233)");
    EXPECT_EQ(m_pLine->GetTextInstance().GetColor(), 0x80112233u);
    Run("wndMgr.SetFontColor(t.hWnd, 1.0, 0.5, 0.0)");
    // Three floats give an opaque colour, and channels are cut, not rounded: 0.5 * 255 = 127.5
    // becomes 0x7f.
    EXPECT_EQ(m_pLine->GetTextInstance().GetColor(), 0xffff7f00u);
    // Two or four channels, a string as a channel and a missing colour are all refused, and the
    // last valid colour stays.
    ExpectNone({"wndMgr.SetFontColor(t.hWnd, 1.0, 0.5)", "wndMgr.SetFontColor(t.hWnd, 0.0, 0.0, 0.0, 0.0)",
                "wndMgr.SetFontColor(t.hWnd, 'x', 0.0, 0.0)", "wndMgr.SetFontColor(t.hWnd)"});
    EXPECT_EQ(m_pLine->GetTextInstance().GetColor(), 0xffff7f00u);
}

TEST_F(TextLineTest, AnchoredAtTheRightEdgeUnderArabic)
{
    Run("wndMgr.SetText(t.hWnd, 'ab')");
    auto [fLeft, fRight] = DrawnSpan();
    EXPECT_NEAR(fLeft, 100.0f, 1.0f);
    // Two characters of 8 pixels end at 100 + 16 = 116.
    EXPECT_NEAR(fRight, 116.0f, 1.0f);

    // Under code page 1256 the text ends at the window's right edge, 100 + 50 = 150, and so begins
    // at 134. The text is set and the rectangle updated again before the line is measured.
    SetDefaultCodePage(1256);
    Run("wndMgr.SetText(t.hWnd, 'ab')\nwndMgr.UpdateRect(t.hWnd)");
    std::tie(fLeft, fRight) = DrawnSpan();
    EXPECT_NEAR(fLeft, 134.0f, 1.0f);
    EXPECT_NEAR(fRight, 150.0f, 1.0f);
}

TEST_F(TextLineTest, CursorPositionUnderTheMouse)
{
    Run("wndMgr.SetText(t.hWnd, 'abcdef')");
    // The cursor is 26 pixels into the text. The script answer must match what the instance gives
    // for that offset, so the window's own x has to be subtracted first.
    manager->DispatchMouseMove(100 + 8 * 3 + 2, 45);
    EXPECT_EQ(EvalLong("wndMgr.GetCursorPosition(t.hWnd)"),
              m_pLine->GetTextInstance().PixelPositionToCharacterPosition(26));
}

TEST_F(TextLineTest, SettersReachTheInstanceAndOtherKindsAreRefused)
{
    ExpectNone({"wndMgr.SetMax(t.hWnd, 5)", "wndMgr.SetHorizontalAlign(t.hWnd, wndMgr.TEXT_HORIZONTAL_ALIGN_RIGHT)",
                "wndMgr.SetVerticalAlign(t.hWnd, wndMgr.TEXT_VERTICAL_ALIGN_BOTTOM)", "wndMgr.SetSecret(t.hWnd, 2)",
                "wndMgr.SetOutline(t.hWnd, 0)", "wndMgr.SetFeather(t.hWnd, 1)", "wndMgr.SetMultiLine(t.hWnd, 0)",
                "wndMgr.SetLimitWidth(t.hWnd, 100.0)", "wndMgr.ShowCursor(t.hWnd)", "wndMgr.HideCursor(t.hWnd)",
                "wndMgr.SetMax(t.hWnd)"});
    // Of all these setters the horizontal alignment is the one read back; for the others it is
    // enough that the call yields None, even for SetMax without a value.
    EXPECT_EQ(m_pLine->GetTextInstance().GetHorizontalAlign(), 3);

    // A box is a valid window but not a text line, so the text calls yield None instead of
    // treating it as one.
    Run("b = W('Box', 'b')");
    ExpectNone({"wndMgr.SetText(b.hWnd, 'x')", "wndMgr.GetText(b.hWnd)", "wndMgr.SetFontColor(b.hWnd, 1)",
                "wndMgr.GetTextSize(b.hWnd)", "wndMgr.SetFontName(b.hWnd, 'arial:9')"});
    EXPECT_EQ(EvalText("wndMgr.GetHyperlink()"), "");
}
} // namespace
