// The application binds a product implementation of every interface the lower floors call upwards.
#include "actors/background/Background.h"
#include "actors/objects/ObjectManager.h"
#include "actors/race/RaceManager.h"
#include "characters/AbstractCharacterManager.h"
#include "characters/AbstractChat.h"
#include "characters/AbstractGroundItems.h"
#include "characters/AbstractGuild.h"
#include "characters/AbstractPlayer.h"
#include "characters/MonsterTable.h"
#include "characters/player/PlayerApplication.h"
#include "characters/player/PlayerGroundItems.h"
#include "characters/player/PlayerPacketSender.h"
#include "characters/player/PlayerSkillTable.h"
#include "effects/module/EffectModule.h"
#include "effects/module/EffectServices.h"
#include "features/event/EventMiniMap.h"
#include "features/shop/PrivateShopSender.h"
#include "foundation/base/AbstractApplication.h"
#include "foundation/config/SystemServices.h"
#include "graphics/camera/BackgroundTerrain.h"
#include "graphics/font/DefaultFont.h"
#include "tests/app/ApplicationFixture.h"
#include "world/background/BackgroundCharacterManager.h"
#include "world/background/BackgroundMiniMap.h"
#include "world/map/ActorBuildingTest.h"
#include "world/map/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace
{
// One row of the table below. The name serves twice: the first test prints it when the check
// fails, and the second compares it with class names read out of the headers, so it must be
// spelled exactly as the class is declared.
struct SBinding
{
    const char* c_szInterface;
    // A plain function pointer, which both a template instance and a lambda without captures
    // convert to. Filling the table calls none of them, so it can be built before an application
    // exists.
    bool (*fnIsBound)();
};

// Asks for the pointer and compares it with null, so a missing binding is an ordinary false and
// the caller can go on to the next row.
template <typename I>
bool IsSingletonBound()
{
    return I::InstancePtr() != nullptr;
}

// Every abstract singleton a room below the application declares, and the process-wide registrations the actors and
// the map reach.
const SBinding c_akBindings[] = {
    {"IAbstractApplication", IsSingletonBound<IAbstractApplication>},
    {"ISystemGraphic", IsSingletonBound<ISystemGraphic>},
    {"ISystemCursor", IsSingletonBound<ISystemCursor>},
    {"ISystemSound", IsSingletonBound<ISystemSound>},
    {"ISystemBackground", IsSingletonBound<ISystemBackground>},
    {"IDefaultFontSource", IsSingletonBound<IDefaultFontSource>},
    {"IBackgroundTerrain", IsSingletonBound<IBackgroundTerrain>},
    {"IEffectSelectedCharacter", IsSingletonBound<IEffectSelectedCharacter>},
    {"IEffectFlyingData", IsSingletonBound<IEffectFlyingData>},
    {"IBackgroundCharacterManager", IsSingletonBound<IBackgroundCharacterManager>},
    {"IBackgroundMiniMap", IsSingletonBound<IBackgroundMiniMap>},
    {"IBackground", IsSingletonBound<IBackground>},
    {"IAbstractCharacterManager", IsSingletonBound<IAbstractCharacterManager>},
    {"IAbstractPlayer", IsSingletonBound<IAbstractPlayer>},
    {"IAbstractChat", IsSingletonBound<IAbstractChat>},
    {"IAbstractGroundItems", IsSingletonBound<IAbstractGroundItems>},
    {"IAbstractGuild", IsSingletonBound<IAbstractGuild>},
    {"IMonsterTable", IsSingletonBound<IMonsterTable>},
    {"IPlayerGroundItems", IsSingletonBound<IPlayerGroundItems>},
    {"IPlayerGuildArea", IsSingletonBound<IPlayerGuildArea>},
    {"IPlayerSkillTable", IsSingletonBound<IPlayerSkillTable>},
    {"IPlayerPacketSender", IsSingletonBound<IPlayerPacketSender>},
    {"IPlayerApplication", IsSingletonBound<IPlayerApplication>},
    {"IEventMiniMap", IsSingletonBound<IEventMiniMap>},
    {"IPrivateShopSender", IsSingletonBound<IPrivateShopSender>},
    {"IObjectManager", [] { return IObjectManager::GetObjectManager() != nullptr; }},
    {"IPhysicsWorld", [] { return IPhysicsWorld::GetPhysicsWorld() != nullptr; }},
    {"IActorBuildingTest", [] { return IActorBuildingTest::Get() != nullptr; }},
};

// Joins the names for a failure message, with the separator only between them: {"IA", "IB"} gives
// "IA, IB", and an empty list gives an empty string.
std::string Names(const std::vector<std::string>& c_rkNames)
{
    std::string strNames;
    for (const std::string& c_rName : c_rkNames)
        strNames += (strNames.empty() ? "" : ", ") + c_rName;
    return strNames;
}

// Adds nothing to the fixture but a suite name of its own. The header scan further down uses plain
// TEST under another suite name, because it needs no application.
class ApplicationBindingsTest : public testsupport::ApplicationTest
{
};

TEST_F(ApplicationBindingsTest, EveryInterfaceHasTheProductImplementation)
{
    // Stops here when creation fails, since a list of unbound names would then say nothing about
    // the bindings.
    ASSERT_TRUE(Create());
    std::vector<std::string> unbound;
    // Collects the names before judging them, so one run reports every unbound interface and not
    // just the first.
    for (const SBinding& c : c_akBindings)
        if (!c.fnIsBound())
            unbound.emplace_back(c.c_szInterface);
    EXPECT_TRUE(unbound.empty()) << "no implementation bound for: " << Names(unbound);
}

// A new abstract singleton in a room below the application joins the table above, so the test asks for its binding.
TEST(ApplicationBindings, TheTableHoldsEveryAbstractSingletonOfTheRooms)
{
    // Goes up two levels from the test data: /src/tests/data gives /src. The path must not end in
    // a slash, as parent_path would then strip only the slash in its first step.
    const std::filesystem::path root = std::filesystem::path(VESK_TEST_DATA).parent_path().parent_path();
    std::set<std::string> listed;
    for (const SBinding& c : c_akBindings)
        listed.insert(c.c_szInterface);
    const std::regex declaration(R"(class\s+(I\w+)\s*:\s*public\s+TAbstractSingleton<)");
    std::vector<std::string> missing;
    int iDeclared = 0;
    // Only these directories are scanned, so a new room has to be added here before its singletons
    // are looked for.
    for (const char* c_szRoom : {"foundation", "graphics", "sound", "models", "effects", "world", "actors",
                                 "characters", "features", "ui", "protocol"})
    {
        // A renamed or removed room fails with its path here, where the directory iterator would
        // throw.
        ASSERT_TRUE(std::filesystem::is_directory(root / c_szRoom)) << root / c_szRoom;
        for (const auto& c_rEntry : std::filesystem::recursive_directory_iterator(root / c_szRoom))
        {
            if (c_rEntry.path().extension() != ".h")
                continue;
            std::ifstream file(c_rEntry.path());
            // The extra parentheses around the first iterator keep this a variable; without them
            // the line would declare a function.
            const std::string strText((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            for (std::sregex_iterator it(strText.begin(), strText.end(), declaration), end; it != end; ++it)
            {
                // Counts listed and unlisted declarations alike, as the count shows whether the
                // scan works at all.
                ++iDeclared;
                if (!listed.contains((*it)[1].str()))
                    missing.push_back((*it)[1].str());
            }
        }
    }
    // Keeps the test from passing on nothing: if the pattern stopped matching, the missing list
    // would be empty too. The table holds 25 interfaces checked through InstancePtr, so a floor of
    // 21 leaves room for a few to go.
    EXPECT_GT(iDeclared, 20);
    EXPECT_TRUE(missing.empty()) << "abstract singletons the bindings test does not check: " << Names(missing);
}

class ApplicationEffectBindingTest : public testsupport::ApplicationTest
{
protected:
    void SetUp() override
    {
        // Registers the module ahead of the base set-up, and only if no earlier test in the same
        // process has done so.
        if (!python::IsModuleRegistered("effect"))
            initeffect();
        ApplicationTest::SetUp();
    }
};

// effect.CreateEffect plays the effect where the character manager's selected character stands.
TEST_F(ApplicationEffectBindingTest, CreateEffectStandsOnTheSelectedCharacter)
{
    ASSERT_TRUE(Create());
    IEffectSelectedCharacter& rSelected = IEffectSelectedCharacter::GetSingleton();
    D3DXVECTOR3 v3Position(1, 2, 3);
    // With no character selected the query must report failure, so the success further down can
    // only come from the selection.
    EXPECT_FALSE(rSelected.GetSelectedPixelPosition(&v3Position));

    // The creation data is value-initialised and its race is not set below, so race 0 is made
    // before the instance.
    CRaceManager::Instance().CreateRace(0);
    CPythonCharacterManager& rChrMgr = m_app->GetCharacterManager();
    CInstanceBase::SCreateData kCreate{};
    kCreate.m_dwVID = 77;
    kCreate.m_lPosX = 300;
    kCreate.m_lPosY = 500;
    ASSERT_NE(rChrMgr.CreateInstance(kCreate), nullptr);
    rChrMgr.SelectCharacterInstance(77);
    ASSERT_TRUE(rSelected.GetSelectedPixelPosition(&v3Position));
    // Where the character's actor stands in the scene, as the damage numbers take it.
    const D3DXVECTOR3& c_rv3Actor = rChrMgr.GetSelectedInstancePtr()->GetActorInstance().GetActorPosition();
    EXPECT_FLOAT_EQ(v3Position.x, c_rv3Actor.x);
    EXPECT_FLOAT_EQ(v3Position.y, c_rv3Actor.y);
    EXPECT_FLOAT_EQ(v3Position.x, 300.0f);
    // The position comes back in scene coordinates, where y is negated: the character created at
    // (300, 500) stands at (300, -500). The comparison with the actor alone would not show which
    // sign is used.
    EXPECT_FLOAT_EQ(v3Position.y, -500.0f);
}
} // namespace
