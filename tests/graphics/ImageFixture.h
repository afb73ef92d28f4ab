/*
 * Lets a test write picture files, load them by name and inspect the resulting textures. The
 * resource manager picks a creator by file extension, LoadImage takes the reference that triggers
 * the load, and LevelDesc and ReadTexel then look at the Direct3D texture behind the image.
 */
#pragma once
// A headless device, a pack manager reading the test's folder, a resource manager that makes images and sub-images,
// and the logs captured.
#include "foundation/pack/VeskPackManager.h"
#include "graphics/image/GraphicImage.h"
#include "graphics/image/GraphicSubImage.h"
#include "graphics/resource/ResourceManager.h"
#include "tests/graphics/DeviceFixture.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/SyserrCapture.h"

#include <filesystem>
#include <memory>

class ImageFixture : public testsupport::DeviceFixture
{
public:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        // Capture starts before the managers exist and ends after they are gone, so what they log
        // while starting and stopping is caught too.
        m_log = std::make_unique<testsupport::SyserrCapture>(true);
        m_packManager = std::make_unique<CVeskPackManager>();
        m_manager = std::make_unique<CResourceManager>();
        m_manager->RegisterResourceCreator("sub", [](const char* c_szName)
                                           { return std::make_unique<CGraphicSubImage>(c_szName); });
        for (const char* c_szExtension : {"dds", "jpg", "tga", "bmp"})
            m_manager->RegisterResourceCreator(c_szExtension, [](const char* c_szName)
                                               { return std::make_unique<CGraphicImage>(c_szName); });
    }
    void TearDown() override
    {
        // The manager goes first, while the pack manager and the device its images were made with
        // still exist. Pointers obtained from LoadImage must not be used after this.
        m_manager.reset();
        m_packManager.reset();
        m_log.reset();
        DeviceFixture::TearDown();
    }

    void Write(const std::string& name, const testsupport::Bytes& bytes)
    {
        const std::filesystem::path path = m_dir.Path() / name;
        std::filesystem::create_directories(path.parent_path());
        // The view carries an explicit size, so zero bytes inside the picture do not cut the file
        // short.
        testsupport::WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    void WriteText(const std::string& name, std::string_view text)
    {
        Write(name, testsupport::Bytes(text.begin(), text.end()));
    }

    // The image of that name, referenced (and so loaded).
    CGraphicImage* LoadImage(const char* c_szName)
    {
        CResource* pResource = m_manager->GetResourcePointer(c_szName);
        // The type is checked before the cast and before the reference is taken, so a "sub"
        // resource yields null and stays unreferenced. On success the caller holds one reference.
        if (!pResource || !pResource->IsType(CGraphicImage::Type()))
            return nullptr;
        pResource->AddReference();
        return static_cast<CGraphicImage*>(pResource);
    }

    static D3DSURFACE_DESC LevelDesc(const CGraphicImage* pImage, UINT uLevel = 0)
    {
        D3DSURFACE_DESC desc{};
        pImage->GetTextureReference().GetD3DTexture()->GetLevelDesc(uLevel, &desc);
        return desc;
    }

    template <typename T>
    static T ReadTexel(const CGraphicImage* pImage, UINT x, UINT y, UINT uLevel = 0)
    {
        IDirect3DTexture8* pTexture = pImage->GetTextureReference().GetD3DTexture();
        D3DLOCKED_RECT locked{};
        pTexture->LockRect(uLevel, &locked, nullptr, D3DLOCK_READONLY);
        T value{};
        // Pitch is in bytes and may exceed the row's texels. For a 2-byte T at x 3, y 2 with pitch
        // 64 the offset is 2 * 64 + 3 * 2 = 134. T must be as large as one texel.
        std::memcpy(&value, static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * sizeof(T), sizeof(T));
        pTexture->UnlockRect(uLevel);
        return value;
    }

    std::unique_ptr<testsupport::SyserrCapture> m_log;
    std::unique_ptr<CVeskPackManager> m_packManager;
    std::unique_ptr<CResourceManager> m_manager;
};
