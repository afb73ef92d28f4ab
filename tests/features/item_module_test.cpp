// Module item, from the scripts: its rows and constants, the selection and its three no-selection texts, the item
// data rows with their index ranges, icons, and the ground item rows.
#include "actors/item/ItemManager.h"
#include "features/item/ItemModule.h"
#include "features/item/PythonItem.h"
#include "foundation/locale/FeatureSwitches.h"
#include "tests/foundation/PythonFixture.h"

#include <cstdio>

namespace
{
// Drives the item module through script text: each test runs or evaluates Python lines and
// compares their repr, the raised text or the log with what is expected. SetUp fills the item
// manager with three rows built from one table, vnums 60001, 11 and 12, which differ in type and
// sub type. Most rows answer for the item chosen by the last SelectItem, so the order of script
// calls within a test matters. The ground item test also looks into m_item directly to see what
// the script calls left there.
class ItemModuleTest : public testsupport::PythonTest
{
protected:
    void SetUp() override
    {
        // SetUp runs again for each test while the registration outlasts the fixture, hence the
        // check. It has to happen before the import below can find the module.
        if (!python::IsModuleRegistered("item"))
            inititem();
        PythonTest::SetUp();
        ASSERT_TRUE(launcher.RunLine("import item"));
        // One table serves all three rows and is changed between the Add calls, so the order
        // counts: 60001 is added before the type is set, 11 has type 1 and sub type 3, 12 has type
        // 1 and sub type 0. Apply 2 and value 5 sit at the last index the module accepts, which
        // the range test relies on.
        SItemTable table;
        table.bSize = 3;
        table.aLimits[0] = {1, 15};
        table.aApplies[2] = {7, 20};
        table.alValues[5] = 44;
        Add(60001, table);
        table.bType = 1;
        table.bSubType = 3;
        Add(11, table);
        table.bSubType = 0;
        Add(12, table);
    }
    void TearDown() override
    {
        // The switch is global and one test sets it to 5. Without this reset the lowered attack
        // speed would leak into later tests.
        GameFeatureSwitches().iTwoHandedWeaponAttSpeedDecreaseValue = 0;
        m_item.Destroy();
        m_items.Destroy();
        PythonTest::TearDown();
    }

    // Takes the table by value, so the vnum and name written here stay out of the caller's table.
    // Vnum 11 gets the name "item11".
    void Add(DWORD dwVnum, SItemTable table)
    {
        table.dwVnum = dwVnum;
        std::snprintf(table.szLocaleName, sizeof(table.szLocaleName), "item%u", dwVnum);
        m_items.MakeItemData(dwVnum)->SetItemTableData(&table);
    }

