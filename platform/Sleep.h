#pragma once
// The thread's sleep. Tests replace it (typically to move an injected clock forward instead of waiting).
#include "platform/Types.h"

#include <functional>

void Sleep(DWORD dwMilliseconds);

namespace platform
{
// An empty function restores the real sleep.
void SetSleepFunction(std::function<void(DWORD)> sleep);
} // namespace platform
