/*
 * Checks how a texture set file becomes a table of numbered entries, each with a texture and a
 * texture matrix. Every test writes its own set.txt, loads it into the shared m_set and reads the
 * entries back, along with the log lines for what was refused. The ground files that the entries
 * name are written once per test in SetUp. Repeated loads into one set also show that the table is
 * replaced and not extended.
 */
#include "tests/world/WorldFixture.h"
#include "world/terrain/TextureSet.h"

#include <gtest/gtest.h>

namespace
{
class TextureSetTest : public worldtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        CreateWindowed();
        const auto tga = testsupport::MakeTga(4, 4, std::vector<uint32_t>(16, 0xFF336699));
        Write("ground/a.tga", tga);
        Write("ground/b.tga", tga);
        // A file that exists but is no picture, so its entry is refused for its type and not for
        // being missing.
        WriteText("ground/wind.wav", "RIFF");
        m_set = std::make_unique<CTextureSet>();
    }
    void TearDown() override
    {
        // The set goes before the base teardown, so that its textures are not released after it.
        m_set.reset();
        WorldFixture::TearDown();
    }
    std::unique_ptr<CTextureSet> m_set;
};

TEST_F(TextureSetTest, EntriesByNumberWithDefaultsAndMatrix)
{
    // After the file name come the U and V scales, the U and V offsets, the splat flag, Begin and
    // End. Entry 2 has no line at all.
    WriteText("set.txt", "TextureSet\r\nTextureCount 3\r\n"
                         "Texture001 ground/a.tga 2.0 2.0 0.5 0.25 0 7 9\r\n"
                         "Texture003 ground/b.tga\r\n");
    ASSERT_TRUE(m_set->Load("set.txt", 1.0f / 3200.0f));
    // Three textures make four entries, because number 0 is kept as an entry without a texture.
    ASSERT_EQ(m_set->GetTextureCount(), 4u);
    EXPECT_TRUE(m_set->GetTexture(0).stFilename.empty());
    EXPECT_EQ(m_set->GetTexture(0).pd3dTexture, nullptr);

    const CTextureSet::STexture& c_rFirst = m_set->GetTexture(1);
    EXPECT_EQ(c_rFirst.stFilename, "ground/a.tga");
    EXPECT_NE(c_rFirst.pd3dTexture, nullptr);
    EXPECT_EQ(c_rFirst.bSplat, 0);
    EXPECT_EQ(c_rFirst.Begin, 7);
    EXPECT_EQ(c_rFirst.End, 9);
    // 2.0 / 3200 is 0.000625. V runs against Y, so both its scale and its offset are negated in
    // the matrix.
    EXPECT_FLOAT_EQ(c_rFirst.m_matTransform._11, 0.000625f);
    EXPECT_FLOAT_EQ(c_rFirst.m_matTransform._22, -0.000625f);
    EXPECT_FLOAT_EQ(c_rFirst.m_matTransform._33, 0.0f);
    EXPECT_FLOAT_EQ(c_rFirst.m_matTransform._41, 0.5f);
    EXPECT_FLOAT_EQ(c_rFirst.m_matTransform._42, -0.25f);
    EXPECT_FLOAT_EQ(c_rFirst.m_matTransform._43, 0.0f);
    EXPECT_FLOAT_EQ(c_rFirst.m_matTransform._44, 1.0f);

    EXPECT_TRUE(m_set->GetTexture(2).stFilename.empty()); // no line: defaults, no texture
    EXPECT_EQ(m_set->GetTexture(2).pd3dTexture, nullptr);
    const CTextureSet::STexture& c_rThird = m_set->GetTexture(3); // a short line takes the defaults
    EXPECT_EQ(c_rThird.stFilename, "ground/b.tga");
    EXPECT_FLOAT_EQ(c_rThird.UScale, 4.0f);
    EXPECT_EQ(c_rThird.bSplat, 1);
    EXPECT_FLOAT_EQ(c_rThird.m_matTransform._11, 4.0f / 3200.0f);

    // Each number past the end gives the same entry, so a caller gets a valid reference for a
    // wrong index too.
    EXPECT_EQ(&m_set->GetTexture(4), &m_set->GetTexture(1000)); // the error entry
    EXPECT_NE(&m_set->GetTexture(4), &m_set->GetTexture(3));
    EXPECT_EQ(Log(), "");
}

TEST_F(TextureSetTest, BadEntriesAreLoggedAndSkipped)
{
    WriteText("set.txt", "TextureSet\r\nTextureCount 3\r\nTexture001 ground/wind.wav\r\nTexture002\r\n"
                         "Texture003 ground/a.tga\r\n");
    // A refused entry does not fail the load: the lines after it are still read, and the refused
    // number stays empty.
    ASSERT_TRUE(m_set->Load("set.txt", 1.0f / 3200.0f));
    EXPECT_TRUE(Logged("CTerrainImpl::GenerateTexture : ground\\wind.wav is NOT Image File"));
    EXPECT_TRUE(Logged("CTextureSet::Load : SetTexture failed : Filename: ground/wind.wav"));
    EXPECT_TRUE(Logged("CTextureSet::Load : SetTexture failed : Filename: \r\n"));
    EXPECT_TRUE(m_set->GetTexture(1).stFilename.empty());
    EXPECT_EQ(m_set->GetTexture(3).stFilename, "ground/a.tga");

    // Four entries have the numbers 0 to 3, so 4 is the first one refused.
    EXPECT_FALSE(m_set->SetTexture(4, "ground/a.tga", 1, 1, 0, 0, true, 0, 0, 1.0f));
    EXPECT_TRUE(Logged("CTextureSet::SetTexture : Index Error : Index(4) is Larger than TextureSet Size(4)"));
}

TEST_F(TextureSetTest, CountIsKeptWithinTheSplatTables)
{
    // The table size is the count plus one for entry 0, held between 1 and 256: 255 just fits, 300
    // is cut, and 0, a negative count or text leave entry 0 alone.
    const std::pair<const char*, size_t> cases[] = {{"300", 256}, {"255", 256}, {"0", 1}, {"-4", 1}, {"x", 1}};
    for (const auto& [c_szCount, uEntries] : cases)
    {
        WriteText("set.txt", std::string("TextureSet\r\nTextureCount ") + c_szCount + "\r\n");
        ASSERT_TRUE(m_set->Load("set.txt", 1.0f / 3200.0f));
        EXPECT_EQ(m_set->GetTextureCount(), uEntries) << c_szCount;
    }
}

TEST_F(TextureSetTest, MissingFileOrKeysFailEmpty)
{
    const std::pair<const char*, const char*> cases[] = {
        {"TextureCount 1\r\n", "TextureSet::Load : syntax error, TextureSet (filename: set.txt)"},
        {"TextureSet\r\n", "TextureSet::Load : syntax error, TextureCount (filename: set.txt)"},
    };
    for (const auto& [c_szText, c_szLine] : cases)
    {
        WriteText("set.txt", c_szText);
        EXPECT_FALSE(m_set->Load("set.txt", 1.0f));
        EXPECT_TRUE(Logged(c_szLine));
        // A failed load leaves no entries at all, not even entry 0.
        EXPECT_EQ(m_set->GetTextureCount(), 0u);
    }
    EXPECT_FALSE(m_set->Load("none.txt", 1.0f));
    EXPECT_TRUE(Logged("TextureSet::Load : cannot load none.txt"));
}
} // namespace
