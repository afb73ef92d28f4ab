#pragma once
// What the world benchmarks share: a headless device that keeps no calls, images for ".dds" and ".tga", and a fresh
// data folder of their own.
#include "graphics/device/GraphicDevice.h"
#include "graphics/image/GraphicImage.h"
#include "graphics/resource/ResourceManager.h"
#include "platform/d3d/headless/HeadlessMachine.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace benchworld
{
// Answers the new folder.
inline std::string StartHeadless(CGraphicDevice& rDevice, CResourceManager& rResources)
{
    platform::d3d::HeadlessMachine().recorder.SetKeeping(false);
    rDevice.Create(nullptr, 800, 600, true);
    for (const char* c_szExtension : {"dds", "tga"})
        rResources.RegisterResourceCreator(c_szExtension, [](const char* c_szName)
                                           { return std::make_unique<CGraphicImage>(c_szName); });
    std::string pattern = (std::filesystem::temp_directory_path() / "vesk-bench-XXXXXX").string();
    return mkdtemp(pattern.data());
}
} // namespace benchworld
