/*
 * Checks the readers and the writer of the attack, collision and attaching records of a race.
 * Script text is loaded into a CTextFileLoader, the loader is placed on the group that holds the
 * record, and the NRaceData function fills a structure from there. Attaching entries point to
 * payloads taken from pools, so their vector has to be handed to ReleaseAttachingData once it is
 * done with. Collision data is also written to a file and read back.
 */
#include "actors/race/RaceDataRecords.h"
#include "tests/actors/ActorScriptFixture.h"

#include <cstdio>

namespace
{
class RaceRecordsTest : public ActorScriptFixture
{
protected:
    // GoogleTest runs TearDown after a failed ASSERT as well, so the payloads are released even
    // when a test stops halfway.
    void TearDown() override { NRaceData::ReleaseAttachingData(&m_attaching); }

    NRaceData::TAttachingDataVector m_attaching;
};

// The keys shared by the attack groups. The type and the hit data are left to each test, which
// adds or omits them to reach a particular path of the reader.
const char* const c_szAttacking = "HittingType 1\nStiffenTime 0.5\nInvisibleTime 0.25\nExternalForce 10\n";
} // namespace

// Without HitDataCount the hit data keys are read from the attack group itself and make a single
// entry. AttackingType supplies iMotionType when MotionType is absent, while iAttackType and the
// hit limit stay zero.
TEST_F(RaceRecordsTest, AttackingGroupWithoutCountIsOneHitData)
{
    CTextFileLoader loader;
    LoadFirstGroup(loader, std::string("Group AttackingData\n{\nAttackingType 2\n") + c_szAttacking +
                               "AttackingStartTime 0.1\nAttackingEndTime 0.4\nAttackingBone \"Bip01 R Hand\"\n"
                               "HitPosition 0.2 1 2 3 4 5 6 0.2 7 8 9 10 11 12 0.3 1 1 1 2 2 2 0.9\n}\n");
    NRaceData::SMotionAttackData data;
    ASSERT_TRUE(NRaceData::LoadMotionAttackData(loader, &data));
    EXPECT_EQ(data.iMotionType, 2);
    EXPECT_EQ(data.iAttackType, 0);
    EXPECT_EQ(data.iHitLimitCount, 0);
    ASSERT_EQ(data.HitDataContainer.size(), 1u);
    const NRaceData::SHitData& c_rHit = data.HitDataContainer[0];
    EXPECT_FLOAT_EQ(c_rHit.fAttackEndTime, 0.4f);
    EXPECT_EQ(c_rHit.strBoneName, "Bip01 R Hand");
    EXPECT_EQ(c_rHit.fWeaponLength, 0.0f);
    // 22 tokens: three whole entries, two with one time, and a rest of one that is ignored.
    ASSERT_EQ(c_rHit.mapHitPosition.size(), 2u);
    // Each entry is a time followed by points A and B, and the pair stores B first. Time 0.2
    // occurs twice and the later entry replaces the earlier, so first is (10, 11, 12) and second
    // is (7, 8, 9). The lookup needs exactly the same float as the key.
    const auto& c_rFirst = c_rHit.mapHitPosition.at(0.2f);
    EXPECT_FLOAT_EQ(c_rFirst.first.x, 10.0f); // B of the later group first
    EXPECT_FLOAT_EQ(c_rFirst.second.x, 7.0f);
    EXPECT_FLOAT_EQ(c_rHit.mapHitPosition.at(0.3f).first.z, 2.0f);
}

// MotionType takes precedence over AttackingType when both are given. With a count, the hit data
// come from the child groups in file order, whatever their names, so the length of 50 in group B
// belongs to index 1.
TEST_F(RaceRecordsTest, MotionTypeWinsAndCountedHitDataReadChildGroups)
{
    CTextFileLoader loader;
    LoadFirstGroup(loader, std::string("Group AttackingData\n{\nMotionType 1\nAttackingType 2\n") + c_szAttacking +
                               "HitDataCount 2\nGroup A\n{\nAttackingStartTime 0.1\nAttackingEndTime 0.2\n}\n"
                               "Group B\n{\nAttackingStartTime 0.3\nAttackingEndTime 0.4\nWeaponLength 50\n}\n}\n");
    NRaceData::SMotionAttackData data;
    ASSERT_TRUE(NRaceData::LoadMotionAttackData(loader, &data));
    EXPECT_EQ(data.iMotionType, 1);
    ASSERT_EQ(data.HitDataContainer.size(), 2u);
    EXPECT_FLOAT_EQ(data.HitDataContainer[1].fWeaponLength, 50.0f);
}

