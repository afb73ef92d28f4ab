/*
 * Checks property files from their bytes up to the manager that finds them by CRC. The small
 * helpers build a file in memory and parse it, after which the converters turn its keys into typed
 * data. The later tests register whole files, first one by one, then from a pack with its reserve
 * list, and last by walking a folder tree. A manager has to be initialized for pack or folder mode
 * before it is filled that way.
 */
#include "tests/world/WorldFixture.h"
#include "tools/packmaker/PackBuilder.h"
#include "world/property/PropertyLoader.h"
#include "world/property/PropertyManager.h"
#include "world/property/PropertyUtils.h"

#include <gtest/gtest.h>

namespace
{
// Puts the four-byte code and its line end in front, so the text starts at the CRC line, with keys
// and values after it.
std::vector<BYTE> Prop(const std::string& text)
{
    const std::string whole = "QPRT\r\n" + text;
    return {whole.begin(), whole.end()};
}

bool Read(CProperty& rProperty, const std::vector<BYTE>& c_rBytes)
{
    // The name passed here shows up in the log, apart from the name the property was constructed
    // with.
    return rProperty.ReadFromMemory(c_rBytes.data(), long(c_rBytes.size()), "p.prb");
}

class PropertyTest : public worldtest::WorldFixture
{
};

TEST_F(PropertyTest, CrcLine)
{
    // Leading blanks are skipped, reading stops at the first other character, and the number wraps
    // at 32 bits: 4294967297 - 4294967296 = 1, and -1 becomes 0xFFFFFFFF. The text itself is kept
    // unchanged.
    const std::pair<const char*, DWORD> cases[] = {
        {"123abc", 123}, {"", 0}, {"-1", 0xFFFFFFFF}, {"4294967295", 0xFFFFFFFF}, {"  42", 42}, {"4294967297", 1},
    };
    for (const auto& [c_szLine, dwCRC] : cases)
    {
        CProperty property("a.prb");
        ASSERT_TRUE(Read(property, Prop(std::string(c_szLine) + "\r\n"))) << c_szLine;
        EXPECT_EQ(property.GetCRC(), dwCRC) << c_szLine;
        EXPECT_STREQ(property.GetCRCString(), c_szLine);
    }
}

TEST_F(PropertyTest, HeaderChecks)
{
    CProperty property("a.prb");
    // The first three fail on the code itself. The others have it but lack the exact carriage
    // return and line feed after it, one of them with the two swapped.
    const std::string c_aTexts[] = {"", "QPR", "QPRX\r\n1\r\n", "QPRT", "QPRT\r", "QPRT\n\r1"};
    for (size_t i = 0; i < std::size(c_aTexts); ++i)
    {
        const std::vector<BYTE> bytes(c_aTexts[i].begin(), c_aTexts[i].end());
        EXPECT_FALSE(Read(property, bytes)) << i;
    }
    // Only the last three carry the four-byte code and so name the file.
    EXPECT_EQ(worldtest::CountOf(Log(), "CProperty::ReadFromMemory: File format error after FourCC: p.prb"), 3u);
    // The header alone is a valid file; with no CRC line the CRC is 0.
    const std::vector<BYTE> bare = {'Q', 'P', 'R', 'T', '\r', '\n'};
    EXPECT_TRUE(Read(property, bare));
    EXPECT_EQ(property.GetCRC(), 0u);
}

TEST_F(PropertyTest, KeysValuesAndConverters)
{
    CProperty property("Property\\Building\\House.PRB");
    ASSERT_TRUE(Read(property, Prop("7\r\nPROPERTYTYPE Building\r\nPropertyName \"my house\"\r\n"
                                    "BuildingFile \"d:/quor work/house.v2/model\"\r\nEmpty\r\n"
                                    "PropertyName second\r\n\r\n   \r\n")));
    // Names are stored in lower case with forward slashes, whatever the constructor was given.
    EXPECT_STREQ(property.GetFileName(), "property/building/house.prb");
    EXPECT_STREQ(property.GetFileNamePart(), "house.prb");

    const char* c_szValue = nullptr;
    ASSERT_TRUE(property.GetString("PropertyType", &c_szValue));
    EXPECT_STREQ(c_szValue, "Building");
    ASSERT_TRUE(property.GetString("propertyname", &c_szValue));
    EXPECT_STREQ(c_szValue, "my house"); // quoted, first line of a key wins

    // A key without values exists but has no string to give: GetString fails, while GetVector
    // succeeds and leaves the caller's list as it was.
    EXPECT_FALSE(property.GetString("Empty", &c_szValue));
    std::vector<std::string> values = {"kept"};
    EXPECT_TRUE(property.GetVector("Empty", values));
    EXPECT_EQ(values, std::vector<std::string>{"kept"});
    EXPECT_FALSE(property.GetVector("Missing", values));

    SBuildingData building;
    ASSERT_TRUE(PropertyBuildingStringToData(&property, &building));
    EXPECT_EQ(building.strName, "my house");
    // The last part, model, has no dot, so the cut falls inside the folder name house.v2.
    EXPECT_EQ(building.strAttributeDataFileName, "d:/quor work/house.tdatr"); // cut at the last dot anywhere
    EXPECT_EQ(building.isShadowFlag, 0);
    SEffectData effect;
    // A converter refuses a property of another type.
    EXPECT_FALSE(PropertyEffectStringToData(&property, &effect));
}

TEST_F(PropertyTest, KindsAreExactNames)
{
    // An unknown name gives 0, the same as None.
    const std::pair<const char*, int> cases[] = {
        {"None", 0},     {"Tree", 1},         {"Building", 2}, {"Effect", 3},
        {"Ambience", 4}, {"DungeonBlock", 5}, {"building", 0}, {"", 0},
    };
    for (const auto& [c_szName, iType] : cases)
        EXPECT_EQ(GetPropertyType(c_szName), iType) << c_szName;

    // Keys match in any case, but the type's value does not, so the converter turns this one down.
    CProperty lower("a.prb");
    ASSERT_TRUE(Read(lower, Prop("1\r\nPropertyType building\r\nPropertyName x\r\nBuildingFile a.gr2\r\n")));
    SBuildingData building;
    EXPECT_FALSE(PropertyBuildingStringToData(&lower, &building));
}

TEST_F(PropertyTest, AmbienceAndDungeonBlock)
{
    CProperty ambience("a.pra");
    ASSERT_TRUE(Read(ambience, Prop("2\r\nPropertyType Ambience\r\nPropertyName wind\r\nPlayType LOOP\r\n"
                                    "PlayInterval 1.5\r\nPlayIntervalVariation 0.25\r\n"
                                    "AmbienceSoundVector a.wav \"b c.wav\"\r\n")));
    SAmbienceData data;
    // Set beforehand to show that a missing key overwrites the field with 0 and does not leave the
    // old value.
    data.fMaxVolumeAreaPercentage = 9.0f;
    ASSERT_TRUE(PropertyAmbienceStringToData(&ambience, &data));
    EXPECT_FLOAT_EQ(data.fPlayInterval, 1.5f);
    EXPECT_FLOAT_EQ(data.fPlayIntervalVariation, 0.25f);
    EXPECT_FLOAT_EQ(data.fMaxVolumeAreaPercentage, 0.0f);
    EXPECT_EQ(data.AmbienceSoundVector, (std::vector<std::string>{"a.wav", "b c.wav"}));

    CProperty block("a.prd");
    ASSERT_TRUE(Read(block, Prop("3\r\nPropertyType DungeonBlock\r\nPropertyName b\r\ndungeonblockfile x/b.gr2\r\n")));
    SDungeonBlockData blockData;
    ASSERT_TRUE(PropertyDungeonBlockStringToData(&block, &blockData));
    EXPECT_EQ(blockData.strAttributeDataFileName, "x/b.tdatr");
    EXPECT_FALSE(PropertyDungeonBlockStringToData(nullptr, &blockData));
}

TEST_F(PropertyTest, RegisterReplacesARepeatedCrc)
{
    // Both files carry CRC 55, so the second takes the first one's place and the count stays at 1.
    Write("one.prb", Prop("55\r\nPropertyName one\r\n"));
    Write("two.prb", Prop("55\r\nPropertyName two\r\n"));
    WriteText("text.txt", "not a property");
    CPropertyManager manager;
    ASSERT_TRUE(manager.Register("one.prb"));
    CProperty* pSecond = nullptr;
    ASSERT_TRUE(manager.Register("two.prb", &pSecond));
    EXPECT_TRUE(m_log->LogText().find("Property already registered, replace one.prb to two.prb") != std::string::npos);
    CProperty* pFound = nullptr;
    ASSERT_TRUE(manager.Get(55, &pFound));
    EXPECT_EQ(pFound, pSecond);
    EXPECT_EQ(manager.GetPropertyCount(), 1u);
    EXPECT_FALSE(manager.Register("text.txt"));
    EXPECT_FALSE(manager.Register("missing.prb"));
    EXPECT_FALSE(manager.Get(56, &pFound));
}

TEST_F(PropertyTest, PackModeReadsTheReserveListInAnyCase)
{
    packmaker::CPackBuilder builder;
    std::string error;
    ASSERT_TRUE(builder.AddFile("property/a.prt", Prop("10\r\nPropertyType Tree\r\n"), 0, &error));
    // A CRC line alone is enough to be counted; no type is needed.
    ASSERT_TRUE(builder.AddFile("property/b.prb", Prop("11\r\n"), 1, &error));
    ASSERT_TRUE(builder.AddFile("property/readme.txt", std::vector<BYTE>{'h', 'i'}, 0, &error));
    // The reserve list has a blank line, which adds nothing, and a last line without an end, which
    // still counts: 10 and 20 make two entries.
    ASSERT_TRUE(
        builder.AddFile("PROPERTY/RESERVE", std::vector<BYTE>{'1', '0', '\r', '\n', '\r', '\n', '2', '0'}, 0, &error));
    std::filesystem::create_directory("pack");
    ASSERT_TRUE(builder.Write("pack/property", &error)) << error;
    ASSERT_TRUE(m_packManager->RegisterPack("pack/property", ""));

    {
        CPropertyManager manager;
        ASSERT_TRUE(manager.Initialize("pack/property"));
        EXPECT_FALSE(manager.IsFileMode());
        EXPECT_EQ(manager.GetPropertyCount(), 2u);
        EXPECT_EQ(manager.GetReservedCRCCount(), 2u);
        EXPECT_TRUE(manager.IsReservedCRC(20));
    }
    CPropertyManager missing;
    EXPECT_FALSE(missing.Initialize("pack/none"));
    // The failure is reported through a message box, which the fixture collects, and the one box
    // shows that the successful manager above raised none.
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].find("Cannot open property pack file (filename pack/none)"), std::string::npos);
}

