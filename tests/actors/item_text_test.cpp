// The item list ("item_list.txt") and the descriptions ("itemdesc.txt"): how lines split, which are passed over and
// what each gives the items.
#include "tests/actors/ItemFixture.h"
#include "tests/support/RepoPath.h"

namespace
{
using ItemTextTest = ItemFixture;

TEST_F(ItemTextTest, ItemListLines)
{
    WriteFile("item_list.txt", std::string_view("100\tWEAPON\ticon/a.tga\tmodel/a.gr2\n"    // 0: with a model
                                                "101\t\t\tETC\t\t\"icon/with blank.tga\"\n" // 1: runs of tabs, a quote
                                                "\t\t\n"                                    // 2: tabs only
                                                "102\tETC\t\"icon/open.tga\n"               // 3: unclosed quote
                                                "103\tETC\ticon/c.tga\tm.gr2\textra\n"      // 4: five fields
                                                "104\tETC\n"));                             // 5: two fields
    // The load succeeds although some lines are bad; a bad line costs only its own item.
    ASSERT_TRUE(m_items.LoadItemList("item_list.txt"));

    CItemData* pWithModel = m_items.MakeItemData(100);
    EXPECT_EQ(pWithModel->GetIconFileName(), "icon/a.tga");
    EXPECT_EQ(pWithModel->GetModelFileName(), "model/a.gr2");
    // The list has a single model column, so the same model serves as the equipped, dropped and
    // sub model.
    EXPECT_EQ(pWithModel->GetDropModelFileName(), "model/a.gr2");
    ASSERT_NE(pWithModel->GetEquipModelThing(), nullptr);
    EXPECT_EQ(pWithModel->GetModelThing(), pWithModel->GetEquipModelThing());
    EXPECT_EQ(pWithModel->GetSubModelThing(), pWithModel->GetEquipModelThing());

    // A run of tabs counts as one separator, and quotes keep the blank inside the file name.
    EXPECT_EQ(m_items.MakeItemData(101)->GetIconFileName(), "icon/with blank.tga");
    // Only 100 and 101 are filed. MakeItemData returns the existing item for a known vnum, so the
    // calls above add nothing to the count.
    EXPECT_EQ(m_items.GetItemMap().size(), 2u);
    const std::string errors = Errors();
    // Lines are numbered from 0 in the message, so the line with five fields is 4 and the one with
    // two fields is 5.
    EXPECT_NE(errors.find(" CItemManager::LoadItemList(item_list.txt) - StrangeLine in 4"), std::string::npos);
    EXPECT_NE(errors.find(" CItemManager::LoadItemList(item_list.txt) - StrangeLine in 5"), std::string::npos);
    // A line with an unclosed quote is dropped without a word, like the line of tabs, so item 102
    // is lost and no log tells of it.
    EXPECT_EQ(errors.find("StrangeLine in 3"), std::string::npos);
    EXPECT_EQ(errors.find("StrangeLine in 2"), std::string::npos);
}

TEST_F(ItemTextTest, ItemWithoutModelDropsAsTheBag)
{
    // Three fields are a complete line; the model column may be left out.
    WriteFile("item_list.txt", std::string_view("27001\tETC\ticon/item/27001.tga\n"));
    ASSERT_TRUE(m_items.LoadItemList("item_list.txt"));
    CItemData* pItemData = m_items.MakeItemData(27001);
    EXPECT_EQ(pItemData->GetDropModelFileName(), "d:/quor work/item/etc/item_bag.gr2");
    // GetModelThing gives the bag used for dropping, while the equipped and sub models stay null.
    // Code that needs the item's own model must therefore not rely on GetModelThing.
    EXPECT_NE(pItemData->GetModelThing(), nullptr);
    EXPECT_EQ(pItemData->GetEquipModelThing(), nullptr);
    EXPECT_EQ(pItemData->GetSubModelThing(), nullptr);
    EXPECT_TRUE(pItemData->GetModelFileName().empty());
}

TEST_F(ItemTextTest, UnreadableListFailsWithoutALog)
{
    // The caller learns of the missing list from the return value alone.
    EXPECT_FALSE(m_items.LoadItemList("missing.txt"));
    EXPECT_EQ(Errors().find("LoadItemList"), std::string::npos);
}

TEST_F(ItemTextTest, DescriptionLines)
{
    // The table has to come first, because a description is given only to an item that already
    // exists.
    ASSERT_TRUE(LoadTable("vnum=10 name=A\nvnum=20 name=B\nvnum=30 name=C\nvnum=40 name=D\n"));
    // The text of 30 has a tab between its quotes. Quotes do not protect tabs here, so the line
    // splits there into an open-quoted description and a summary of one quote.
    WriteFile("itemdesc.txt", std::string_view("10\tSword\t\"a sharp blade\"\tplain\n"
                                               "20\tBow\tonly a description\n"
                                               "30\tAxe\t\"open quote\t\"\n"
                                               "40\t\t\t\n"
                                               "99\tGhost\tnobody\there\n"));
    ASSERT_TRUE(m_items.LoadItemDesc("itemdesc.txt"));

    struct SCase
    {
        DWORD dwVnum;
        const char* c_szDescription;
        const char* c_szSummary;
    };
    const SCase c_cases[] = {
        {10, "a sharp blade", "plain"},
        {20, "only a description", ""},
        {30, "open quote", "\""}, // a lone quote is too short to strip
        {40, "", ""},
    };
    for (const SCase& c_rCase : c_cases)
    {
        SCOPED_TRACE(c_rCase.dwVnum);
        CItemData* pItemData = Find(c_rCase.dwVnum);
        ASSERT_NE(pItemData, nullptr);
        EXPECT_STREQ(pItemData->GetDescription(), c_rCase.c_szDescription);
        EXPECT_STREQ(pItemData->GetSummary(), c_rCase.c_szSummary);
    }
    // The line for 99 is well formed but must not create an item.
    EXPECT_EQ(m_items.GetItemMap().count(99), 0u);
}

TEST_F(ItemTextTest, UnreadableDescriptionsAreNoted)
{
    EXPECT_FALSE(m_items.LoadItemDesc("missing_desc.txt"));
    // This failure goes to the notes, not the errors, unlike a broken item table.
    EXPECT_NE(Notes().find("CItemManager::LoadItemDesc(c_szFileName=missing_desc.txt) - Load Error"),
              std::string::npos);
}

TEST(ItemTextHelpers, StripQuotesAndNameHash)
{
    // A leading quote is removed when more text follows it, and a closing quote only when there
    // was a leading one. So text" stays as it is, while "text loses its quote.
    const std::pair<const char*, const char*> c_quotes[] = {
        {"\"text\"", "text"}, {"\"text", "text"}, {"text\"", "text\""}, {"\"\"", ""},
        {"\"", "\""},         {"", ""},           {"plain", "plain"},
    };
    for (const auto& [c_szIn, c_szOut] : c_quotes)
        EXPECT_EQ(CItemManager::StripQuotes(c_szIn), c_szOut) << c_szIn;

    EXPECT_EQ(CItemManager::GetItemNameHash(""), 5381u);
    // Each byte multiplies the hash by 33 and then adds itself: 5381 * 33 is 177573, and 'a' adds
    // 97 to make 177670.
    EXPECT_EQ(CItemManager::GetItemNameHash("a"), 5381u * 33 + 'a');
    // Bytes count as signed: 0xC0 adds -64.
    EXPECT_EQ(CItemManager::GetItemNameHash("\xC0"), 5381u * 33 - 64);
}
} // namespace

