/*
 * Gives dialogue tests a running CPythonEventManager together with recorders whose contents can be
 * compared as plain text. SetUp prepares the interpreter, clock, device and font in that order and
 * then creates the script objects h and ui. A test usually calls Register, moves time on with
 * Frame or RunToEnd, and reads the outcome through Lines, Calls or the recorders' lists. Time
 * stands still between frames, so results do not depend on the speed of the machine.
 */
#pragma once
// The dialogue engine over a running interpreter: the fixed-metrics font (8 pixels a letter) as the default font on a
// headless device, a clock that moves only when told, and recorders for the handler (a script object that notes
// every method called on it), the interface window, the camera, the atlas and the server requests.
#include "features/event/EventMiniMap.h"
#include "features/event/EventModule.h"
#include "features/event/EventSet.h"
#include "features/event/PythonEventManager.h"
#include "features/shop/PrivateShopSender.h"
#include "foundation/timer/Timer.h"
#include "graphics/device/GraphicDevice.h"
#include "graphics/font/DefaultFont.h"
#include "platform/Clock.h"
#include "platform/d3d/headless/HeadlessMachine.h"
#include "platform/gdi/FixedMetricsRasterizer.h"
#include "tests/foundation/PythonFixture.h"
#include "tests/support/SingleFontSource.h"
#include "tests/support/StubApplication.h"

#include <string>
#include <vector>

namespace eventtest
{
class CRecordingApplication : public testsupport::CStubApplication
{
public:
    void SetCameraSetting(const SCameraSetting& c_rSetting) override { cameras.push_back(Text(c_rSetting, "set")); }
    void BlendCameraSetting(const SCameraSetting& c_rSetting, float fTime) override
    {
        cameras.push_back(Text(c_rSetting, "blend") + " " + std::to_string(int(fTime)));
    }
    void SetDefaultCamera() override { cameras.push_back("default"); }

    // Turns a camera setting into one line: the kind, then nine numbers. They are cut to whole
    // numbers towards zero, so 45.9 is noted as 45 and differences in the fraction do not show.
    static std::string Text(const SCameraSetting& c_rkSetting, const char* c_szKind)
    {
        std::string text = c_szKind;
        for (float f : {c_rkSetting.v3CenterPosition.x, c_rkSetting.v3CenterPosition.y, c_rkSetting.v3CenterPosition.z,
                        c_rkSetting.kCmrPos.m_fUpDir, c_rkSetting.kCmrPos.m_fViewDir, c_rkSetting.kCmrPos.m_fCrossDir,
                        c_rkSetting.fRotation, c_rkSetting.fPitch, c_rkSetting.fDistance})
            text += " " + std::to_string(int(f));
        return text;
    }
    std::vector<std::string> cameras;
};

class CRecordingMiniMap : public IEventMiniMap
{
public:
    void AddSignalPoint(float fx, float fy) override
    {
        calls.push_back("signal " + std::to_string(int(fx)) + " " + std::to_string(int(fy)));
    }
    void ClearAllSignalPoint() override { calls.push_back("clear"); }
    void ShowAtlasWindow() override { calls.push_back("show"); }
    void SetAtlasCenterPosition(int ix, int iy) override
    {
        calls.push_back("center " + std::to_string(ix) + " " + std::to_string(iy));
    }
    std::vector<std::string> calls;
};

class CRecordingSender : public IPrivateShopSender
{
public:
    // Accepts the shop packet without noting it; only answers and buttons are recorded.
    bool SendPrivateShopOpenPacket(std::string_view, std::span<const SPrivateShopItem>) override { return true; }
    bool SendScriptAnswerPacket(int iAnswer) override { return answers.push_back(iAnswer), true; }
    bool SendScriptButtonPacket(unsigned int uButton) override { return buttons.push_back(uButton), true; }
    std::vector<int> answers;
    std::vector<unsigned int> buttons;
};

class EventTest : public testsupport::PythonTest
{
protected:
    using SEventSet = CPythonEventManager::SEventSet;

