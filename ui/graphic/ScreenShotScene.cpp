/*
 * Holds one process-wide callback that records a screenshot's scene, and builds the paths of files
 * beside a shot. The callback has to be set before a shot is saved; until then the write call does
 * nothing.
 */
#include "ui/graphic/ScreenShotScene.h"

#include <utility>

namespace
{
TScreenShotSceneWriter s_fnWriter;
} // namespace

void SetScreenShotSceneWriter(TScreenShotSceneWriter fnWriter)
{
    s_fnWriter = std::move(fnWriter);
}

void WriteScreenShotScene(const std::string& c_rstrShotPath)
{
    if (s_fnWriter)
        s_fnWriter(c_rstrShotPath);
}

std::string GetBesideScreenShotPath(const std::string& c_rstrShotPath, const char* c_szExtension)
{
    const size_t uDot = c_rstrShotPath.find_last_of('.');
    const size_t uSlash = c_rstrShotPath.find_last_of('/');
    // A dot counts only after the last slash: "shots/a.jpg" is cut to "shots/a", while
    // "shots.v1/a" stays whole.
    const bool bExtension = uDot != std::string::npos && (uSlash == std::string::npos || uDot > uSlash);
    return (bExtension ? c_rstrShotPath.substr(0, uDot) : c_rstrShotPath) + c_szExtension;
}