TEST_F(PropertyTest, FolderModeWalksTheTree)
{
    Write("Property/Tree/a.prt", Prop("10\r\n"));
    Write("Property/Building/deep/b.PRB", Prop("11\r\n"));
    WriteText("Property/reserve", "10\r\n");     // no dot: never offered
    WriteText("Property/reserve.txt", "12\r\n"); // not the reserve list: fails to register
    // A well-formed property, yet the count of 2 below shows that the walk passes it over.
    WriteText("Property/.hidden.prt", "QPRT\r\n13\r\n");

    CPropertyManager manager;
    // A null pack name selects folder mode. Nothing is registered until the loader walks the tree,
    // and the loader needs its manager before Create.
    ASSERT_TRUE(manager.Initialize(nullptr));
    CPropertyLoader loader;
    loader.SetPropertyManager(&manager);
    loader.Create("*.*", "Property");
    EXPECT_EQ(manager.GetPropertyCount(), 2u);
    CProperty* pProperty = nullptr;
    ASSERT_TRUE(manager.Get(11, &pProperty));
    // The stored name is the path from the walk, lowered, with its subfolders.
    EXPECT_STREQ(pProperty->GetFileName(), "property/building/deep/b.prb");
    EXPECT_EQ(manager.GetReservedCRCCount(), 0u);
}
} // namespace