    void SetUp() override
    {
        // The check keeps later tests in the same process from registering the module a second
        // time.
        if (!python::IsModuleRegistered("event"))
            initevent();
        PythonTest::SetUp();
        OpenLogFile(true);
        // The function holds a pointer to this fixture, so TearDown has to replace it before the
        // object is gone.
        platform::SetTimeSource([this] { return m_dwNow; });
        platform::d3d::HeadlessMachine().Reset();
        platform::d3d::HeadlessMachine().recorder.SetKeeping(true);
        platform::gdi::SetFontRasterizer(&m_rasterizer);
        SetDefaultCodePage(1252);
        ASSERT_TRUE(m_device.Create(nullptr, 800, 600, true) == CGraphicDevice::CREATE_OK);
        m_font.AddReference();
        default_font::Reset();
        StartRunningTimer();
        m_dwNow += 1000; // the timer's first step only takes the time
        m_timer.Advance();
        // Python calls __getattr__ only for names it cannot find, so calls itself is reached
        // normally. Any other name gives a function that notes its name and arguments: h.Foo(1, 2)
        // adds ('Foo', 1, 2). Names starting with two underscores raise AttributeError, so
        // Python's own lookups are not taken for handler calls.
        ASSERT_TRUE(launcher.RunLine("import event\n"
                                     "class Recorder:\n"
                                     "    def __init__(self): self.calls = []\n"
                                     "    def __getattr__(self, name):\n"
                                     "        if name.startswith('__'): raise AttributeError(name)\n"
                                     "        return lambda *a: self.calls.append((name,) + a)\n"
                                     "h = Recorder()\n"
                                     "ui = Recorder()\n"));
        events.SetInterfaceWindow(Object("ui").get());
    }
    void TearDown() override
    {
        // The events go first, while the interpreter, font and device they were used with still
        // exist. The rasterizer and time source belong to this fixture, so they are unset before
        // it ends.
        events.Destroy();
        default_font::Reset();
        m_font.Release();
        m_device.Destroy();
        platform::gdi::SetFontRasterizer(nullptr);
        platform::SetTimeSource({});
        PythonTest::TearDown();
    }

    python::PyObjectPtr Object(const char* c_szName) { return python::PyObjectPtr(Eval(c_szName)); }

    // Registers the script with the recorder h as its handler.
    int Register(const std::string& c_rstrScript, int iWidth = 200)
    {
        // A negative index means the script was not registered. It is returned as it is, without
        // setting a handler or width. The default width of 200 has room for 25 letters of 8
        // pixels.
        const int iIndex = events.RegisterEventSetFromString(c_rstrScript);
        if (iIndex >= 0)
        {
            events.SetEventHandler(iIndex, Object("h").get());
            events.SetEventSetWidth(iIndex, iWidth);
        }
        return iIndex;
    }
    // One frame of the given length, then the set's update at the box position.
    void Frame(int iIndex, DWORD dwMilliseconds, int ix = 0, int iy = 0)
    {
        // The clock has to move before the timer, and the timer before the update, or the set
        // would still see the time of the last frame.
        m_dwNow += dwMilliseconds;
        m_timer.Advance();
        events.UpdateEventSet(iIndex, ix, iy);
    }
    // Frames until the script is used up (or 1,000 frames pass).
    void RunToEnd(int iIndex)
    {
        // The slot is checked before IsWait on each pass, because an update may have emptied it.
        // The limit of 1,000 frames at 100 ms comes to 100 s of test time.
        for (int i = 0; i < 1000 && events.GetEventSetPtr(iIndex) && !events.IsWait(iIndex); ++i)
            Frame(iIndex, 100);
    }
    // The set in the slot; the test has made sure there is one.
    const SEventSet& Set(int iIndex) { return *events.GetEventSetPtr(iIndex); }
    // The finished lines' texts and local y, then the current line's text: "ab@0|c".
    std::string Lines(int iIndex)
    {
        std::string text;
        for (const SEventSet::SScriptTextLine& c_rkLine : Set(iIndex).ScriptTextLineList)
            text += c_rkLine.pInstance->GetValueStringReference() + "@" + std::to_string(c_rkLine.iyLocal) + "|";
        const CGraphicTextInstance* pLine = Set(iIndex).pCurrentTextLine;
        return text + (pLine ? pLine->GetValueStringReference() : std::string("<none>"));
    }
    // Returns the recorder's list as Python prints it and then empties it, so each call reports
    // only what has happened since the one before. The argument is the script variable's name, h
    // or ui.
    std::string Calls(const char* c_szRecorder = "h")
    {
        const std::string strCalls = EvalText((std::string("repr(") + c_szRecorder + ".calls)").c_str());
        EXPECT_TRUE(launcher.RunLine((std::string(c_szRecorder) + ".calls = []").c_str()));
        return strCalls;
    }

    DWORD m_dwNow = 100000;
    platform::gdi::CFixedMetricsRasterizer m_rasterizer;
    CGraphicDevice m_device;
    // The font is declared before the source that refers to it, and events comes last, so it is
    // the first member to be destroyed.
    CGraphicText m_font{"event:12.fnt"};
    testsupport::CSingleFontSource m_fontSource{m_font};
    CTimer m_timer;
    CRecordingApplication m_application;
    CRecordingMiniMap m_miniMap;
    CRecordingSender m_sender;
    CPythonEventManager events;
};
} // namespace eventtest
