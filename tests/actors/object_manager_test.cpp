// The manager the actors reach: set by the newest object, cleared only by the object it points at.
#include "actors/objects/ObjectManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
struct Manager : IObjectManager
{
    void AdjustCollisionWithOtherObjects(CActorInstance*) override {}
};
} // namespace

TEST(ObjectManagerTest, PointerFollowsTheObjectThatHoldsIt)
{
    EXPECT_EQ(IObjectManager::GetObjectManager(), nullptr);
    auto pFirst = std::make_unique<Manager>();
    EXPECT_EQ(IObjectManager::GetObjectManager(), pFirst.get());
    {
        Manager second;
        EXPECT_EQ(IObjectManager::GetObjectManager(), &second);
        pFirst.reset(); // no longer the one reached: leaves the pointer alone
        EXPECT_EQ(IObjectManager::GetObjectManager(), &second);
    }
    EXPECT_EQ(IObjectManager::GetObjectManager(), nullptr);
}
