#pragma once
// Running effects on a headless device: effect scripts, meshes and pictures in the test's folder, a frame clock the
// test moves, a camera looking along +y, the light manager and the call recorder.
#include "effects/instance/EffectInstance.h"
#include "effects/manager/EffectManager.h"
#include "foundation/base/Random.h"
#include "graphics/camera/CameraManager.h"
#include "graphics/device/GraphicDevice.h"
#include "graphics/light/Light.h"
#include "platform/d3d/headless/HeadlessMachine.h"
#include "tests/effects/ScriptFixture.h"
#include "tests/support/PictureFiles.h"

#include <memory>
#include <string>

class EffectFixture : public ScriptFixture
{
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        platform::d3d::HeadlessMachine().Reset();
        platform::d3d::HeadlessMachine().recorder.SetKeeping(true);
        ASSERT_EQ(m_device.Create(nullptr, 800, 600, true), UINT(CGraphicDevice::CREATE_OK));
        m_manager->RegisterResourceCreator("tga", [](const char* c_szName)
                                           { return std::make_unique<CGraphicImage>(c_szName); });
        m_timer = std::make_unique<CTimer>();
        m_lights.Initialize(); // ids from 1
        SetRandomSeed(1);
        CCamera* pCamera = m_cameras.GetCurrentCamera();
        pCamera->SetViewParams(D3DXVECTOR3(0, -1000, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1));
        CGraphicBase::SetPerspective(30.0f, 800.0f / 600.0f, 100.0f, 10000.0f);
        CGraphicBase::SetEyeCamera(0, -1000, 0, 0, 0, 0, 0, 0, 1);
        CScreen::BuildViewFrustum();
        Recorder().Clear();
    }
    void TearDown() override
    {
        m_effects.Destroy();
        m_manager->__DestroyResourceMap();
        m_device.Destroy();
        platform::d3d::HeadlessMachine().Reset();
        m_timer.reset();
        ScriptFixture::TearDown();
    }

    static platform::d3d::CD3DRecorder& Recorder() { return platform::d3d::HeadlessMachine().recorder; }

    // A small picture of that name.
    void WritePicture(const std::string& name)
    {
        WriteBytes(name, testsupport::MakeTga(2, 2, {0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff}));
    }
    // Moves the frame clock on.
    void Step(float fSeconds) { Advance(DWORD(fSeconds * 1000.0f + 0.5f)); }

    CGraphicDevice m_device;
    CCameraManager m_cameras;
    CLightManager m_lights;
    std::unique_ptr<CTimer> m_timer;
    CEffectManager m_effects;
};

// A particle element group: the emitter's and the particle's keys, one a line.
inline std::string ParticleGroup(const std::string& c_rEmitter, const std::string& c_rParticle,
                                 const std::string& c_rElement = "")
{
    return "Group particle\n{\n" + c_rElement + "\tGroup EmitterProperty\n\t{\n" + c_rEmitter +
           "\t}\n\tGroup ParticleProperty\n\t{\n" + c_rParticle + "\t}\n}\n";
}

// A particle element that emits at the rate for the life (seconds), its cycle of the given length not looping, drawn
// with the picture (named from the script's folder); extra particle keys go after the required ones.
inline std::string ParticleScript(const std::string& c_rPicture, float fRate = 10.0f, float fLife = 100.0f,
                                  float fCycle = 10.0f, const std::string& c_rExtra = "")
{
    auto number = [](float f) { return std::to_string(f); };
    return ParticleGroup("\t\tMaxEmissionCount 100\n\t\tCycleLength " + number(fCycle) +
                             "\n\t\tEmitterShape 0\n\t\tTimeEventEmissionCountPerSecond 0 " + number(fRate) +
                             "\n\t\tTimeEventLifeTime 0 " + number(fLife) +
                             "\n\t\tTimeEventSizeX 0 10\n\t\tTimeEventSizeY 0 10\n",
                         "\t\tBillboardType 0\n\t\tRotationType 0\n\t\tRotationSpeed 0\n"
                         "\t\tRotationRandomStartingBegin 0\n\t\tRotationRandomStartingEnd 0\n\t\tStretchEnable 0\n"
                         "\t\tTexAniType 0\n\t\tTexAniDelay 0.1\n\t\tTexAniRandomStartFrameEnable 0\n"
                         "\t\tTimeEventScaleX 0 1\n\t\tTimeEventScaleY 0 1\n\t\tTimeEventColorRed 0 1\n"
                         "\t\tTimeEventColorGreen 0 1\n\t\tTimeEventColorBlue 0 1\n\t\tTimeEventAlpha 0 1\n"
                         "\t\tTimeEventRotation 0 0\n" +
                             c_rExtra + "\t\tList TextureFiles\n\t\t{\n\t\t\t\"" + c_rPicture + "\"\n\t\t}\n");
}

// A light element group.
inline std::string LightGroup(const std::string& c_rKeys)
{
    return "Group light\n{\n\tAmbientColor 1 1 1 1\n\tDiffuseColor 1 1 1 1\n\tMaxRange 300\n\tAttenuation0 0\n"
           "\tAttenuation1 0.1\n\tAttenuation2 0\n" +
           c_rKeys + "}\n";
}
