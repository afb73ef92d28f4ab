/*
 * Renders a small window tree on a recording device and checks what the static outline switch
 * adds: no draws while it is off, and one line-list draw for each shown window while it is on.
 */
#include "graphics/screen/Screen.h"
#include "tests/graphics/DeviceFixture.h"
#include "ui/window/Window.h"

namespace
{
class WindowOutlineTest : public testsupport::DeviceFixture
{
protected:
    void TearDown() override
    {
        // The flag is static, so if left on it would outline windows in later tests too.
        UI::CWindow::SetOutlineFlag(0);
        DeviceFixture::TearDown();
    }
};

TEST_F(WindowOutlineTest, ShownWindowsOutlineTheirRectangleWhileTheSwitchIsOn)
{
    ASSERT_EQ(CreateWindowed(), UINT(CGraphicDevice::CREATE_OK));
    UI::CWindow root(nullptr);
    UI::CWindow shown(nullptr);
    UI::CWindow hidden(nullptr);
    root.AddChild(&shown);
    root.AddChild(&hidden);
    root.Show();
    shown.Show();
    shown.SetSize(30, 20);
    shown.SetPosition(10, 5);

    Recorder().Clear();
    root.Render();
    EXPECT_EQ(Recorder().Count("DrawPrimitive"), 0u);

    UI::CWindow::SetOutlineFlag(1);
    root.Render();
    const auto draws = Recorder().Find("DrawPrimitive");
    ASSERT_EQ(draws.size(), 2u); // the root (an empty rectangle) and the shown child
    EXPECT_EQ(draws[1]->Arg(0), DWORD(D3DPT_LINELIST));
    const auto first = draws[1]->DataAs<SPDTVertex>(0);
    const auto last = draws[1]->DataAs<SPDTVertex>(5 * sizeof(SPDTVertex));
    EXPECT_EQ(first.position, D3DXVECTOR3(10, 5, 0));
    // Vertex 5 is the opposite corner: 10 + 30 = 40 and 5 + 20 = 25.
    EXPECT_EQ(last.position, D3DXVECTOR3(40, 25, 0));
    EXPECT_EQ(first.diffuse, 0xffffffffu);
}
} // namespace
