#include "platform/Process.h"

#include <climits>
#include <unistd.h>
#include <vector>

namespace platform
{
std::string GetExecutablePath()
{
    // readlink does not say when it truncated: grow until the link fits with room to spare.
    std::vector<char> buffer(PATH_MAX);
    for (;;)
    {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        if (size_t(length) < buffer.size())
            return std::string(buffer.data(), size_t(length));
        buffer.resize(buffer.size() * 2);
    }
}
} // namespace platform