namespace
{
using DemoItemsTest = ItemFixture;

// The demo's locale tables, in the locale loading's order: the item table written from its record list as
// "./build.sh run" writes it.
TEST_F(DemoItemsTest, DemoLocaleTablesLoadTogether)
{
    const std::filesystem::path locale = testsupport::RepoPath("data/demo/packs/locale/locale/quor");
    // The demo files are copied into the fixture's own folder, so the loaders find them under the
    // same plain names as in the other tests.
    WriteFile("item_list.txt", testsupport::ReadFile(locale / "item_list.txt"));
    WriteFile("itemdesc.txt", testsupport::ReadFile(locale / "itemdesc.txt"));
    ASSERT_TRUE(m_items.LoadItemList("item_list.txt"));
    ASSERT_TRUE(
        LoadTable(testsupport::ReadFile(testsupport::RepoPath("data/demo/items/locale/locale/quor/item_proto.txt"))));
    // Descriptions come last, since they need the items that the list and the table have created.
    ASSERT_TRUE(m_items.LoadItemDesc("itemdesc.txt"));
    // A faulty demo line logs an error without failing its load, so the return values alone would
    // not reveal it.
    EXPECT_TRUE(Errors().empty()) << Errors();

    CItemData* pSword = Find(11201);
    ASSERT_NE(pSword, nullptr);
    EXPECT_EQ(pSword->GetIconFileName(), "icon/item/11200.tga");
    EXPECT_EQ(pSword->GetRefine(), 1u);
    EXPECT_STREQ(pSword->GetDescription(), "A plain blade, refined once.");
    // The same pointer for both vnums is how a ranged record behaves, as 1001 to 1004 do for 1000
    // in the table tests.
    EXPECT_EQ(Find(27004), Find(27001));
    EXPECT_STREQ(Find(27001)->GetSummary(), "A potion");
}
} // namespace
