/*
 * Sleeps through the function given to SetSleepFunction when there is one, otherwise blocks the
 * calling thread for at least the given milliseconds.
 */
#include "platform/Sleep.h"

#include <chrono>
#include <thread>

namespace
{
std::function<void(DWORD)>& SleepFunction()
{
    static std::function<void(DWORD)> function;
    return function;
}
} // namespace

void Sleep(DWORD dwMilliseconds)
{
    if (const auto& function = SleepFunction())
    {
        function(dwMilliseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

namespace platform
{
void SetSleepFunction(std::function<void(DWORD)> sleep)
{
    SleepFunction() = std::move(sleep);
}
} // namespace platform
