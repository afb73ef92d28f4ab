#pragma once
// The headless device for targets that draw, its recorder keeping no calls, and the resource manager that loads
// through it.
#include "graphics/device/GraphicDevice.h"
#include "graphics/resource/ResourceManager.h"
#include "platform/d3d/headless/HeadlessMachine.h"

#include <memory>

namespace fuzzsupport
{
struct SHeadlessDevice
{
    SHeadlessDevice()
    {
        platform::d3d::HeadlessMachine().recorder.SetKeeping(false);
        device.Create(nullptr, 320, 240, true);
    }

    // Files of the extension load as resources of the type.
    template <typename TResource>
    void RegisterResource(const char* c_szExtension)
    {
        manager.RegisterResourceCreator(c_szExtension,
                                        [](const char* c_szName) { return std::make_unique<TResource>(c_szName); });
    }

    CGraphicDevice device;
    CResourceManager manager;
};
} // namespace fuzzsupport
