/*
 * Gives graphics tests a device on simulated hardware and clears its traces afterwards. SetUp
 * resets the machine and the static flags and diverts message boxes into lists, but creates no
 * device, so a test can change adapters or faults before it calls CreateWindowed. The machine and
 * the flags outlive a single test, which is why both are reset on the way in and on the way out.
 */
#pragma once
// A headless machine, a working folder of its own and a graphic device for the graphics tests.
#include "graphics/device/GraphicDevice.h"
#include "graphics/state/StateManager.h"
#include "platform/MessageBox.h"
#include "platform/d3d/headless/HeadlessMachine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testsupport
{
// Reaches the shared flags that persist between devices, so each test starts from the program-start values.
struct GraphicBaseProbe : CGraphicBase
{
    static void ResetFlags()
    {
        ms_isLowTextureMemory = ms_isWeakAdapter = ms_isShadowTextureDisabled = ms_isLineDrawingOff = false;
        ms_isBlockCompressionSupported = true;
        ms_isSoftwareTiling = false;
        ms_dwMaxTextureWidth = ms_dwMaxTextureHeight = 0;
        ms_isTextureMemoryQueried = false;
        ms_dwNextPDTVB = 0;
    }
    static void SetLineDrawingOff(bool isOff) { ms_isLineDrawingOff = isOff; }
    static UINT NextPDTBuffer() { return ms_dwNextPDTVB; }
    // The caller keeps i within the array; the pointer is handed out without a reference of its
    // own.
    static IDirect3DVertexBuffer8* PDTBuffer(UINT i) { return ms_alpd3dPDTVB[i].Get(); }
    static IDirect3DIndexBuffer8* DefaultIndexBuffer(UINT i) { return ms_alpd3dDefIB[i].Get(); }
    static bool SetPDTStreamDirect(const SPDTVertex* p, UINT n) { return __SetPDTStream(p, n); }
};

class DeviceFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        platform::d3d::HeadlessMachine().Reset();
        platform::d3d::HeadlessMachine().recorder.SetKeeping(true);
        GraphicBaseProbe::ResetFlags();
        m_boxes.clear();
        m_boxTypes.clear();
        // The sink captures this, so TearDown has to remove it before the fixture goes away. Both
        // lists grow together: entry i of m_boxTypes belongs to entry i of m_boxes.
        platform::SetMessageBoxSink(
            [this](std::string_view caption, std::string_view text, UINT type)
            {
                m_boxes.push_back(std::string(caption) + ": " + std::string(text));
                m_boxTypes.push_back(type);
            });
    }
    void TearDown() override
    {
        // Destroyed explicitly, because the member's own destructor would run only after the
        // machine had been reset.
        m_device.Destroy();
        platform::SetMessageBoxSink({});
        platform::d3d::HeadlessMachine().Reset();
        GraphicBaseProbe::ResetFlags();
    }

    platform::d3d::SHeadlessAdapter& Adapter(UINT i = 0) { return platform::d3d::HeadlessMachine().adapters[i]; }
    platform::d3d::CD3DRecorder& Recorder() { return platform::d3d::HeadlessMachine().recorder; }
    platform::d3d::CD3DFaults& Faults() { return platform::d3d::HeadlessMachine().faults; }

    UINT CreateWindowed(int width = 800, int height = 600) { return m_device.Create(nullptr, width, height, true); }

    // The maximum anisotropy the device holds on every stage; 0 when the stages disagree.
    static DWORD DeviceMaxAnisotropy()
    {
        DWORD dwFirst = 0;
        for (DWORD dwStage = 0; dwStage < 8; ++dwStage)
        {
            // Starts at 0, so a call that leaves it untouched counts as 0. With 4 on stage 0 and 1
            // on stage 3 the result is 0, the same as when all stages hold 0.
            DWORD dwValue = 0;
            CGraphicBase::GetD3DDevice()->GetTextureStageState(dwStage, D3DTSS_MAXANISOTROPY, &dwValue);
            if (dwStage == 0)
                dwFirst = dwValue;
            else if (dwValue != dwFirst)
                return 0;
        }
        return dwFirst;
    }

    TempDir m_dir;
    CGraphicDevice m_device;
    std::vector<std::string> m_boxes;
    std::vector<UINT> m_boxTypes;
};
} // namespace testsupport
