// A knock-back the main character's blow gives a monster, through the frames the game runs: the push ends, the
// monster walks again, and the position the player tells the server of it stays where it stands.
#include "tests/characters/PlayerInputFixture.h"
#include "world/map/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using playertest::PlayerInputFixture;

// Ground blocked nowhere, however far a push slides.
class CFreeGround : public IPhysicsWorld
{
public:
    bool isPhysicalCollision(const D3DXVECTOR3&) override { return false; }
};

class PlayerPushTest : public PlayerInputFixture
{
public:
    static constexpr DWORD c_dwVictimVID = 5;

    // The main character attacks with a swing (made anew: a character takes its race's motions when made).
    void SetUp() override
    {
        PlayerInputFixture::SetUp();
        AddSwing(c_dwPlayerRace);
        m_pkMain.reset();
        m_pkMain = Make(c_dwMainVID, CInstanceBase::INSTANCE_TYPE_PLAYER, c_dwPlayerRace, c_lX, c_lY);
        ASSERT_TRUE(m_pkMain);
        m_characters.SetMainInstance(c_dwMainVID);
        m_player->SetMainCharacterIndex(c_dwMainVID);
        m_freeGround = std::make_unique<CFreeGround>();
    }
    void TearDown() override
    {
        m_freeGround.reset();
        PlayerInputFixture::TearDown();
    }

    // Frames of 50 ms as the game runs them: each character's clock and step, then the player's (which sends the
    // frame's synced positions).
    void Frames(int iCount)
    {
        for (int i = 0; i < iCount; ++i)
        {
            Step(50);
            for (CInstanceBase* pkInst : {m_pkMain.get(), m_pkVictim})
            {
                pkInst->GetActorInstancePtr()->UpdateTime();
                pkInst->Update();
                pkInst->Transform();
            }
            m_player->Update();
        }
    }

    // The main character stands 100 units short of the victim along -x, starts its attack and lands a blow of force
    // 31 on it (the actor's hit step), then the frames play the attack out.
    void HitTheVictim()
    {
        const TPixelPosition kVictim = m_pkVictim->GetPixelPositionRef();
        Place(*m_pkMain, kVictim.x - 100.0f, kVictim.y);
        m_pkMain->NormalAttack(0.0f);
        ASSERT_TRUE(m_pkMain->IsAttacking());
        NRaceData::SAttackingData kBlow;
        kBlow.iHittingType = 2;
        kBlow.fExternalForce = 31.0f;
        m_pkMain->GetActorInstancePtr()->ProcessSucceedingAttacking(
            kBlow, m_pkVictim->GetActorInstancePtr(), m_pkVictim->GetActorInstancePtr()->GetActorPosition(), 0, TRUE);
        Frames(30);
    }

    // The victim positions the player told the server, as "x y".
    std::vector<std::string> Syncs() const
    {
        std::vector<std::string> syncs;
        for (const auto& c_rkCall : m_sender.calls)
            if (c_rkCall.strName == "SyncPositionElement" && c_rkCall.alArgs[0] == c_dwVictimVID)
                syncs.push_back(std::to_string(c_rkCall.alArgs[1]) + " " + std::to_string(c_rkCall.alArgs[2]));
        return syncs;
    }

    CInstanceBase* m_pkVictim = nullptr;
    std::unique_ptr<CFreeGround> m_freeGround;
};

// A blow above force 30 still slides when the push's step limit ends its simulation; the slide ends there.
TEST_F(PlayerPushTest, AStrongPushEndsAndTheVictimWalksAndSyncsWhereItStands)
{
    m_pkVictim = &Monster(c_dwVictimVID, c_lX + 100, c_lY);
    // The server names the main character as the one whose blows push it, for the next three seconds.
    m_pkVictim->SetOwner(c_dwMainVID);

    HitTheVictim();
    const std::vector<std::string> c_firstSyncs = Syncs();
    ASSERT_EQ(c_firstSyncs.size(), 1u);
    const long lPushedX = std::stol(c_firstSyncs[0]);
    // Pushed straight away from the attacker, far (the slide's 100 steps).
    EXPECT_GT(lPushedX, c_lX + 1500);
    EXPECT_EQ(c_firstSyncs[0], std::to_string(lPushedX) + " " + std::to_string(c_lY));

    // The glide ends within its two seconds, and the three seconds the blows pushed are over.
    Frames(60);
    EXPECT_FALSE(m_pkVictim->IsPushing());
    const TPixelPosition kStanding = m_pkVictim->GetPixelPositionRef();
    // The glide eases out a little short of its end, never past it.
    EXPECT_GT(kStanding.x, float(lPushedX) - 100.0f);
    EXPECT_LE(kStanding.x, float(lPushedX));

    // A later blow no longer pushes: nothing more is told of the victim, and it stays where it stands.
    HitTheVictim();
    EXPECT_EQ(Syncs(), c_firstSyncs);
    EXPECT_FLOAT_EQ(m_pkVictim->GetPixelPositionRef().x, kStanding.x);

    // It walks again.
    EXPECT_TRUE(m_pkVictim->MoveToDestPixelPosition(TPixelPosition(kStanding.x, kStanding.y + 300.0f, kStanding.z)));
    EXPECT_TRUE(m_pkVictim->IsWalking());
}
} // namespace
