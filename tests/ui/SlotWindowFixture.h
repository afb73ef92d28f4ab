/*
 * Lets a test drive slot windows from script and watch both their events and what they draw, at a
 * time it controls. SetUp puts the clock and the simulated graphics in place before the window
 * fixture, then loads the script and makes the device; the test moves time with AdvanceClock.
 */
#pragma once
// The window fixture with a headless device, the script drawing object, an injected running clock and the script
// classes Slots (a slot or grid slot window recording its slot events into "events") and Mouse (the mouse handler).
#include "foundation/timer/Timer.h"
#include "platform/Clock.h"
#include "tests/graphics/DeviceFixture.h"
#include "tests/ui/WindowFixture.h"
#include "ui/graphic/PythonGraphic.h"
#include "ui/slot/GridSlotWindow.h"

namespace testsupport
{
// Builds on Rec, so it can run only after the window fixture's SetUp. The outer lambda fixes each
// event name as its handler is made; with a single lambda every handler would report the last name
// in the list.
inline constexpr const char* c_szSlotScript = R"(
class Slots(Rec):
    def __init__(self, name, grid=False, x=0, y=0, w=0, h=0):
        self.name = name
        self.answers = {}
        self.actions = {}
        register = wndMgr.RegisterGridSlotWindow if grid else wndMgr.RegisterSlotWindow
        self.hWnd = register(self, 'UI')
        wndMgr.SetName(self.hWnd, name)
        wndMgr.SetWindowSize(self.hWnd, w, h)
        wndMgr.SetWindowPosition(self.hWnd, x, y)
        wndMgr.Show(self.hWnd)

for _event_name in ('OnSelectEmptySlot', 'OnSelectItemSlot', 'OnUnselectEmptySlot', 'OnUnselectItemSlot',
                    'OnUseSlot', 'OnOverInItem', 'OnOverOutItem', 'OnPressedSlotButton'):
    setattr(Slots, _event_name, (lambda e: lambda self, *args: self._event(e, *args))(_event_name))

class Mouse:
    def DeattachObject(self):
        events.append('mouse.DeattachObject')

mouse = Mouse()
wndMgr.SetMouseHandler(mouse)
)";

class SlotWindowTest : public WindowTest
{
protected:
    void SetUp() override
    {
        // The clock reads a member of this object, so TearDown has to put the default source back
        // before the object goes away.
        platform::SetTimeSource([this] { return m_dwNow; });
        StartRunningTimer();
        platform::d3d::HeadlessMachine().Reset();
        platform::d3d::HeadlessMachine().recorder.SetKeeping(true);
        GraphicBaseProbe::ResetFlags();
        WindowTest::SetUp();
        ASSERT_TRUE(launcher.RunLine(c_szSlotScript));
        m_graphic = std::make_unique<CPythonGraphic>();
        ASSERT_EQ(m_device.Create(nullptr, 800, 600, true), CGraphicDevice::CREATE_OK);
    }
    void TearDown() override
    {
        m_graphic.reset();
        m_device.Destroy();
        WindowTest::TearDown();
        platform::d3d::HeadlessMachine().Reset();
        GraphicBaseProbe::ResetFlags();
        platform::SetTimeSource({});
    }

    UI::CSlotWindow* SlotWindow(const char* c_szExpression)
    {
        UI::CWindow* pWindow = Window(c_szExpression);
        // The type is checked before the static cast, so another kind of window gives null, like a
        // missing one.
        return pWindow && pWindow->IsType(UI::CSlotWindow::Type()) ? static_cast<UI::CSlotWindow*>(pWindow) : nullptr;
    }
    platform::d3d::CD3DRecorder& Recorder() { return platform::d3d::HeadlessMachine().recorder; }

    // The colours of the bars drawn by rendering the window tree once.
    std::vector<DWORD> RenderedBarColours()
    {
        // Cleared first, so only this one render is counted. A bar is taken to be a strip of four
        // vertices, and other draws are passed over.
        Recorder().Clear();
        manager->Render();
        std::vector<DWORD> colours;
        for (const auto* pCall : Recorder().Find("DrawPrimitive"))
            if (pCall->Arg(0) == DWORD(D3DPT_TRIANGLESTRIP) && pCall->VertexCount() == 4)
                colours.push_back(pCall->DataAs<SPDTVertex>().diffuse);
        return colours;
    }

    void AdvanceClock(DWORD dwMilliseconds) { m_dwNow += dwMilliseconds; }

    // Time stands still at this value until AdvanceClock adds to it.
    DWORD m_dwNow = 100000;
    CGraphicDevice m_device;
    std::unique_ptr<CPythonGraphic> m_graphic;
};
} // namespace testsupport
