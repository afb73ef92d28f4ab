/*
 * Creates simple shape widgets from script and checks the colours and positions of the vertices
 * they hand to the recorded device. Each test sets up its windows with Run, then RenderedVertices
 * draws one of them and returns its vertices in draw order, which lets a test tell a fill from its
 * edges. The recorder is shared, so every render starts by clearing it.
 */
#include "graphics/state/StateManager.h"
#include "tests/ui/WidgetFixture.h"
#include "ui/widget/SimpleWidgets.h"

namespace
{
class SimpleWidgetTest : public testsupport::WidgetTest
{
protected:
    // The vertices (x, y, colour) of the draws one render of the window makes.
    std::vector<std::tuple<float, float, DWORD>> RenderedVertices(const char* c_szWindow)
    {
        STATEMANAGER.BeginScene();
        // Clearing after BeginScene drops whatever was recorded earlier, so the vertices collected
        // below come from this one window.
        Recorder().Clear();
        Window(c_szWindow)->Render();
        STATEMANAGER.EndScene();
        std::vector<std::tuple<float, float, DWORD>> vertices;
        for (const auto* pCall : Recorder().Find("DrawPrimitive"))
            for (UINT i = 0; i < pCall->VertexCount(); ++i)
            {
                const SPDTVertex v = pCall->DataAs<SPDTVertex>(i * sizeof(SPDTVertex));
                vertices.emplace_back(v.position.x, v.position.y, v.diffuse);
            }
        return vertices;
    }
};

TEST_F(SimpleWidgetTest, SetColorTakesOneColourOrThreeForABar3D)
{
    Run("box = W('Box', 'box')\nbar3 = W('Bar3D', 'bar3')\nwndMgr.SetColor(box.hWnd, 0x80ff0000)");
    EXPECT_EQ(Widget<UI::CBox>("box.hWnd")->GetColor(), 0x80ff0000u);

    auto* pBar = Widget<UI::CBar3D>("bar3.hWnd");
    ASSERT_NE(pBar, nullptr);
    EXPECT_TRUE(pBar->IsType(UI::CBar3D::Type()));
    EXPECT_TRUE(pBar->IsType(UI::CWindow::Type()));
    Run("wndMgr.SetWindowSize(bar3.hWnd, 10, 10)");
    const auto before = RenderedVertices("bar3.hWnd");
    // A 3D bar takes neither one colour nor two: both calls must yield None and leave the drawn
    // vertices exactly as they were.
    ExpectNone({"wndMgr.SetColor(bar3.hWnd, 0xff112233)", "wndMgr.SetColor(bar3.hWnd, 1, 2)"});
    EXPECT_EQ(RenderedVertices("bar3.hWnd"), before);

    ExpectNone({"wndMgr.SetColor(bar3.hWnd, 0xff000001, 0xff000002, 0xff000003)"});
    const auto after = RenderedVertices("bar3.hWnd");
    ASSERT_FALSE(after.empty());
    // Fill first, then top and left edges, then bottom and right edges.
    EXPECT_EQ(std::get<2>(after.front()), 0xff000003u);
    EXPECT_EQ(std::get<2>(after.back()), 0xff000002u);
    bool bHasLeftColour = false;
    for (const auto& v : after)
        bHasLeftColour |= std::get<2>(v) == 0xff000001u;
    EXPECT_TRUE(bHasLeftColour);
}

TEST_F(SimpleWidgetTest, LineRunsFromTopLeftToBottomRight)
{
    // With width 0 the line is vertical, so both ends share one x and their y differs by the
    // height, 20.
    Run("l = W('Line', 'l', x=10, y=20, w=0, h=20)\nwndMgr.SetColor(l.hWnd, 0xff00ff00)");
    auto vertices = RenderedVertices("l.hWnd");
    ASSERT_EQ(vertices.size(), 2u);
    EXPECT_EQ(std::get<0>(vertices[0]), std::get<0>(vertices[1]));
    EXPECT_EQ(std::get<1>(vertices[1]) - std::get<1>(vertices[0]), 20.0f);
    EXPECT_EQ(std::get<2>(vertices[0]), 0xff00ff00u);

    // The end point follows the window's size: 30 by 20 moves it 30 right and 20 down from the
    // start.
    Run("wndMgr.SetWindowSize(l.hWnd, 30, 20)\nwndMgr.UpdateRect(l.hWnd)");
    vertices = RenderedVertices("l.hWnd");
    ASSERT_EQ(vertices.size(), 2u);
    EXPECT_EQ(std::get<0>(vertices[1]) - std::get<0>(vertices[0]), 30.0f);
    EXPECT_EQ(std::get<1>(vertices[1]) - std::get<1>(vertices[0]), 20.0f);
}

TEST_F(SimpleWidgetTest, BoxesAndBarsDrawInTheirColourWithoutScriptCalls)
{
    Run("box = W('Box', 'box', w=10, h=10)\nbar = W('Bar', 'bar', w=10, h=10)");
    EXPECT_EQ(Widget<UI::CBar>("bar.hWnd")->GetColor(), 0xff000000u);
    // Empties the event log, so the last check sees just the events raised by the renders in the
    // loop.
    Take();
    for (const char* c_szWindow : {"box.hWnd", "bar.hWnd"})
    {
        const auto vertices = RenderedVertices(c_szWindow);
        ASSERT_FALSE(vertices.empty()) << c_szWindow;
        for (const auto& v : vertices)
            EXPECT_EQ(std::get<2>(v), 0xff000000u);
    }
    EXPECT_EQ(Take("'OnRender'"), "");
}
} // namespace
