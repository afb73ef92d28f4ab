// The combat receivers: each packet read whole, stun and death of the main character and of others, the target board,
// damage numbers, duel starts and PVP keys.
#include "actors/actor/ActorInstance.h"
#include "characters/AbstractCharacterManager.h"
#include "characters/instance/InstanceBase.h"
#include "foundation/config/PythonSystem.h"
#include "tests/characters/FakeCharacterLayers.h"
#include "tests/protocol/PacketBytes.h"
#include "tests/protocol/ProtocolFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace
{
using testsupport::Bytes;
using testsupport::LE32;
using testsupport::Packet;

// The value is 0x2C, so four of these bytes read as a VID give 0x2C2C2C2C.
constexpr uint8_t c_byCombatPing = 44;
constexpr DWORD c_dwCombatMainVID = 7;
constexpr DWORD c_dwOtherVID = 9;

using chartest::CFakeCharacterManager;

// Builds a packet of three head bytes, four for each VID, and then the extra bytes, which count in
// the length. One VID with 3 extra bytes is 3 + 4 + 3 = 10, so the receiver is left with an
// incomplete last VID.
Bytes DuelStart(std::initializer_list<DWORD> vids, size_t uExtra = 0)
{
    Bytes out{40, 0, 0};
    for (DWORD dwVID : vids)
    {
        const Bytes c_abVID = LE32(dwVID);
        out.insert(out.end(), c_abVID.begin(), c_abVID.end());
    }
    out.insert(out.end(), uExtra, c_byCombatPing);
    out[1] = uint8_t(out.size());
    out[2] = uint8_t(out.size() >> 8);
    return out;
}

// Puts the main character and one enemy into the game phase with a recorded window. The two
// pointers are borrowed from the manager's map and are not valid after TearDown.
class GameCombatTest : public testsupport::ProtocolTest
{
protected:
    void SetUp() override
    {
        ProtocolTest::SetUp();
        RecordGameWindow();
        stream->SetGamePhase();
        pkMain = Add(c_dwCombatMainVID, CInstanceBase::INSTANCE_TYPE_PLAYER);
        pkOther = Add(c_dwOtherVID, CInstanceBase::INSTANCE_TYPE_ENEMY);
        kChrMgr.pkMain = pkMain;
        // The main character is set before this call, so the refresh already finds it. The window
        // calls it causes are cleared next.
        stream->OnProcess(); // serves the status refresh that entering asked for
        ClearCalls();
    }
    void TearDown() override
    {
        kChrMgr.DeleteInstances();
        // The keys belong to the class and not to an instance, so deleting the instances leaves
        // them. Without this, a key from one test would be found by the next one that uses the
        // VIDs 7 and 9.
        CInstanceBase::ClearPVPKeySystem();
        CInstanceBase::DestroyPool();
        ProtocolTest::TearDown();
    }
    // The manager's map keeps the instance and releases it in TearDown; the caller must not delete
    // the pointer it gets.
    CInstanceBase* Add(DWORD dwVID, int iType)
    {
        CInstanceBase* pkInst = CInstanceBase::New();
        pkInst->SetVirtualID(dwVID);
        pkInst->SetInstanceType(iType);
        kChrMgr.instances[dwVID] = pkInst;
        return pkInst;
    }

    CFakeCharacterManager kChrMgr;
    CPythonSystem kSystem;
    CInstanceBase* pkMain = nullptr;
    CInstanceBase* pkOther = nullptr;
};

TEST_F(GameCombatTest, EachPacketIsReadWholeThenAPingGivesOnePong)
{
    // Bodies of ping bytes: a receiver that reads too little would answer them. VIDs 0x2C2C2C2C name no instance.
    const auto Filled = [](uint8_t header, size_t size)
    {
        // The size is that of the whole packet: all bytes are filled first and the header then
        // replaces the first one.
        Bytes packet(size, c_byCombatPing);
        packet[0] = header;
        return packet;
    };
    // The duel packets vary in length, so they are tried with no VID at all, with one VID and 3
    // bytes, and with a single byte that cannot make a VID.
    const Bytes c_aPackets[] = {
        Filled(13, 5),    Filled(14, 5),  Filled(63, 6),  Filled(135, 10), Filled(69, 17),
        Filled(71, 17),   Filled(70, 10), Filled(41, 10), DuelStart({}),   DuelStart({c_dwOtherVID}, 3),
        DuelStart({}, 1),
    };
    for (const Bytes& c_rPacket : c_aPackets)
    {
        SCOPED_TRACE(int(c_rPacket[0]));
        const size_t c_uBefore = Pongs();
        Bytes bytes = c_rPacket;
        bytes.push_back(c_byCombatPing);
        Run(bytes);
        // Reading too little leaves ping bytes behind and gives more pongs; reading too much
        // swallows the added ping and gives none. Pongs add up over the loop, hence the count
        // taken before.
        EXPECT_EQ(Pongs(), c_uBefore + 1);
    }
}

TEST_F(GameCombatTest, StunShowsTheMainCharacterDeadAndOthersStunned)
{
    Run(Packet(13, {LE32(c_dwCombatMainVID)}));
    Run(Packet(13, {LE32(c_dwOtherVID)}));
    EXPECT_TRUE(pkMain->IsDead());
    EXPECT_FALSE(pkOther->IsDead());
    // The enemy is only marked to die later, while the main character is dead as soon as its
    // packet is handled.
    EXPECT_TRUE(pkOther->GetActorInstance().IsWillBeDead());
}

TEST_F(GameCombatTest, DeathOfTheMainCharacterEndsTheGameOutsideADuel)
{
    Run(Packet(14, {LE32(c_dwOtherVID)}));
    EXPECT_TRUE(pkOther->IsDead());
    EXPECT_EQ(Calls(), "[]");

    // The first death comes in a duel, where the character dies but the game over call is held
    // back.
    pkMain->SetDuelMode(1);
    Run(Packet(14, {LE32(c_dwCombatMainVID)}));
    EXPECT_TRUE(pkMain->IsDead());
    EXPECT_EQ(Calls(), "[]");

    pkMain->SetDuelMode(0);
    // The main character is already dead from the duel, and the call must still come: it depends
    // on the duel mode and not on a change from alive to dead.
    Run(Packet(14, {LE32(c_dwCombatMainVID)}));
    EXPECT_EQ(Calls(), "[('game', 'OnGameOver')]");
}

TEST_F(GameCombatTest, TargetBoardByKindOfTarget)
{
    CInstanceBase* pkNPC = Add(11, CInstanceBase::INSTANCE_TYPE_NPC);
    CInstanceBase* pkDead = Add(12, CInstanceBase::INSTANCE_TYPE_ENEMY);
    // Killed directly and not by a packet, so the case depends on the target receiver alone.
    pkDead->GetActorInstancePtr()->Die();
    (void)pkNPC;
    struct SCase
    {
        DWORD dwVID;
        const char* c_szCalls;
    };
    // The living enemy opens the board with the byte 40 passed on. The main character closes it
    // only if it shows someone else, an NPC or a VID without an instance closes it outright, and a
    // dead enemy causes no call.
    const SCase c_akCases[] = {
        {c_dwOtherVID, "[('game', 'SetHPTargetBoard', 9, 40)]"},
        {c_dwCombatMainVID, "[('game', 'CloseTargetBoardIfDifferent', 7)]"},
        {11, "[('game', 'CloseTargetBoard')]"},
        {12, "[]"},
        {99, "[('game', 'CloseTargetBoard')]"},
    };
    for (const SCase& c_rkCase : c_akCases)
    {
        SCOPED_TRACE(c_rkCase.dwVID);
        ClearCalls();
        Run(Packet(63, {LE32(c_rkCase.dwVID), {40}}));
        EXPECT_EQ(Calls(), c_rkCase.c_szCalls);
    }
}

TEST_F(GameCombatTest, DamageZeroIsShownAndNegativeIsLogged)
{
    Run(Packet(135, {LE32(c_dwOtherVID), {1}, LE32(0)}));
    EXPECT_EQ(pkOther->GetDamageQueueSize(), 1u);
    // Sent as 0xFFFFFFFF, which must be read as signed: taken as unsigned it would be a huge
    // damage and be queued.
    Run(Packet(135, {LE32(c_dwOtherVID), {1}, LE32(uint32_t(-1))}));
    EXPECT_EQ(pkOther->GetDamageQueueSize(), 1u);
    // The count covers both packets, so despite the wording of the message a damage of zero is not
    // logged.
    EXPECT_EQ(CountErrors("Damage is equal or below 0."), 1);
}

TEST_F(GameCombatTest, DuelStartSetsTheModeAndPairKeys)
{
    // Without VIDs the mode becomes 1 and no pair is made. The board is closed all the same.
    Run(DuelStart({}));
    EXPECT_EQ(pkMain->GetDuelMode(), 1u);
    EXPECT_FALSE(CInstanceBase::FindDUELKey(c_dwCombatMainVID, c_dwOtherVID));
    EXPECT_EQ(Calls(), "[('game', 'CloseTargetBoard')]");

    // Two whole VIDs and three bytes of a third: the partial one is skipped.
    Run(DuelStart({c_dwOtherVID, 21}, 3));
    EXPECT_EQ(pkMain->GetDuelMode(), 2u);
    EXPECT_TRUE(CInstanceBase::FindDUELKey(c_dwCombatMainVID, c_dwOtherVID));
    EXPECT_TRUE(CInstanceBase::FindDUELKey(c_dwCombatMainVID, 21));
}

TEST_F(GameCombatTest, DuelStartWithoutAMainCharacterIsLoggedAndConsumed)
{
    kChrMgr.pkMain = nullptr;
    Bytes bytes = DuelStart({c_dwOtherVID});
    bytes.push_back(c_byCombatPing);
    // The ping follows the duel packet's 7 bytes, so its pong shows that the packet was read to
    // its end although it could not be used.
    Run(bytes);
    EXPECT_EQ(CountErrors("CPythonNetworkStream::RecvDuelStartPacket - MainCharacter is NULL"), 1);
    EXPECT_EQ(Pongs(), 1u);
    EXPECT_EQ(Calls(), "[]");
}

TEST_F(GameCombatTest, PVPModesSetOrClearTheKeyAndRefreshBothBoards)
{
    struct SCase
    {
        uint8_t mode;
        bool isKeyAfter;
    };
    // The key is inserted first; each mode then either keeps (fight, unknown) or removes it.
    const SCase c_akCases[] = {{2, true}, {0, false}, {1, false}, {3, false}, {4, true}};
    for (const SCase& c_rkCase : c_akCases)
    {
        SCOPED_TRACE(int(c_rkCase.mode));
        CInstanceBase::InsertPVPKey(c_dwCombatMainVID, c_dwOtherVID);
        ClearCalls();
        Run(Packet(41, {LE32(c_dwCombatMainVID), LE32(c_dwOtherVID), {c_rkCase.mode}}));
        EXPECT_EQ(CInstanceBase::FindPVPKey(c_dwCombatMainVID, c_dwOtherVID), c_rkCase.isKeyAfter);
        // Both boards are refreshed for every mode, even for 4, which leaves the key alone.
        EXPECT_EQ(Calls(), "[('game', 'RefreshTargetBoardByVID', 7), ('game', 'RefreshTargetBoardByVID', 9)]");
    }
    // In the loop the key was there beforehand, so mode 2 could have done nothing and still
    // passed. With the key removed, the packet has to insert it.
    CInstanceBase::RemovePVPKey(c_dwCombatMainVID, c_dwOtherVID);
    Run(Packet(41, {LE32(c_dwCombatMainVID), LE32(c_dwOtherVID), {2}}));
    EXPECT_TRUE(CInstanceBase::FindPVPKey(c_dwCombatMainVID, c_dwOtherVID));
}

TEST_F(GameCombatTest, FlyTargetingForAMissingShooterIsLoggedOnlyWhenAdding)
{
    Run(Packet(69, {LE32(99), LE32(c_dwOtherVID), LE32(0), LE32(0)}));
    Run(Packet(71, {LE32(99), LE32(c_dwOtherVID), LE32(0), LE32(0)}));
    // Both packets name shooter 99, which has no instance. The total of one means that one of the
    // two kinds stays silent about it.
    EXPECT_EQ(CountErrors("dwShooterVID[99] NOT EXIST"), 1);
}
} // namespace
