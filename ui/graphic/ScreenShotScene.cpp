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
