// The item table: its two layouts, the refusals of a broken or hostile file, the lookups by vnum and vnum range, and
// the icon each new item is given.
#include "foundation/settings/ChosenValues.h"
#include "tests/actors/ItemFixture.h"

namespace
{
using ItemTableTest = ItemFixture;

// The range counts from the vnum: 1000 with range 5 answers for 1001 to 1004, while 1000 itself is
// found as the filed vnum and 1005 is already outside.
constexpr char c_szRanged[] = "vnum=1000 range=5 name=Ranged locale_name=Ranged\n";

TEST_F(ItemTableTest, RangedRecordStandsForTheVnumsStrictlyInsideItsRange)
{
    ASSERT_TRUE(LoadTable(c_szRanged));
    CItemData* pFiled = Find(1000);
    ASSERT_NE(pFiled, nullptr);
    // All four vnums must give the very item filed under 1000, not copies, so a change made
    // through one is seen through the others.
    for (DWORD dwVnum = 1001; dwVnum <= 1004; ++dwVnum)
        EXPECT_EQ(Find(dwVnum), pFiled) << dwVnum;
    // A hit through the range is a normal result and must not leave the note that a real miss
    // leaves.
    EXPECT_EQ(Notes().find("FIND ERROR"), std::string::npos);

    EXPECT_EQ(Find(1005), nullptr);
    EXPECT_EQ(Find(999), nullptr);
    EXPECT_NE(Notes().find(" CItemManager::GetItemDataPointer - FIND ERROR [1005]\r\n"), std::string::npos);
}

TEST_F(ItemTableTest, RangeEndIsFormedWithoutWrapping)
{
    // vnum + range passes 2^32: in 32 bits the end would wrap to 9 and nothing would match.
    ASSERT_TRUE(LoadTable("vnum=0xFFFFFFF0 range=25 name=Top\n"));
    // 0xFFFFFFFF is 15 above the start and so inside the range of 25. The vnum 5 is below the
    // wrapped end of 9 but also below the start, so it must miss.
    EXPECT_NE(Find(0xFFFFFFFF), nullptr);
    EXPECT_EQ(Find(5), nullptr);
}

TEST_F(ItemTableTest, VnumZeroFailsSilentlyButSelectLooksItUp)
{
    ASSERT_TRUE(LoadTable("vnum=10 name=A\n"));
    CItemData* pItemData = nullptr;
    // Vnum 0 fails before any miss is noted, so callers may ask for it without filling the log.
    EXPECT_FALSE(m_items.GetItemDataPointer(0, &pItemData));
    EXPECT_EQ(Notes().find("FIND ERROR"), std::string::npos);

    ASSERT_TRUE(m_items.SelectItemData(10));
    // SelectItemData does not share that early exit: it searches for 0 and notes the miss.
    EXPECT_FALSE(m_items.SelectItemData(0));
    EXPECT_NE(Notes().find(" CItemManager::SelectItemData - FIND ERROR [0]\r\n"), std::string::npos);
    // A failed selection keeps the previous one.
    ASSERT_NE(m_items.GetSelectedItemDataPointer(), nullptr);
    EXPECT_EQ(m_items.GetSelectedItemDataPointer()->GetIndex(), 10u);

    // Filed under 0, the item is selectable (and still not reachable through the lookup).
    ASSERT_TRUE(LoadTable("vnum=0 name=Zero\n"));
    // The second load adds to the first, and now a record is filed under 0. Selecting finds it,
    // while GetItemDataPointer still refuses 0 even though the record exists.
    EXPECT_TRUE(m_items.SelectItemData(0));
    EXPECT_EQ(m_items.GetSelectedItemDataPointer()->GetIndex(), 0u);
    EXPECT_FALSE(m_items.GetItemDataPointer(0, &pItemData));
}

TEST_F(ItemTableTest, LayoutsAndRefusedHeaders)
{
    // Each option set departs from the current layout in one respect, so a refusal can be traced
    // to the check for that header field.
    itemproto::SOptions old;
    old.bOldLayout = true;
    itemproto::SOptions stride;
    stride.stride = 160;
    itemproto::SOptions version;
    version.version = 2;
    itemproto::SOptions tag;
    tag.tag = "ABCD";
    itemproto::SOptions key;
    key.key = std::array<DWORD, 4>{1, 2, 3, 4};
    itemproto::SOptions count;
    // The header claims 1000 records while 999 are written. At 156 bytes each that is 156000 bytes
    // needed against 155844 held, the two numbers in the expected message.
    count.count = 1000;

    struct SCase
    {
        const char* c_szName;
        itemproto::SOptions options;
        bool bLoads;
        const char* c_szError;
    };
    // The messages are matched as written, with the file name passed to ReadItemTable inside the
    // brackets, so a change to their wording breaks these cases.
    const SCase c_cases[] = {
        {"current", {}, true, ""},
        {"older", old, true, ""},
        {"stride", stride, false,
         "CPythonItem::LoadItemTable: invalid item_proto[item_proto] STRIDE[160] != "
         "sizeof(SItemTable)"},
        {"version", version, false, "CPythonItem::LoadItemTable: invalid item_proto[item_proto] VERSION[2]"},
        {"tag", tag, false, "CPythonItem::LoadItemTable: invalid item proto type item_proto"},
        {"key", key, false, "CPythonItem::LoadItemTable: cannot decode item_proto[item_proto]"},
        {"count", count, false,
         "CPythonItem::LoadItemTable: invalid item_proto[item_proto] COUNT[1000] needs "
         "156000 bytes, the block holds 155844"},
    };
    // 999 records' bytes; all but the count case load only the first two.
    std::vector<SItemTable> records;
    for (DWORD i = 1; i <= 999; ++i)
    {
        records.emplace_back();
        records.back().dwVnum = i;
    }
    for (const SCase& c_rCase : c_cases)
    {
        SCOPED_TRACE(c_rCase.c_szName);
        // Only the count case sets a count, so its presence decides whether all 999 records or
        // just two are written.
        const bool bAll = c_rCase.options.count.has_value();
        const std::span<const SItemTable> written(records.data(), bAll ? records.size() : 2);
        std::vector<BYTE> file;
        std::string error;
        ASSERT_TRUE(itemproto::WriteItemProto(written, c_rCase.options, &file, &error)) << error;
        // The map is emptied before each read, so the size below counts this case's records alone:
        // two when it loads, none when it is refused.
        m_items.Destroy();
        EXPECT_EQ(m_items.ReadItemTable("item_proto", file), c_rCase.bLoads);
        // A refused file must file nothing at all, not the records that came before the bad part.
        EXPECT_EQ(m_items.GetItemMap().size(), c_rCase.bLoads ? 2u : 0u);
        EXPECT_NE(Errors().find(c_rCase.c_szError), std::string::npos) << Errors();
    }
}

TEST_F(ItemTableTest, TruncatedFilesFailCleanly)
{
    for (bool bOld : {false, true})
    {
        // The two layouts differ in header length, 12 bytes for the old one and 20 for the current
        // one, so the cuts are made for both.
        itemproto::SOptions options;
        options.bOldLayout = bOld;
        const std::vector<BYTE> file = Table("vnum=7 name=Seven\nvnum=8 name=Eight\n", options);
        const size_t uHeader = bOld ? 12 : 20;
        // Every cut inside the header, and a few inside the block.
        for (size_t uCut = 0; uCut < uHeader + 24; ++uCut)
        {
            SCOPED_TRACE(uCut);
            // The cut runs from 0 bytes to 23 bytes past the header, so an empty file is tried as
            // well. The copy is exactly as long as the cut, which leaves no spare bytes for a
            // reader that runs too far.
            const std::vector<BYTE> cut(file.begin(), file.begin() + ptrdiff_t(uCut));
            EXPECT_FALSE(m_items.ReadItemTable("item_proto", cut));
            // The map is never emptied in this test, so one record filed by any cut would make the
            // later checks fail too.
            EXPECT_TRUE(m_items.GetItemMap().empty());
        }
    }
    // Two kinds of refusal are expected over the run: a file too short for its header, and a whole
    // header whose block is cut.
    EXPECT_NE(Errors().find("CPythonItem::LoadItemTable: invalid item_proto[item_proto] is shorter than its header"),
              std::string::npos);
    EXPECT_NE(Errors().find("BLOCK["), std::string::npos);
}

TEST_F(ItemTableTest, FailureKeepsWhatWasFiledBefore)
{
    // A good table is loaded first, so there is something that a later failure could lose.
    ASSERT_TRUE(LoadTable("vnum=1 name=A\n"));
    itemproto::SOptions stride;
    stride.stride = 160;
    // One failure comes from a readable file with a wrong stride, the next from a file that can't
    // be opened. Neither may touch vnum 1 or add vnum 2.
    EXPECT_FALSE(LoadTable("vnum=2 name=B\n", stride));
    EXPECT_FALSE(m_items.LoadItemTable("no_such_file"));
    EXPECT_NE(Find(1), nullptr);
    EXPECT_EQ(m_items.GetItemMap().size(), 1u);
}

TEST_F(ItemTableTest, LoadingTwiceOverwritesRecordsAndRepeatsRanges)
{
    ASSERT_TRUE(LoadTable("vnum=500 range=3 name=Old size=1\n"));
    ASSERT_TRUE(LoadTable("vnum=500 range=3 name=New size=2\n"));
    ASSERT_EQ(m_items.GetItemMap().size(), 1u);
    // The second record replaces the first in place: the map still holds one item, now with size 2
    // instead of 1.
    EXPECT_EQ(Find(500)->GetSize(), 2);
    ASSERT_EQ(m_items.GetItemRange().size(), 2u);
    // The range list is not checked for duplicates, so it holds the same item twice. Code that
    // walks it must expect repeats after a reload.
    EXPECT_EQ(m_items.GetItemRange()[0], m_items.GetItemRange()[1]);

    // Destroy must empty the map and the range list together, since the range list points at the
    // items filed in the map.
    m_items.Destroy();
    EXPECT_TRUE(m_items.GetItemMap().empty());
    EXPECT_TRUE(m_items.GetItemRange().empty());
    EXPECT_EQ(m_items.GetSelectedItemDataPointer(), nullptr);
}

TEST_F(ItemTableTest, EveryFieldRoundTripsThroughTheWriterAndTheAccessors)
{
    // A name of 25 bytes fills its field with no zero byte.
    ASSERT_TRUE(LoadTable("vnum=11205 range=0 name=\"Full Twenty-Five Name 25\" "
                          "locale_name=\"ABCDEFGHIJKLMNOPQRSTUVWXY\" type=3 subtype=14 reserved60=9 size=2 "
                          "antiflags=0x81 flags=0x40000002 wearflags=0x10 reserved74=77 buy_price=4000000000 "
                          "sell_price=12 limit0_type=1 limit0_value=-30 limit1_type=2 limit1_value=2147483647 "
                          "apply0_type=3 apply0_value=-2147483648 apply1_type=4 apply1_value=5 apply2_type=255 "
                          "apply2_value=6 value0=-1 value1=1 value2=2 value3=3 value4=4 value5=5 socket0=7 socket1=8 "
                          "socket2=-9 refined_vnum=11206 reserved151=0x030201 specular=75 extra_refine_level=4\n"));
    const CItemData* pItemData = Find(11205);
    ASSERT_NE(pItemData, nullptr);
    // Fields without an accessor in this test, such as the reserved ones, are read from the raw
    // record.
    const SItemTable& t = *pItemData->GetTable();

    EXPECT_EQ(pItemData->GetIndex(), 11205u);
    EXPECT_STREQ(t.szName, "Full Twenty-Five Name 25");
    EXPECT_STREQ(pItemData->GetName(), "ABCDEFGHIJKLMNOPQRSTUVWXY");
    // GetName must return text that ends after 25 characters although the stored field has no room
    // for a zero byte; reading the field as a C string would run into the next one.
    EXPECT_EQ(std::strlen(pItemData->GetName()), 25u);
    EXPECT_EQ(pItemData->GetType(), 3);
    EXPECT_EQ(pItemData->GetSubType(), 14);
    // The weapon type is simply the subtype, given here even though the item's type is 3.
    EXPECT_EQ(pItemData->GetWeaponType(), 14u);
    EXPECT_EQ(t.bReserved60, 9);
    EXPECT_EQ(pItemData->GetSize(), 2);
    // Flags are tested bit by bit: 0x81 is 0x80 with 0x01, so 0x80 is set and 0x02 is not.
    EXPECT_TRUE(pItemData->IsAntiFlag(0x80));
    EXPECT_FALSE(pItemData->IsAntiFlag(0x02));
    EXPECT_TRUE(pItemData->IsFlag(0x40000000));
    EXPECT_TRUE(pItemData->IsWearableFlag(0x10));
    EXPECT_EQ(pItemData->GetWearFlags(), 0x10u);
    EXPECT_EQ(t.dwReserved74, 77u);
    // 4000000000 is above 2147483647, so the price survives only if it stays unsigned all the way
    // through.
    EXPECT_EQ(pItemData->GetIBuyItemPrice(), 4000000000u);
    EXPECT_EQ(pItemData->GetISellItemPrice(), 12u);

    CItemData::SItemLimit limit;
    ASSERT_TRUE(pItemData->GetLimit(0, &limit));
    EXPECT_EQ(limit.bType, 1);
    EXPECT_EQ(limit.lValue, -30);
    ASSERT_TRUE(pItemData->GetLimit(1, &limit));
    EXPECT_EQ(limit.lValue, 2147483647);
    CItemData::SItemApply apply;
    ASSERT_TRUE(pItemData->GetApply(0, &apply));
    // With 2147483647 in the second limit, this covers both ends of the signed 32-bit range.
    EXPECT_EQ(apply.lValue, INT32_MIN);
    ASSERT_TRUE(pItemData->GetApply(2, &apply));
    // 255 is the largest value of an unsigned byte; a signed type would give -1 here.
    EXPECT_EQ(apply.bType, 255);
    EXPECT_EQ(apply.lValue, 6);
    EXPECT_EQ(pItemData->GetValue(0), -1);
    EXPECT_EQ(pItemData->GetValue(5), 5);
    EXPECT_EQ(pItemData->GetSocket(0), 7);
    EXPECT_EQ(pItemData->GetSocket(2), -9);
    EXPECT_TRUE(pItemData->HasRefinedItem());
    EXPECT_EQ(t.dwRefinedVnum, 11206u);
    // The three tail bytes are stored lowest first: 0x030201 becomes 1, 2, 3.
    EXPECT_EQ(t.abReservedTail[0], 1);
    EXPECT_EQ(t.abReservedTail[2], 3);
    EXPECT_EQ(pItemData->GetSpecularPower(), 75u);
    // The float form is the stored percentage divided by 100, so 75 gives 0.75.
    EXPECT_FLOAT_EQ(pItemData->GetSpecularPowerf(), 0.75f);
    EXPECT_EQ(pItemData->GetExtraRefineLevel(), 4);
    // The refine level follows the vnum's last digit, 5, and is not affected by the extra refine
    // level of 4.
    EXPECT_EQ(pItemData->GetRefine(), 5u);

    // And back: the record written again is the same 156 bytes.
    EXPECT_EQ(itemtable::Write(t), itemtable::Write(itemtable::Read(itemtable::Write(t))));
}

TEST_F(ItemTableTest, ChosenKeyReplacesTheDefaultOnBothSides)
{
    // This file is written before the key is changed, so it carries the default key.
    const std::vector<BYTE> withDefault = Table("vnum=3 name=C\n");
    // The chosen value is shared by the writer and the reader, so files written from here on need
    // the same value in force when they are read.
    chosen::LoadValuesText("item.table_key = 00112233445566778899aabbccddeeff\n");
    const std::vector<BYTE> withChosen = Table("vnum=4 name=D\n");
    EXPECT_FALSE(m_items.ReadItemTable("item_proto", withDefault));
    EXPECT_TRUE(m_items.ReadItemTable("item_proto", withChosen));
    // The setting outlives the table objects, so it has to be cleared. Afterwards the default key
    // applies again and the file written with the chosen key is refused.
    chosen::ClearValues();
    EXPECT_FALSE(m_items.ReadItemTable("item_proto", withChosen));
    // Vnum 4 stays from the one read that succeeded; the refused reads before and after it leave
    // no trace.
    EXPECT_NE(Find(4), nullptr);
    EXPECT_EQ(Find(3), nullptr);
}

TEST_F(ItemTableTest, IconOfANewItem)
{
    // These three files are the only icons on disk, so each expected path below is either one of
    // them or comes from the item list.
    WriteIcon(11200);
    WriteIcon(27995);
    WriteIcon(300);
    // 11209 shares its name with 11200; 301 has a new name and takes the icon of its tens; 11215 has neither; 11300
    // keeps the icon the item list gave it.
    WriteFile("item_list.txt", std::string_view("11300\tETC\ticon/item/own.tga\n"));
    // The list is loaded before the table because an item that already has an icon keeps it when
    // its record arrives.
    ASSERT_TRUE(m_items.LoadItemList("item_list.txt"));
    ASSERT_TRUE(LoadTable("vnum=11200 name=Sword\nvnum=11209 name=Sword\nvnum=301 name=Shield\n"
                          "vnum=11215 name=Bow\nvnum=11300 name=Own\n"));

    EXPECT_EQ(Find(11200)->GetIconFileName(), "icon/item/11200.tga");
    EXPECT_EQ(Find(11209)->GetIconFileName(), "icon/item/11200.tga");
    // The file name pads the vnum to five digits: 301 rounds down to 300, which is written 00300.
    EXPECT_EQ(Find(301)->GetIconFileName(), "icon/item/00300.tga");
    // The tens of 11215 would be 11210, which has no file, and no earlier item is named Bow, so
    // the fallback icon 27995 is used.
    EXPECT_EQ(Find(11215)->GetIconFileName(), "icon/item/27995.tga");
    // There is no file for this path or for 11300, yet the listed name stays: it is not checked
    // against the disk here.
    EXPECT_EQ(Find(11300)->GetIconFileName(), "icon/item/own.tga");
}
} // namespace
