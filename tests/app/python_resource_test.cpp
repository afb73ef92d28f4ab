#include "app/globals/ResourceFontSource.h"
#include "app/resource/PythonResource.h"
#include "foundation/pack/VeskPackManager.h"
#include "graphics/attribute/AttributeData.h"
#include "graphics/font/GraphicText.h"
#include "graphics/image/GraphicExpandedImageInstance.h"
#include "graphics/image/GraphicMarkInstance.h"
#include "graphics/image/GraphicSubImage.h"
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
    for (const char* c_szName : {"a.dds", "b.JPG", "c.tga", "d.bmp"})
    {
        CResource* pResource = rManager.GetResourcePointer(c_szName);
        ASSERT_NE(pResource, nullptr) << c_szName;
        EXPECT_TRUE(pResource->IsType(CGraphicImage::Type())) << c_szName;
        EXPECT_FALSE(pResource->IsType(CGraphicSubImage::Type())) << c_szName;
        EXPECT_EQ(static_cast<CGraphicImage*>(pResource)->GetFilter(), DWORD(D3DX_FILTER_LINEAR));
    }
    CResource* pSub = rManager.GetResourcePointer("e.sub");
    ASSERT_NE(pSub, nullptr);
    EXPECT_TRUE(pSub->IsType(CGraphicSubImage::Type()));
    CResource* pFont = rManager.GetResourcePointer("Tahoma:12.fnt");
    ASSERT_NE(pFont, nullptr);
    EXPECT_TRUE(pFont->IsType(CGraphicText::Type()));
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
    CResource::SetDeleteImmediately(false);
}

TEST_F(PythonResourceTest, DestroyTakesThePoolsBeforeTheResources)
{
    CPythonResource resource;
    CResourceManager& rManager = resource.GetResourceManager();
    auto* pImage = static_cast<CGraphicImage*>(rManager.GetResourcePointer("missing.tga"));
    CGraphicExpandedImageInstance* pExpanded = CGraphicExpandedImageInstance::New();
    pExpanded->SetImagePointer(pImage);
    CGraphicImageInstance* pPlain = CGraphicImageInstance::New();
    pPlain->SetImagePointer(pImage);
    CGraphicMarkInstance* pMark = CGraphicMarkInstance::New();
    pMark->SetImageFileName("missing.tga");
    pMark->Load();
    rManager.LoadStaticCache("missing.tga");
    EXPECT_EQ(pImage->GetReferenceCount(), 4);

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
    default_font::Reset();
    SetDefaultFontName("gulim:12");
    CGraphicText* pFont = GetDefaultFont();
    ASSERT_NE(pFont, nullptr);
    EXPECT_STREQ(pFont->GetFileName(), "gulim:12.fnt");
    CGraphicText* pItalic = GetDefaultItalicFont();
    ASSERT_NE(pItalic, nullptr);
    EXPECT_STREQ(pItalic->GetFileName(), "gulim:12i.fnt");
    EXPECT_EQ(source.GetFontResource("a.dds"), nullptr); // not a font
    default_font::Reset();
}
} // namespace