    // The script rows reach these two objects without being handed them: what item.CreateItem
    // makes is found in m_item. Each test gets a new pair.
    CItemManager m_items;
    CPythonItem m_item;
};

TEST_F(ItemModuleTest, RowsInOrderAndTheConstantsOfTheLists)
{
    // A module's dict keeps insertion order, so this string pins the order in which the functions
    // are registered as well as their names.
    EXPECT_EQ(EvalText("','.join(n for n, v in item.__dict__.items() if callable(v))"),
              "SetUseSoundFileName,SetDropSoundFileName,SelectItem,GetItemName,GetItemDescription,GetItemSummary,"
              "GetIconImage,GetIconImageFileName,GetItemSize,GetItemType,GetItemSubType,GetIBuyItemPrice,"
              "GetISellItemPrice,IsAntiFlag,IsFlag,IsWearableFlag,Is1GoldItem,GetLimit,GetAffect,GetValue,GetSocket,"
              "GetIconInstance,GetUseType,DeleteIconInstance,IsEquipmentVID,IsRefineScroll,IsDetachScroll,IsKey,"
              "IsTesra,CanAddToQuickSlotItem,Update,Render,CreateItem,DeleteItem,Pick,LoadItemTable");
    // Counts names, not registrations: two constants under one name would count once. Adding a
    // constant means raising this number, and the one for APPLY_ below if it has that prefix.
    EXPECT_EQ(EvalLong("len([n for n, v in item.__dict__.items() if isinstance(v, int)])"), 255);
    EXPECT_EQ(EvalText("repr([item.USESOUND_PORTAL, item.DROPSOUND_ACCESSORY, item.EQUIPMENT_ARROW, "
                       "item.EQUIPMENT_BELT, item.ITEM_TYPE_TREASURE_KEY, item.ITEM_TYPE_BELT, item.COSTUME_SLOT_END, "
                       "item.BELT_INVENTORY_SLOT_END, item.USE_DETACHMENT, item.USE_TIME_CHARGE_FIX, "
                       "item.LIMIT_TIMER_BASED_ON_WEAR, item.ANTIFLAG_MYSHOP, item.ITEM_ANTIFLAG_FEMALE, "
                       "item.WEARABLE_ARROW, item.APPLY_MAX_STAMINA, item.APPLY_ANTI_PENETRATE_PCT])"),
              "[7, 4, 189, 203, 21, 34, 203, 258, 14, 28, 9, 65536, 1, 512, 58, 91]");
    EXPECT_EQ(EvalLong("len([n for n in dir(item) if n.startswith('APPLY_')])"), 89);
}

TEST_F(ItemModuleTest, AMissingItemFallsBackAndWithoutOneEachGroupRaisesItsText)
{
    // Vnum 5 has no row. Selecting it logs the miss but does not raise, and 60001 becomes the
    // selected item.
    ASSERT_TRUE(launcher.RunLine("item.SelectItem(5)"));
    EXPECT_NE(ErrorLog().find("Cannot find item by 5"), std::string::npos);
    EXPECT_EQ(EvalText("item.GetItemName()"), "item60001");

    // With the rows gone the fallback item is missing too, so even selecting 60001 leaves nothing
    // selected. The selection itself still does not raise; only the rows that need an item do.
    m_items.Destroy();
    ASSERT_TRUE(launcher.RunLine("item.SelectItem(60001)"));
    // The text depends on the function. IsKey and GetUseType take a vnum of their own and have the
    // third text.
    const std::pair<const char*, const char*> c_aCases[] = {
        {"item.GetItemName()", "no selected item data"},
        {"item.GetItemSize()", "no selected item data"},
        {"item.IsFlag(1)", "no selected item data"},
        {"item.GetLimit(0)", "Not yet select item data"},
        {"item.GetIconInstance()", "Not yet select item data"},
        {"item.IsKey(5)", "Can't find select item data"},
        {"item.GetUseType(5)", "Can't find select item data"},
    };
    for (const auto& [c_szCall, c_szError] : c_aCases)
        EXPECT_EQ(Error(c_szCall), c_szError) << c_szCall;
}

TEST_F(ItemModuleTest, DataRowsKeepToTheirIndexRanges)
{
    ASSERT_TRUE(launcher.RunLine("item.SelectItem(60001)"));
    // Out-of-range answers differ by row: GetLimit and GetAffect give None, GetValue gives 0 and
    // GetSocket gives -1. Negative indexes are treated like those past the end.
    EXPECT_EQ(EvalText("repr([item.GetItemSize(), item.GetLimit(0), item.GetLimit(2), item.GetLimit(-1), "
                       "item.GetAffect(2), item.GetAffect(3), item.GetAffect(-1), item.GetValue(5), "
                       "item.GetValue(6), item.GetValue(-1), item.GetSocket(2), item.GetSocket(3), "
                       "item.GetSocket(-1)])"),
              "[(1, 3), (1, 15), None, None, (7, 20), None, None, 44, 0, 0, 0, -1, -1]");

    // The attack speed of two-handed weapons alone is lowered by the application's value.
    GameFeatureSwitches().iTwoHandedWeaponAttSpeedDecreaseValue = 5;
    // A list is evaluated left to right, so each GetAffect sees the SelectItem before it. Apply
    // type 7 drops from 20 to 20 - 5 = 15 for item 11 and stays 20 for item 12, which differs only
    // in sub type.
    EXPECT_EQ(EvalText("repr([item.SelectItem(11), item.GetAffect(2), item.SelectItem(12), item.GetAffect(2)])"),
              "[None, (7, 15), None, (7, 20)]");
    EXPECT_EQ(EvalText("repr([item.IsEquipmentVID(11), item.IsKey(11), item.CanAddToQuickSlotItem(11)])"), "[1, 0, 0]");
    // An argument of the wrong type raises, unlike an index out of range, which answers None.
    EXPECT_EQ(Error("item.GetLimit('x')"), "bad argument type for built-in operation");
}

TEST_F(ItemModuleTest, AnItemWithoutAnIcon)
{
    ASSERT_TRUE(launcher.RunLine("item.SelectItem(12)"));
    // Without an icon the image row gives 0 and the file name row a placeholder, while asking for
    // an instance raises and names the vnum.
    EXPECT_EQ(EvalText("repr([item.GetIconImage(), item.GetIconImageFileName()])"), "[0, 'Noname']");
    EXPECT_EQ(Error("item.GetIconInstance()"), "Cannot get icon image by 12");
}

TEST_F(ItemModuleTest, GroundItemRows)
{
    EXPECT_EQ(EvalLong("item.Pick()"), -1);
    // Item 1 leaves out the last argument and item 2 passes 0. The flags checked below show that
    // the drop animation runs by default and that 0 puts the item down already at rest.
    ASSERT_TRUE(launcher.RunLine("item.CreateItem(1, 12, 10.0, 20.0, 30.0)\n"
                                 "item.CreateItem(2, 12, 10.0, 20.0, 30.0, 0)\n"
                                 "item.Update()\nitem.Render()"));
    ASSERT_TRUE(m_item.FindGroundItem(1) && m_item.FindGroundItem(2));
    EXPECT_FALSE(m_item.FindGroundItem(1)->bAnimEnded);
    EXPECT_TRUE(m_item.FindGroundItem(2)->bAnimEnded);
    // The y coordinate is negated on the way in: 20 from the script becomes -20. Item 2 is used
    // because its animation has already ended.
    EXPECT_EQ(m_item.FindGroundItem(2)->ThingInstance.GetPosition(), D3DXVECTOR3(10.0f, -20.0f, 30.0f));
    // The sound index -1 is out of range and must be tolerated without raising.
    ASSERT_TRUE(launcher.RunLine("item.DeleteItem(1)\nitem.SetDropSoundFileName(-1, 'x.wav')"));
    EXPECT_EQ(m_item.GetGroundItemCount(), 1u);
    EXPECT_EQ(Error("item.CreateItem(1, 12, 'x', 0.0, 0.0)"), "bad argument type for built-in operation");
}
} // namespace
