/*
 * Exercises three ways of recycling memory: a pool that keeps constructed objects alive between
 * uses, a pool that constructs objects in raw blocks, and a class whose own new and delete draw on
 * a shared pool. The tests free a slot and allocate again, then compare addresses and capacity to
 * show that the slot comes back before the pool grows. A static live counter tells when
 * constructors and destructors really run.
 */
#include "foundation/base/Pool.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
struct SCounted
{
    static inline int ms_iLive = 0;
    SCounted() { ++ms_iLive; }
    virtual ~SCounted() { --ms_iLive; }
    int value = 0;
};

class CDecorator : public CPooledObject<CDecorator>
{
public:
    explicit CDecorator(int v) : m_value(v) {}
    virtual ~CDecorator() = default;
    int m_value;
};
} // namespace

TEST(Pool, FreedObjectIsHandedOutAgain)
{
    {
        CDynamicPool<SCounted> pool;
        SCounted* a = pool.Alloc();
        SCounted* b = pool.Alloc();
        EXPECT_NE(a, b);
        a->value = 5;
        pool.Free(a);
        EXPECT_EQ(pool.Alloc(), a); // reused as it was: the owner resets
        EXPECT_EQ(a->value, 5);
        EXPECT_EQ(pool.GetCapacity(), 2u);

        pool.Free(a);
        pool.Free(b);
        EXPECT_EQ(pool.Alloc(), b); // last freed first
        EXPECT_EQ(pool.Alloc(), a);
        // Free runs no destructor in this pool: both objects stay live through each free and reuse
        // until Destroy.
        EXPECT_EQ(SCounted::ms_iLive, 2);

        pool.FreeAll();
        EXPECT_EQ(pool.GetFreeCount(), 2u);
        pool.Alloc();
        pool.Alloc();
        EXPECT_EQ(pool.GetCapacity(), 2u);

        pool.Destroy();
        EXPECT_EQ(SCounted::ms_iLive, 0);
        EXPECT_EQ(pool.GetCapacity(), 0u);
        pool.Alloc();
        pool.Alloc();
    }
    EXPECT_EQ(SCounted::ms_iLive, 0); // the pool's end deletes what it made
}

TEST(Pool, RawBlockPoolConstructsInPlace)
{
    CDynamicPoolEx<SCounted> pool;
    SCounted* a = pool.New();
    EXPECT_EQ(SCounted::ms_iLive, 1);
    pool.Delete(a);
    EXPECT_EQ(SCounted::ms_iLive, 0);
    SCounted* b = pool.New();
    EXPECT_EQ(b, a);
    EXPECT_EQ(pool.GetCapacity(), 1u);
    pool.Delete(b);
    pool.Delete(nullptr);
    EXPECT_EQ(pool.GetFreeCount(), 1u);
}

TEST(Pool, PooledObjectReusesBlocks)
{
    // The pool belongs to the class, not to this test, so it is emptied first and the capacities
    // below count from zero.
    CDecorator::DestroySystem();
    auto* first = new CDecorator(1);
    auto* second = new CDecorator(2);
    EXPECT_EQ(CDecorator::GetPoolCapacity(), 2u);
    delete first;
    auto* third = new CDecorator(3);
    EXPECT_EQ(third, first);
    EXPECT_EQ(third->m_value, 3);
    EXPECT_EQ(CDecorator::GetPoolCapacity(), 2u);
    delete second;
    delete third;
    CDecorator::DestroySystem();
    EXPECT_EQ(CDecorator::GetPoolCapacity(), 0u);
}
