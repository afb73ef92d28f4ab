/*
 * Checks the registry that hands out numbers in place of object pointers. A handle resolves only
 * while registered and only as the type it was registered with; otherwise the result is null. The
 * registry is static, so tests release what they register.
 */
#include "foundation/python/ScriptHandles.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace
{
struct SThing
{
    int value = 0;
};
struct SOther
{
};

TEST(ScriptHandlesTest, HandlesResolveToTheirObjectAndKindOnly)
{
    SThing a;
    SThing b;
    const DWORD dwA = python::RegisterScriptHandle(&a);
    const DWORD dwB = python::RegisterScriptHandle(&b);
    ASSERT_NE(dwA, 0u);
    EXPECT_NE(dwA, dwB);
    // Keeping the top bit clear lets a handle pass through a signed 32-bit integer without turning
    // negative.
    EXPECT_LE(dwA, 0x7FFFFFFFu);
    EXPECT_EQ(python::ResolveScriptHandle<SThing>(dwA), &a);
    EXPECT_EQ(python::ResolveScriptHandle<SThing>(dwB), &b);
    EXPECT_EQ(python::ResolveScriptHandle<SOther>(dwA), nullptr);
    EXPECT_EQ(python::ResolveScriptHandle<SThing>(0), nullptr);
    // One flipped high bit in a live handle is enough to make it unknown.
    EXPECT_EQ(python::ResolveScriptHandle<SThing>(dwA ^ 0x40000000u), nullptr);
    EXPECT_EQ(python::ResolveScriptHandle<SThing>(0xFFFFFu), nullptr);
    EXPECT_EQ(python::RegisterScriptHandle<SThing>(nullptr), 0u);
    python::ReleaseScriptHandle(dwA);
    python::ReleaseScriptHandle(dwB);
}

TEST(ScriptHandlesTest, ReleasedHandlesStayStaleWhenTheirSlotsAreReused)
{
    SThing thing;
    // Counts are compared with this starting value because other code may hold live handles.
    const size_t uLiveBefore = python::CScriptHandleRegistry::GetLiveCount();
    const DWORD dwFirst = python::RegisterScriptHandle(&thing);
    python::ReleaseScriptHandle(dwFirst);
    python::ReleaseScriptHandle(dwFirst); // a second release changes nothing
    EXPECT_EQ(python::ResolveScriptHandle<SThing>(dwFirst), nullptr);
    EXPECT_EQ(python::CScriptHandleRegistry::GetLiveCount(), uLiveBefore);

    // Enough churn to reuse every freed slot, the first one included.
    std::set<DWORD> kSet_dwSeen;
    for (int i = 0; i < 5000; ++i)
    {
        const DWORD dw = python::RegisterScriptHandle(&thing);
        EXPECT_NE(dw, dwFirst);
        // The insert fails on a repeat, so all 5000 handles must differ.
        EXPECT_TRUE(kSet_dwSeen.insert(dw).second);
        EXPECT_EQ(python::ResolveScriptHandle<SThing>(dwFirst), nullptr);
        python::ReleaseScriptHandle(dw);
    }
    EXPECT_EQ(python::CScriptHandleRegistry::GetLiveCount(), uLiveBefore);
}
} // namespace
