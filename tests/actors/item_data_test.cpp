// One item kind: index accessors at and past their ends, the use-type names, the icon fetched on demand, the empty
// model lists, and the pool the items come from.
#include "tests/actors/ItemFixture.h"

namespace
{
using ItemDataTest = ItemFixture;

TEST_F(ItemDataTest, AccessorsPastTheirEnds)
{
    // The record gives three sockets and value5 only, so the reads below show both stored fields
    // and fields left out.
    ASSERT_TRUE(LoadTable("vnum=11205 name=Blade socket0=1 socket1=2 socket2=3 value5=9\n"));
    const CItemData* pItemData = Find(11205);
    ASSERT_NE(pItemData, nullptr);
    // The record has no refine field; the level matches the last decimal digit of the vnum, so
    // 11205 gives 5.
    EXPECT_EQ(pItemData->GetRefine(), 5u);
    EXPECT_EQ(pItemData->GetSocket(2), 3);
    // Past the end a socket reads as -1 but a value reads as 0, so callers can't use one test for
    // both.
    EXPECT_EQ(pItemData->GetSocket(3), -1);
    EXPECT_EQ(pItemData->GetValue(5), 9);
    EXPECT_EQ(pItemData->GetValue(6), 0);
    CItemData::SItemLimit limit;
    CItemData::SItemApply apply;
    // There are two limits and three applies, so index 1 and index 2 are the last good ones. Past
    // them the accessor returns false.
    EXPECT_TRUE(pItemData->GetLimit(1, &limit));
    EXPECT_FALSE(pItemData->GetLimit(2, &limit));
    EXPECT_TRUE(pItemData->GetApply(2, &apply));
    EXPECT_FALSE(pItemData->GetApply(3, &apply));
    // A negative script index arrives as a huge unsigned one.
    EXPECT_EQ(pItemData->GetSocket(UINT(-1)), -1);
    EXPECT_EQ(pItemData->GetValue(UINT(-1)), 0);
    EXPECT_FALSE(pItemData->GetLimit(UINT(-1), &limit));

    CGraphicThing* pThing = nullptr;
    const NRaceData::TAttachingData* c_pAttaching = nullptr;
    // No model list is loaded, so the counts are 0 and even index 0 has to be refused.
    EXPECT_EQ(pItemData->GetLODModelThingCount(), 0u);
    EXPECT_FALSE(pItemData->GetLODModelThingPointer(0, &pThing));
    EXPECT_EQ(pItemData->GetAttachingDataCount(), 0u);
    EXPECT_FALSE(pItemData->GetAttachingDataPointer(0, &c_pAttaching));
}

TEST_F(ItemDataTest, UseTypeNamesAndEquipment)
{
    ASSERT_TRUE(LoadTable("vnum=1 type=3 subtype=14\nvnum=2 type=3 subtype=15\nvnum=3 type=1 subtype=14\n"
                          "vnum=4 type=3 subtype=30\nvnum=5 type=2\nvnum=6 type=3 subtype=2\n"));
    // Type 3 is what gives an item a use name. Subtype 14 under type 1 gives NOT_USE_TYPE, and
    // subtype 15 under type 3 has no name although 30 has one.
    EXPECT_STREQ(Find(1)->GetUseTypeString(), "USE_DETACHMENT");
    EXPECT_STREQ(Find(2)->GetUseTypeString(), "USE_UNKNOWN_TYPE");
    EXPECT_STREQ(Find(3)->GetUseTypeString(), "NOT_USE_TYPE");
    EXPECT_STREQ(Find(4)->GetUseTypeString(), "USE_PUT_INTO_RING_SOCKET");
    EXPECT_STREQ(Find(6)->GetUseTypeString(), "USE_TUNING");
    // Types 1 and 2 count as equipment and type 3 does not, whatever the subtype.
    EXPECT_TRUE(Find(3)->IsEquipment());
    EXPECT_TRUE(Find(5)->IsEquipment());
    EXPECT_FALSE(Find(1)->IsEquipment());
}

TEST_F(ItemDataTest, MissingIconIsLookedUpAndLoggedOnEveryRequest)
{
    // Both items are listed, but only here.tga is written to disk, so item 2 names an icon that
    // can't be found.
    WriteFile("item_list.txt", std::string_view("1\tETC\ticon/here.tga\n2\tETC\ticon/gone.tga\n"));
    WriteFile("icon/here.tga", std::string_view("tga"));
    ASSERT_TRUE(m_items.LoadItemList("item_list.txt"));

    CItemData* pHere = m_items.MakeItemData(1);
    CGraphicImage* pImage = pHere->GetIconImage();
    ASSERT_NE(pImage, nullptr);
    // A found icon is kept: the second request returns the same pointer.
    EXPECT_EQ(pHere->GetIconImage(), pImage);

    CItemData* pGone = m_items.MakeItemData(2);
    EXPECT_EQ(pGone->GetIconImage(), nullptr);
    EXPECT_EQ(pGone->GetIconImage(), nullptr);
    const std::string c_strLine = "icon/gone.tga \xC6\xC4\xC0\xCF\xC0\xCC \xBE\xF8\xBD\xC0\xB4\xCF\xB4\xD9."
                                  "CItemData::__SetIconImage";
    const std::string errors = Errors();
    // The search resumes one character after the first hit, so it passes only if the line was
    // logged twice, once per request.
    const size_t first = errors.find(c_strLine);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(errors.find(c_strLine, first + 1), std::string::npos);
}

TEST_F(ItemDataTest, PoolReusesItemsClearedAndKeepsTheDescriptionUntilSetUp)
{
    // Starting from an empty pool makes the capacity of 1 below exact, whatever earlier tests
    // allocated.
    CItemData::DestroyPool();
    CItemData* pItemData = CItemData::New();
    pItemData->SetDefaultItemData("icon/a.tga", "model/a.gr2");
    SItemTable table;
    table.dwVnum = 77;
    table.alSockets[0] = 5;
    pItemData->SetItemTableData(&table);
    pItemData->SetDescription("kept");
    pItemData->SetSummary("gone");
    CItemData::Delete(pItemData);

    CItemData* pAgain = CItemData::New();
    // The deleted item is handed out again. The old pointer serves here only for comparison, as
    // the item belongs to the pool after Delete.
    EXPECT_EQ(pAgain, pItemData);
    EXPECT_EQ(CItemData::GetPoolCapacity(), 1u);
    EXPECT_EQ(pAgain->GetIndex(), 0u);
    EXPECT_EQ(pAgain->GetEquipModelThing(), nullptr);
    EXPECT_TRUE(pAgain->GetIconFileName().empty());
    EXPECT_STREQ(pAgain->GetSummary(), "");
    // Clearing resets index, icon, model and summary but leaves the description, so a reused item
    // shows old text until SetDefaultItemData empties it.
    EXPECT_STREQ(pAgain->GetDescription(), "kept");
    pAgain->SetDefaultItemData("icon/b.tga");
    EXPECT_STREQ(pAgain->GetDescription(), "");
    CItemData::Delete(pAgain);
    CItemData::DestroyPool();
    EXPECT_EQ(CItemData::GetPoolCapacity(), 0u);
}
} // namespace
