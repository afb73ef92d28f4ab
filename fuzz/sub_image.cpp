// A ".sub" file from the packs: parsed into a parent name and a rectangle, the parent looked up by name.
#include "fuzz/support/QuietStderr.h"
#include "graphics/image/GraphicSubImage.h"
#include "graphics/resource/ResourceManager.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CResourceManager manager;
    manager.RegisterResourceCreator("sub",
                                    [](const char* c_szName) { return std::make_unique<CGraphicSubImage>(c_szName); });
    manager.RegisterResourceCreator("tga",
                                    [](const char* c_szName) { return std::make_unique<CGraphicImage>(c_szName); });
    CGraphicSubImage subImage("ui\\public\\fuzz.sub");
    if (subImage.OnLoad(int(size), data))
    {
        // Without a device no parent has a texture: the sub-image stays empty.
        if (!subImage.IsEmpty())
            __builtin_trap();
    }
    subImage.Clear();
    manager.Destroy();
    manager.__DestroyResourceMap();
    CResource::SetDeleteImmediately(false);
    return 0;
}