TEST_F(RaceRecordsTest, ReadersFailOnMissingKeysAndImpossibleCounts)
{
    struct SCase
    {
        std::string strGroup;
        bool bLoads;
    };
    // In turn: three hit data announced with one child group, a negative count, no type key at
    // all, and no ExternalForce. The last case loads, because an explicit count of zero is valid
    // and asks for no attacking times.
    const SCase c_aCases[] = {
        {std::string("AttackingType 1\n") + c_szAttacking + "HitDataCount 3\nGroup A\n{\n}\n", false},
        {std::string("AttackingType 1\n") + c_szAttacking + "HitDataCount -1\n", false},
        {std::string(c_szAttacking) + "AttackingStartTime 0\nAttackingEndTime 0\n", false},
        {"AttackingType 1\nHittingType 1\nStiffenTime 0\nInvisibleTime 0\n", false},
        {std::string("AttackingType 1\n") + c_szAttacking + "HitDataCount 0\n", true},
    };
    for (const SCase& c : c_aCases)
    {
        // Loader and record are new for each case, so nothing read by one case can complete the
        // next.
        CTextFileLoader loader;
        LoadFirstGroup(loader, "Group AttackingData\n{\n" + c.strGroup + "}\n");
        NRaceData::SMotionAttackData data;
        EXPECT_EQ(NRaceData::LoadMotionAttackData(loader, &data), c.bLoads) << c.strGroup;
    }

    CTextFileLoader loader;
    // The largest 32-bit signed count, with no child group behind it. The reader has to fail and
    // leave the vector empty instead of holding storage for the announced number.
    LoadFirstGroup(loader, "Group C\n{\nCollisionType 1\nSphereDataCount 2147483647\n}\n");
    NRaceData::SCollisionData collision;
    EXPECT_FALSE(NRaceData::LoadCollisionData(loader, &collision));
    EXPECT_TRUE(collision.SphereDataVector.empty());
}

TEST_F(RaceRecordsTest, CollisionDataWritesAndReadsBack)
{
    NRaceData::SCollisionData empty;
    empty.iCollisionType = 2;
    // Binary mode keeps the bytes as they are written. In text mode Windows would turn each "\r\n"
    // into "\r\r\n" and the comparison would fail.
    FILE* fp = std::fopen("empty.txt", "wb");
    // The 1 is the indentation level, at four spaces a level. Keys therefore start at column four
    // here, and those inside a sphere's group at column eight.
    NRaceData::SaveCollisionData(fp, 1, empty);
    std::fclose(fp);
    EXPECT_EQ(testsupport::ReadFile("empty.txt"),
              "    CollisionType        2\r\n    \r\n    SphereDataCount      0\r\n");

    NRaceData::SCollisionData data;
    data.iCollisionType = 1;
    data.SphereDataVector.resize(1);
    // 30.5, -2 and 3.25 are exact in binary, so six decimals in the file lose nothing on the way
    // back.
    data.SphereDataVector[0].GetAttribute().fRadius = 30.5f;
    data.SphereDataVector[0].GetAttribute().v3Position = D3DXVECTOR3(1.0f, -2.0f, 3.25f);
    fp = std::fopen("spheres.txt", "wb");
    // SaveCollisionData writes the keys but no group around them, so the enclosing group is opened
    // here and closed after the call.
    std::fputs("Group Attack\n{\n", fp);
    NRaceData::SaveCollisionData(fp, 1, data);
    std::fputs("}\n", fp);
    std::fclose(fp);
    EXPECT_NE(testsupport::ReadFile("spheres.txt")
                  .find("    Group SphereData00\r\n    {\r\n        Radius           30.500000\r\n"
                        "        Position         1.000000 -2.000000 3.250000\r\n    }\r\n"),
              std::string::npos);

    CTextFileLoader loader;
    ASSERT_TRUE(loader.Load("spheres.txt"));
    // Steps from the root of the file into the Attack group, where the collision keys are. The
    // reader looks at the loader's current node.
    ASSERT_TRUE(loader.SetChildNodeByIndex(0));
    NRaceData::SCollisionData read;
    ASSERT_TRUE(NRaceData::LoadCollisionData(loader, &read));
    EXPECT_EQ(read.iCollisionType, 1);
    ASSERT_EQ(read.SphereDataVector.size(), 1u);
    EXPECT_FLOAT_EQ(read.SphereDataVector[0].GetAttribute().fRadius, 30.5f);
    EXPECT_FLOAT_EQ(read.SphereDataVector[0].GetAttribute().v3Position.z, 3.25f);
}

