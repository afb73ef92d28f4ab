#include "app/demo/ScreenShotScene.h"

#include "app/demo/ScreenShotText.h"
#include "characters/instance/DamageDigitScene.h"
#include "characters/manager/PythonCharacterManager.h"
#include "characters/texttail/ChatLineScene.h"
#include "characters/texttail/PythonTextTail.h"
#include "effects/manager/EffectManager.h"
#include "features/item/PythonItem.h"
#include "features/minimap/PythonMiniMap.h"
#include "foundation/log/Debug.h"
#include "graphics/base/GraphicBase.h"
#include "ui/graphic/ScreenShotScene.h"
#include "world/background/PythonBackground.h"
#include "world/map/MapOutdoor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace demo
{
namespace
{
bool s_bAsked = false;
TSceneThings s_kDrawing; // the frame being drawn
TSceneThings s_kDrawn;   // the last frame drawn whole

void WriteScene(const std::string& c_rstrShotPath)
{
    const std::string strPath = GetBesideScreenShotPath(c_rstrShotPath, ".scene");
    FILE* fp = std::fopen(strPath.c_str(), "w");
    if (!fp)
    {
        TraceError("Cannot write the screenshot's scene: %s", strPath.c_str());
        return;
    }
    const D3DVIEWPORT8& c_rViewport = CGraphicBase::GetViewport();
    std::fprintf(fp, "VESK scene 1\nsize %u %u\n", unsigned(c_rViewport.Width), unsigned(c_rViewport.Height));
    for (const SSceneThing& c_rThing : s_kDrawn)
        std::fprintf(fp, "%s %s box %d %d %d %d depth %.5f%s\n", c_rThing.strKind.c_str(), c_rThing.strName.c_str(),
                     int(c_rThing.fLeft), int(c_rThing.fTop), int(c_rThing.fRight), int(c_rThing.fBottom),
                     double(c_rThing.fDepth), c_rThing.strMore.c_str());
    // A record without its end line was cut short: the checks read a missing thing as a fault, not as none.
    std::fputs("end\n", fp);
    if (std::fclose(fp) != 0)
        TraceError("Cannot write the screenshot's scene: %s", strPath.c_str());
    WriteScreenShotText(c_rstrShotPath, unsigned(c_rViewport.Width), unsigned(c_rViewport.Height));
}
} // namespace

void RecordScreenShotSceneIfAsked()
{
    const char* c_szAsked = std::getenv("VESK_SCREENSHOT_SCENE");
    s_bAsked = c_szAsked && std::strcmp(c_szAsked, "1") == 0;
    SetScreenShotSceneWriter(s_bAsked ? TScreenShotSceneWriter(WriteScene) : TScreenShotSceneWriter());
    KeepSceneDamageDigits(s_bAsked);
    KeepSceneChatLines(s_bAsked);
    RecordScreenShotTextIfAsked(s_bAsked);
}

void CaptureWorldScene()
{
    if (!s_bAsked)
        return;
    s_kDrawing.clear();
    if (CPythonCharacterManager* pCharacters = CPythonCharacterManager::InstancePtr())
        pCharacters->ListSceneThings(s_kDrawing);
    ListSceneDamageDigits(s_kDrawing);
    if (const CEffectManager* pEffects = CEffectManager::InstancePtr())
        pEffects->ListSceneThings(s_kDrawing);
    if (const CPythonItem* pItems = CPythonItem::InstancePtr())
        pItems->ListSceneThings(s_kDrawing);
    CaptureNamePlaces();
    CPythonBackground* pBackground = CPythonBackground::InstancePtr();
    if (const CMapOutdoor* pMap = pBackground && pBackground->IsMapReady() ? pBackground->GetMapOutdoor() : nullptr)
        pMap->ListSceneThings(s_kDrawing);
}

void CaptureFrameScene()
{
    if (!s_bAsked)
        return;
    if (const CPythonTextTail* pTextTails = CPythonTextTail::InstancePtr())
        pTextTails->ListSceneThings(s_kDrawing);
    if (const CPythonMiniMap* pMiniMap = CPythonMiniMap::InstancePtr())
        pMiniMap->ListSceneThings(s_kDrawing);
    s_kDrawn.swap(s_kDrawing);
    s_kDrawing.clear();
    CaptureFrameText();
}
} // namespace demo
