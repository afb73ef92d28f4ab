/*
 * Checks how small text scripts become sub images: rectangles cut out of a parent image that is
 * loaded by name. The fixture opens a window and writes one 64x64 parent; each test then writes
 * scripts and loads them through the resource manager. Loading a script also loads its parent, so
 * the tests follow the parent's file name, its reference count and what happens when it is absent.
 * Malformed scripts and scripts that name each other are covered too.
 */
#include "tests/graphics/ImageFixture.h"

using namespace testsupport;

namespace
{
class SubImageTest : public ImageFixture
{
protected:
    void SetUp() override
    {
        ImageFixture::SetUp();
        ASSERT_EQ(CreateWindowed(), UINT(CGraphicDevice::CREATE_OK));
        Write("ui/public/buttons.tga", MakeTga(64, 64, std::vector<uint32_t>(64 * 64, 0xff00ff00)));
    }

    CGraphicSubImage* LoadSub(const char* c_szName)
    {
        CResource* pResource = m_manager->GetResourcePointer(c_szName);
        EXPECT_TRUE(pResource && pResource->IsType(CGraphicSubImage::Type()));
        // The reference keeps the sub image in use while a test inspects it.
        pResource->AddReference();
        return static_cast<CGraphicSubImage*>(pResource);
    }
};

TEST_F(SubImageTest, VersionTwoNamesTheParentBesideIt)
{
    // The rectangle gives 32 - 0 = 32 wide and 48 - 16 = 32 high.
    WriteText("ui/public/a.sub",
              "title subimage\nversion 2.0\nimage buttons.tga\nleft 0\ntop 16\nright 32\nbottom 48\n");
    CGraphicSubImage* pSub = LoadSub("ui/public/a.sub");
    ASSERT_NE(pSub->GetParentImage(), nullptr);
    EXPECT_STREQ(pSub->GetParentImage()->GetFileName(), "ui\\public\\buttons.tga");
    EXPECT_FALSE(pSub->IsEmpty());
    EXPECT_EQ(pSub->GetWidth(), 32);
    EXPECT_EQ(pSub->GetHeight(), 32);
    EXPECT_TRUE(pSub->IsType(CGraphicImage::Type()));
    EXPECT_TRUE(pSub->IsType(CResource::Type()));
    // Drawn with the parent's texture and size.
    EXPECT_EQ(pSub->GetTextureReference().GetD3DTexture(),
              pSub->GetParentImage()->GetTextureReference().GetD3DTexture());
    // The texture keeps the parent's full width of 64, although the sub image is 32 wide.
    EXPECT_EQ(pSub->GetTextureReference().GetWidth(), 64);

    // Emptied: the parent is released (and follows its own release timing).
    CGraphicImage* pParent = pSub->GetParentImage();
    // The sub image holds the only reference, so Clear alone must bring the parent to zero. The
    // pointer is fetched beforehand because GetParentImage returns null afterwards.
    EXPECT_EQ(pParent->GetReferenceCount(), 1);
    pSub->Clear();
    EXPECT_EQ(pSub->GetParentImage(), nullptr);
    EXPECT_TRUE(pSub->IsEmpty());
    EXPECT_TRUE(pParent->IsUnreferenced());
}

TEST_F(SubImageTest, OtherVersionsNameTheParentUnderTheOldRoot)
{
    // A second buttons.tga in another folder shows which one the script picks: with version 1.0
    // the script's own folder is ignored. Keywords in mixed case and a blank line are accepted,
    // and the parent's name comes out in lower case.
    Write("Quor Work/UI/buttons.tga", MakeTga(4, 4, std::vector<uint32_t>(16, 0xff000000)));
    WriteText("ui/public/b.sub", "TITLE SubImage\nVersion 1.0\n\nIMAGE Buttons.TGA\nleft 1\ntop 2\nright 3\n");
    CGraphicSubImage* pSub = LoadSub("ui/public/b.sub");
    ASSERT_NE(pSub->GetParentImage(), nullptr);
    EXPECT_STREQ(pSub->GetParentImage()->GetFileName(), "d:\\quor work\\ui\\buttons.tga");
    EXPECT_FALSE(pSub->IsEmpty());
    // No bottom: 0, so the height goes negative.
    EXPECT_EQ(pSub->GetRectReference().bottom, 0);
    // 0 - 2 = -2, yet IsEmpty stays false: it does not look at the rectangle.
    EXPECT_EQ(pSub->GetHeight(), -2);
}

TEST_F(SubImageTest, BadFilesFailTheLoad)
{
    struct Case
    {
        const char* name;
        const char* text;
        CResource::EState state;
        bool hasParent;
    };
    // Wrong structure (three words on a line, another title, an unclosed quote) fails the load. A
    // parent that cannot be found still leaves the script loaded, only empty, and bad numbers do
    // not fail it either.
    const Case cases[] = {
        {"three.sub", "title subimage\nimage buttons.tga extra\n", CResource::STATE_ERROR, false},
        {"title.sub", "title picture\nversion 2.0\nimage buttons.tga\n", CResource::STATE_ERROR, false},
        {"quote.sub", "title subimage\nimage \"buttons.tga\n", CResource::STATE_ERROR, false},
        {"noparent.sub", "title subimage\nversion 2.0\nimage nothing.png\n", CResource::STATE_EXIST, false},
        {"numbers.sub", "title subimage\nversion 2.0\nimage buttons.tga\nleft -5x\ntop x\n", CResource::STATE_EXIST,
         true},
    };
    for (const Case& c : cases)
    {
        WriteText(std::string("ui/public/") + c.name, c.text);
        CGraphicSubImage* pSub = LoadSub((std::string("ui/public/") + c.name).c_str());
        EXPECT_EQ(pSub->GetState(), c.state) << c.name;
        EXPECT_EQ(pSub->GetParentImage() != nullptr, c.hasParent) << c.name;
        EXPECT_EQ(pSub->IsEmpty(), !c.hasParent) << c.name;
    }
    // "-5x" is read up to the first character that is not part of a number.
    EXPECT_EQ(
        static_cast<CGraphicSubImage*>(m_manager->GetResourcePointer("ui/public/numbers.sub"))->GetRectReference().left,
        -5);
    WriteText("ui/long.sub", "title subimage\nversion 1.0\nimage " + std::string(250, 'a') + ".tga\n");
    EXPECT_EQ(LoadSub("ui/long.sub")->GetState(), CResource::STATE_ERROR);
}

TEST_F(SubImageTest, CyclesDoNotRecurse)
{
    WriteText("ui/self.sub", "title subimage\nversion 2.0\nimage self.sub\n");
    WriteText("ui/a.sub", "title subimage\nversion 2.0\nimage b.sub\n");
    WriteText("ui/b.sub", "title subimage\nversion 2.0\nimage a.sub\n");
    CGraphicSubImage* pSelf = LoadSub("ui/self.sub");
    EXPECT_EQ(pSelf->GetParentImage(), nullptr);
    EXPECT_TRUE(pSelf->IsEmpty());
    // Loading a loads b, which asks for a while a is still loading and so gets no parent. That
    // leaves a with b as its parent, but still empty because b is.
    CGraphicSubImage* pA = LoadSub("ui/a.sub");
    EXPECT_TRUE(pA->IsEmpty());
    auto* pB = static_cast<CGraphicSubImage*>(m_manager->GetResourcePointer("ui/b.sub"));
    EXPECT_EQ(pA->GetParentImage(), pB);
    EXPECT_EQ(pB->GetParentImage(), nullptr);
}
} // namespace
