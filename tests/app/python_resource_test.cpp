/*
 * Checks which resource class the manager creates for a file name, and that shutting down works
 * whatever is still held. Constructing a CPythonResource is what puts the creators into the
 * singleton CResourceManager, so each test builds one before it asks for a pointer. Three tests
 * then call Destroy with nothing loaded, with effects held, and with image instances and a cache
 * entry held, and expect the manager to end up empty. The last test follows default fonts through
 * the same manager.
 */
#include "app/globals/ResourceFontSource.h"
#include "app/resource/PythonResource.h"
#include "effects/data/EffectData.h"
#include "effects/mesh/EffectMesh.h"
#include "foundation/pack/VeskPackManager.h"
#include "graphics/attribute/AttributeData.h"
#include "graphics/font/GraphicText.h"
#include "graphics/image/GraphicExpandedImageInstance.h"
#include "graphics/image/GraphicMarkInstance.h"
#include "graphics/image/GraphicSubImage.h"
#include "tests/effects/TdeWriter.h"
#include "tests/support/SyserrCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace
{
class PythonResourceTest : public ::testing::Test
{
protected:
    testsupport::TempDir m_dir;
    testsupport::SyserrCapture m_log{true};
    CVeskPackManager m_packManager;
};

TEST_F(PythonResourceTest, CreatorsByExtension)
{
    CPythonResource resource;
    CResourceManager& rManager = CResourceManager::Instance();
    EXPECT_EQ(&rManager, &resource.GetResourceManager());
    // None of these files is written by the test, so the type is chosen from the name alone.
    // "b.JPG" shows that the case of the extension does not matter.
    for (const char* c_szName : {"a.dds", "b.JPG", "c.tga", "d.bmp"})
    {
        CResource* pResource = rManager.GetResourcePointer(c_szName);
        ASSERT_NE(pResource, nullptr) << c_szName;
        EXPECT_TRUE(pResource->IsType(CGraphicImage::Type())) << c_szName;
        // A sub image also counts as a CGraphicImage, so this second check is what tells the plain
        // image creator from the one for ".sub".
        EXPECT_FALSE(pResource->IsType(CGraphicSubImage::Type())) << c_szName;
        EXPECT_EQ(static_cast<CGraphicImage*>(pResource)->GetFilter(), DWORD(D3DX_FILTER_LINEAR));
    }
    CResource* pSub = rManager.GetResourcePointer("e.sub");
    ASSERT_NE(pSub, nullptr);
    EXPECT_TRUE(pSub->IsType(CGraphicSubImage::Type()));
    CResource* pFont = rManager.GetResourcePointer("Tahoma:12.fnt");
    ASSERT_NE(pFont, nullptr);
    EXPECT_TRUE(pFont->IsType(CGraphicText::Type()));
    CResource* pMesh = rManager.GetResourcePointer("fx/ring.tde");
    ASSERT_NE(pMesh, nullptr);
    EXPECT_TRUE(pMesh->IsType(CEffectMesh::Type()));
    CResource* pAttribute = rManager.GetResourcePointer("house.tdatr");
    ASSERT_NE(pAttribute, nullptr);
    EXPECT_TRUE(pAttribute->IsType(CAttributeData::Type()));
    // The picture loader could read it, but no creator takes it.
    EXPECT_EQ(rManager.GetResourcePointer("f.png"), nullptr);
    EXPECT_TRUE(m_log.Has("ResourceManager::GetResourcePointer: NOT SUPPORT FILE f.png"));
}

TEST_F(PythonResourceTest, DestroyWithEmptyPools)
{
    CPythonResource resource;
    resource.Destroy();
    EXPECT_EQ(resource.GetResourceManager().GetResourceCount(), 0u);
    // The switch is static and outlives the resource, so it is set back to false to keep one
    // test's shut-down from changing how the next test's resources are deleted.
    CResource::SetDeleteImmediately(false);
}

TEST_F(PythonResourceTest, DestroyWithEffectsStillHeld)
{
    testsupport::STdeMesh mesh;
    mesh.frames = {testsupport::QuadFrame()};
    const std::vector<BYTE> bytes = testsupport::CTdeWriter().Write(false, {mesh});
    testsupport::WriteFile("ring.tde", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    testsupport::WriteFile("fx.tse", "Group light\n{\n\tMaxRange 10\n}\n");

    CPythonResource resource;
    CResource* pMesh = resource.GetResourceManager().GetResourcePointer("ring.tde");
    // This reference is never released by the test, so the count cannot reach zero by itself
    // before Destroy.
    pMesh->AddReference(); // still referenced at shut-down
    ASSERT_FALSE(pMesh->IsEmpty());
    CEffectData* pData = CEffectData::New();
    ASSERT_TRUE(pData->LoadScript("fx.tse"));

    // The effect pools go before the resources are emptied; the mesh must not touch its records afterwards.
    resource.Destroy();
    EXPECT_EQ(resource.GetResourceManager().GetResourceCount(), 0u);
    CResource::SetDeleteImmediately(false);
}

TEST_F(PythonResourceTest, DestroyTakesThePoolsBeforeTheResources)
{
    CPythonResource resource;
    CResourceManager& rManager = resource.GetResourceManager();
    // The file does not exist, yet the manager still hands out an object for it, which is enough
    // to count references.
    auto* pImage = static_cast<CGraphicImage*>(rManager.GetResourcePointer("missing.tga"));
    CGraphicExpandedImageInstance* pExpanded = CGraphicExpandedImageInstance::New();
    pExpanded->SetImagePointer(pImage);
    CGraphicImageInstance* pPlain = CGraphicImageInstance::New();
    pPlain->SetImagePointer(pImage);
    CGraphicMarkInstance* pMark = CGraphicMarkInstance::New();
    pMark->SetImageFileName("missing.tga");
    pMark->Load();
    rManager.LoadStaticCache("missing.tga");
    // One reference each from the expanded instance, the plain instance, the mark and the static
    // cache makes 4; the pointer fetched above adds none.
    EXPECT_EQ(pImage->GetReferenceCount(), 4);

    // The test deletes none of the three instances itself, so their references can only go with
    // the pools that Destroy takes down.
    resource.Destroy();
    EXPECT_EQ(rManager.GetResourceCount(), 0u);
    EXPECT_EQ(rManager.GetStaticCacheCount(), 0u);
    CResource::SetDeleteImmediately(false);
}
} // namespace

namespace
{
TEST_F(PythonResourceTest, DefaultFontsComeFromTheResourceManager)
{
    CPythonResource resource;
    CResourceFontSource source;
    // The default font is process-wide state, so it is reset before the test and again at its end.
    default_font::Reset();
    SetDefaultFontName("gulim:12");
    CGraphicText* pFont = GetDefaultFont();
    ASSERT_NE(pFont, nullptr);
    // The extension is added to the name given, and the italic font puts an "i" after the size:
    // "gulim:12" gives "gulim:12.fnt" and "gulim:12i.fnt".
    EXPECT_STREQ(pFont->GetFileName(), "gulim:12.fnt");
    CGraphicText* pItalic = GetDefaultItalicFont();
    ASSERT_NE(pItalic, nullptr);
    EXPECT_STREQ(pItalic->GetFileName(), "gulim:12i.fnt");
    EXPECT_EQ(source.GetFontResource("a.dds"), nullptr); // not a font
    default_font::Reset();
}
} // namespace
