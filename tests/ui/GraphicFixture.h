/*
 * Gives each test a fresh simulated Direct3D machine and a script interpreter that knows the grp
 * module. SetUp resets the machine before anything uses it, and TearDown releases the drawing
 * object, then the device, then the interpreter. The device is not made by SetUp: a test that
 * draws calls CreateDevice first.
 */
#pragma once
// A running interpreter with the ui modules, a headless graphic device and the script drawing object.
#include "tests/foundation/PythonFixture.h"
#include "tests/graphics/DeviceFixture.h"
#include "ui/graphic/PythonGraphic.h"
#include "ui/module/UIModules.h"

#include <memory>

namespace testsupport
{
class GraphicTest : public PythonTest
{
protected:
    void SetUp() override
    {
        platform::d3d::HeadlessMachine().Reset();
        platform::d3d::HeadlessMachine().recorder.SetKeeping(true);
        GraphicBaseProbe::ResetFlags();
        // Registered before the base SetUp and only once, as the registration outlasts a single
        // test.
        if (!python::IsModuleRegistered("grp"))
            initgrp();
        PythonTest::SetUp();
        m_graphic = std::make_unique<CPythonGraphic>();
    }
    void TearDown() override
    {
        m_graphic.reset();
        m_device.Destroy();
        PythonTest::TearDown();
        platform::d3d::HeadlessMachine().Reset();
        GraphicBaseProbe::ResetFlags();
    }

    // A windowed device whose back buffer has the desktop's format.
    void CreateDevice(int iWidth = 800, int iHeight = 600, D3DFORMAT eFormat = D3DFMT_X8R8G8B8)
    {
        // The format goes in before Create, because a windowed device takes it from the desktop.
        platform::d3d::HeadlessMachine().adapters[0].desktop.Format = eFormat;
        ASSERT_EQ(m_device.Create(nullptr, iWidth, iHeight, true), CGraphicDevice::CREATE_OK);
    }
    void Run(const char* c_szLines) { ASSERT_TRUE(launcher.RunLine(c_szLines)); }
    platform::d3d::CD3DRecorder& Recorder() { return platform::d3d::HeadlessMachine().recorder; }
    platform::d3d::CD3DFaults& Faults() { return platform::d3d::HeadlessMachine().faults; }

    CGraphicDevice m_device;
    std::unique_ptr<CPythonGraphic> m_graphic;
};
} // namespace testsupport
