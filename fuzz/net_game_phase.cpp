// Arbitrary server bytes in the game stream's receive buffer in the game phase: the per-frame loop, its dispatch
// table and the headers it reads and discards or reports, with the receivers reaching a few live instances (the first
// is the main character), the local player, ground items, the effect manager and indexed flies.
#include "actors/flying/FlyingManager.h"
#include "actors/item/ItemManager.h"
#include "characters/player/PythonPlayer.h"
#include "features/exchange/PythonExchange.h"
#include "features/guild/PythonGuild.h"
#include "features/item/PythonItem.h"
#include "features/messenger/PythonMessenger.h"
#include "features/shop/PythonShop.h"
#include "foundation/config/PythonSystem.h"
#include "fuzz/support/CharacterFuzzWorld.h"
#include "fuzz/support/FuzzNetStream.h"
#include "fuzz/support/QuietStderr.h"

#include <fstream>

namespace
{
constexpr DWORD c_dwPlayerRace = 1;
constexpr DWORD c_dwMonsterRace = 101;

struct SGamePhaseWorld : fuzzsupport::SCharacterFuzzWorld
{
    SGamePhaseWorld() : SCharacterFuzzWorld("net_game_phase", 0.25f)
    {
        const fuzzsupport::CWorkingFolderScope scope(folder);
        std::ofstream("fx.tse") << "BoundingSphereRadius 0\n";
        std::ofstream("fly.msf") << "InitialVelocity 1000\nRange 500\n";
        for (UINT uType = 0; uType < CInstanceBase::EFFECT_NUM; ++uType)
            CInstanceBase::RegisterEffect(uType, "", "fx.tse", false);
        flying.RegisterIndexFlyData(1, CFlyingManager::INDEX_FLY_TYPE_NORMAL, "fly.msf");
        for (DWORD dwRace : {c_dwPlayerRace, c_dwMonsterRace})
            MakeRace(dwRace,
                     {MOTION_WAIT, MOTION_RUN, MOTION_DEAD, MOTION_DAMAGE, MOTION_DAMAGE_FLYING, MOTION_STAND_UP});
    }

    CFlyingManager flying;
    CItemManager items;
    CPythonSystem system;
    CPythonItem groundItems;
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SGamePhaseWorld world;
    fuzzsupport::CInstanceSlots<4> slots(world);
    for (size_t i = 0; i < slots.size(); ++i)
    {
        CInstanceBase::SCreateData kRecord;
        kRecord.m_bType = i % 2 ? CInstanceBase::INSTANCE_TYPE_ENEMY : CInstanceBase::INSTANCE_TYPE_PLAYER;
        kRecord.m_dwRace = i % 2 ? c_dwMonsterRace : c_dwPlayerRace;
        kRecord.m_dwMovSpd = 100;
        kRecord.m_dwAtkSpd = 100;
        kRecord.m_lPosX = 1000 + LONG(i) * 100;
        kRecord.m_lPosY = 1000;
        kRecord.m_isMain = i == 0;
        slots.Create(i, kRecord);
    }
    world.characters.pkMain = slots[0];
    {
        // The guild, shop and exchange receivers write into these; without them they only parse.
        CPythonGuild guild;
        CPythonShop shop;
        CPythonExchange exchange;
        CPythonMessenger messenger;
        CPythonPlayer player;
        fuzzsupport::FuzzNetStream stream;
        stream.SetGamePhase();
        player.SetMainCharacterIndex(1);
        stream.FeedInTwoParts(data, size);
    }
    // What one input leaves for the next: relations, flights, free effects and ground items.
    world.characters.pkMain = nullptr;
    CInstanceBase::ClearPVPKeySystem();
    world.flying.DeleteAllInstances();
    world.effects.DeleteAllInstances();
    world.groundItems.Destroy();
    return 0;
}