// The type decides which payload an entry gets: 1 a collision, 2 an effect, 3 an object. The four
// groups cover these three and one type that has none.
TEST_F(RaceRecordsTest, AttachingDataReadsEachPayload)
{
    CTextFileLoader loader;
    WriteText("race.msm", "AttachingDataCount 4\n"
                          "Group AttachingData00\n{\nAttachingDataType 1\nIsAttaching 0\nAttachingModelIndex 0\n"
                          "AttachingBoneName \"\"\nCollisionType 3\nSphereDataCount 1\n"
                          "Group SphereData00\n{\nRadius 20\nPosition 0 0 50\n}\n}\n"
                          "Group AttachingData01\n{\nAttachingDataType 2\nIsAttaching 1\nAttachingModelIndex 1\n"
                          "AttachingBoneName Bip01\nEffectScriptName \"d:/fx/aura.mse\"\nEffectPosition 1 2 3\n}\n"
                          "Group AttachingData02\n{\nAttachingDataType 3\nIsAttaching 1\nAttachingModelIndex 0\n"
                          "AttachingBoneName Bip01\nObjectScriptName \"obj.msm\"\n}\n"
                          "Group AttachingData03\n{\nAttachingDataType 4\nIsAttaching 0\nAttachingModelIndex 2\n"
                          "AttachingBoneName Bip01\n}\n");
    ASSERT_TRUE(loader.Load("race.msm"));
    ASSERT_TRUE(NRaceData::LoadAttachingData(loader, &m_attaching));
    ASSERT_EQ(m_attaching.size(), 4u);
    ASSERT_NE(m_attaching[0].pCollisionData, nullptr);
    EXPECT_EQ(m_attaching[0].pCollisionData->iCollisionType, 3);
    EXPECT_FLOAT_EQ(m_attaching[0].pCollisionData->SphereDataVector.at(0).GetAttribute().v3Position.z, 50.0f);
    ASSERT_NE(m_attaching[1].pEffectData, nullptr);
    EXPECT_EQ(m_attaching[1].pEffectData->strFileName, "d:/fx/aura.mse");
    EXPECT_FLOAT_EQ(m_attaching[1].pEffectData->v3Position.y, 2.0f);
    // The script gives no rotation for the effect, and the reader accepts that and leaves it at
    // zero.
    EXPECT_FLOAT_EQ(m_attaching[1].pEffectData->v3Rotation.x, 0.0f);
    ASSERT_NE(m_attaching[2].pObjectData, nullptr);
    EXPECT_EQ(m_attaching[2].pObjectData->strFileName, "obj.msm");
    // An entry of type 4 is kept with its type and model index, and its three payload pointers
    // stay null. Code that walks the vector has to check a pointer before using it.
    EXPECT_EQ(m_attaching[3].dwType, 4u);
    EXPECT_EQ(m_attaching[3].dwAttachingModelIndex, 2u);
    EXPECT_EQ(m_attaching[3].pCollisionData, nullptr);
    EXPECT_EQ(m_attaching[3].pEffectData, nullptr);
    EXPECT_EQ(m_attaching[3].pObjectData, nullptr);
}

// Each read takes a collision and an effect before it fails on the object entry. Payloads lost on
// that path, or when the same vector is filled again, would make the pools grow with every round.
TEST_F(RaceRecordsTest, PoolsStayAtTheirPeakOverLoadCycles)
{
    WriteText("cycle.msm", "AttachingDataCount 3\n"
                           "Group AttachingData00\n{\nAttachingDataType 1\nIsAttaching 0\nAttachingModelIndex 0\n"
                           "AttachingBoneName b\nCollisionType 1\nSphereDataCount 0\n}\n"
                           "Group AttachingData01\n{\nAttachingDataType 2\nIsAttaching 0\nAttachingModelIndex 0\n"
                           "AttachingBoneName b\nEffectScriptName e.mse\n}\n"
                           "Group AttachingData02\n{\nAttachingDataType 3\nIsAttaching 0\nAttachingModelIndex 0\n"
                           "AttachingBoneName b\n}\n");
    CTextFileLoader loader;
    ASSERT_TRUE(loader.Load("cycle.msm"));
    // The object entry lacks its script name: the read fails with the payload taken.
    EXPECT_FALSE(NRaceData::LoadAttachingData(loader, &m_attaching));
    // Measured after one complete failing read, so the peak already includes everything a single
    // round needs. The pools are not tied to the fixture and may have grown earlier, hence the
    // comparison with this value and not with a fixed number.
    const NRaceData::SPoolCapacity c_peak = NRaceData::GetPoolCapacity();
    for (int i = 0; i < 1000; ++i)
    {
        EXPECT_FALSE(NRaceData::LoadAttachingData(loader, &m_attaching));
    }
    NRaceData::ReleaseAttachingData(&m_attaching);
    const NRaceData::SPoolCapacity c_after = NRaceData::GetPoolCapacity();
    EXPECT_LE(c_after.uCollision, c_peak.uCollision);
    EXPECT_LE(c_after.uEffect, c_peak.uEffect);
    EXPECT_LE(c_after.uObject, c_peak.uObject);
}
