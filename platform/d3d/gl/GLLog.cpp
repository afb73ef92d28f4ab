/*
 * Prints each distinct message once and keeps it in a set that WasLogged searches by prefix, under
 * one mutex.
 */
#include "platform/d3d/gl/GLLog.h"

#include "platform/ErrorText.h"

#include <mutex>
#include <set>

namespace platform::d3d::gl
{
namespace
{
std::mutex s_mutex;
// Built on first use, so static initialisation order does not matter; callers hold s_mutex.
std::set<std::string>& Logged()
{
    static std::set<std::string> s_logged;
    return s_logged;
}
} // namespace

void LogOnce(const std::string& what)
{
    std::lock_guard lock(s_mutex);
    if (Logged().insert(what).second)
        platform::PrintError("OpenGL device: %s\n", what.c_str());
}

bool WasLogged(std::string_view beginning)
{
    std::lock_guard lock(s_mutex);
    for (const std::string& what : Logged())
        if (what.compare(0, beginning.size(), beginning) == 0)
            return true;
    return false;
}
} // namespace platform::d3d::gl
