// A module whose constructor, run by the loader with its lock held, tells the file descriptor that
// VESK_LOADER_LOCK_FD names that it runs and then never returns: the thread that loads it holds the loader's lock
// until the process ends.
#include <cstdlib>
#include <unistd.h>

namespace
{
__attribute__((constructor)) void HoldTheLoaderLock()
{
    const char* c_szFd = std::getenv("VESK_LOADER_LOCK_FD");
    if (!c_szFd)
        return;
    const char c = 1;
    if (write(std::atoi(c_szFd), &c, 1) != 1)
        return;
    for (;;)
        pause();
}
} // namespace
