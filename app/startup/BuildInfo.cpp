/*
 * Keeps the revision number and the compile-time facts that the build box shows.
 */
#include "app/startup/BuildInfo.h"

#include "foundation/log/Debug.h"

namespace
{
constexpr int c_iBuildRevision = 28249;
constexpr const char* c_szBuildTimestamp = __DATE__ " " __TIME__;
#if defined(__clang__)
// Major times 100 plus minor: 17.3 becomes 1703. Clang is tested first because it defines __GNUC__
// too.
constexpr int c_iToolsVersion = __clang_major__ * 100 + __clang_minor__;
#else
constexpr int c_iToolsVersion = __GNUC__ * 100 + __GNUC_MINOR__;
#endif
} // namespace

int GetBuildRevision()
{
    return c_iBuildRevision;
}

void ShowBuildTimestamp()
{
    LogBoxf("Build: %s (compiler %d)", c_szBuildTimestamp, c_iToolsVersion);
}
