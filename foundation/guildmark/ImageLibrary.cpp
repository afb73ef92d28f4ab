/*
 * Concurrent first callers wait in call_once until ilInit is done; draining pops errors until none
 * remain.
 */
#include "foundation/guildmark/ImageLibrary.h"

#include <IL/il.h>
#include <mutex>

namespace guildmark
{
void InitImageLibrary()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] { ilInit(); });
}

void DrainImageLibraryErrors()
{
    while (ilGetError() != IL_NO_ERROR)
    {
    }
}
} // namespace guildmark
