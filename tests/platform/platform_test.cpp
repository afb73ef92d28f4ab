/*
 * Checks that the reported executable path ends in this test program's name, and that a critical
 * section admits its owner twice but another thread only after both guards are gone.
 */
#include "platform/CriticalSection.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <thread>

TEST(Process, ExecutablePathIsThisProgram)
{
    const std::string path = platform::GetExecutablePath();
    ASSERT_FALSE(path.empty());
    // With no slash, npos + 1 wraps to 0 and the whole path is compared.
    EXPECT_EQ(path.substr(path.find_last_of('/') + 1), "test_platform");
}

TEST(CriticalSection, OwnerMayEnterAgainOthersWait)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    auto otherThreadGetsIt = [&cs]
    {
        bool bGot = false;
        // A try from the owning thread would succeed even while held; joining first makes the
        // plain bool fit to read.
        std::thread(
            [&]
            {
                bGot = cs.mutex.try_lock();
                if (bGot)
                    cs.mutex.unlock();
            })
            .join();
        return bGot;
    };
    {
        CCriticalSectionGuard outer(cs);
        CCriticalSectionGuard inner(cs); // the owner enters again without blocking
        EXPECT_FALSE(otherThreadGetsIt());
    }
    EXPECT_TRUE(otherThreadGetsIt());
    DeleteCriticalSection(&cs);
}
