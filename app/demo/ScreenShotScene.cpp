#include "app/demo/ScreenShotScene.h"

#include "actors/flying/FlyingManager.h"
#include "app/demo/ScreenShotText.h"
#include "app/demo/ScreenShotWindows.h"
#include "characters/instance/DamageDigitScene.h"
#include "characters/instance/InstanceBase.h"
#include "characters/manager/PythonCharacterManager.h"
#include "characters/texttail/ChatLineScene.h"
#include "characters/texttail/PythonTextTail.h"
#include "effects/manager/EffectManager.h"
#include "features/item/PythonItem.h"
#include "features/minimap/PythonMiniMap.h"
#include "foundation/log/Debug.h"
#include "graphics/base/GraphicBase.h"
#include "graphics/camera/CameraManager.h"
#include "ui/graphic/ScreenShotScene.h"
#include "world/background/PythonBackground.h"
#include "world/environment/EnvironmentData.h"
#include "world/map/MapOutdoor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace demo
{
namespace
{
bool s_bAsked = false;
TSceneThings s_kDrawing; // the frame being drawn
TSceneThings s_kDrawn;   // the last frame drawn whole
// The world's view and fog of those frames; none for a frame without the world.
std::optional<std::pair<SSceneView, SSceneFog>> s_kDrawingWorld, s_kDrawnWorld;

// The light one face takes, as a share of its picture's colour (luma): the world's material under the characters'
// light.
float FaceLight(const SEnvironmentData& c_rEnv, const D3DXVECTOR3& c_rv3Normal)
{
    const D3DLIGHT8& c_rLight = c_rEnv.DirLights[ENV_DIRLIGHT_CHARACTER];
    D3DXVECTOR3 v3Toward(-c_rLight.Direction.x, -c_rLight.Direction.y, -c_rLight.Direction.z);
    D3DXVec3Normalize(&v3Toward, &v3Toward);
    const float fSun = std::max(0.0f, D3DXVec3Dot(&c_rv3Normal, &v3Toward));
    const D3DMATERIAL8& c_rMaterial = c_rEnv.Material;
    const auto channel =
        [&](float fEmissive, float fAmbient, float fMaterialAmbient, float fDiffuse, float fMaterialDiffuse)
    { return std::min(1.0f, fEmissive + fAmbient * fMaterialAmbient + fDiffuse * fMaterialDiffuse * fSun); };
    return 0.299f * channel(c_rMaterial.Emissive.r, c_rLight.Ambient.r, c_rMaterial.Ambient.r, c_rLight.Diffuse.r,
                            c_rMaterial.Diffuse.r) +
           0.587f * channel(c_rMaterial.Emissive.g, c_rLight.Ambient.g, c_rMaterial.Ambient.g, c_rLight.Diffuse.g,
                            c_rMaterial.Diffuse.g) +
           0.114f * channel(c_rMaterial.Emissive.b, c_rLight.Ambient.b, c_rMaterial.Ambient.b, c_rLight.Diffuse.b,
                            c_rMaterial.Diffuse.b);
}

// " lit <toward> <away>" after each character's words: the light its body's box takes on the faces turned to the
// game's eye and on those turned from it, each face weighed by the room it takes on the screen, in thousandths of its
// pictures' colour. A figure drawn with its faces culled the wrong way shows the faces turned away, lit as those are.
void AddCharacterLight(const SEnvironmentData& c_rEnv, const D3DXVECTOR3& c_rv3Eye, size_t uFirst,
                       TSceneThings& rThings)
{
    CPythonCharacterManager& rCharacters = CPythonCharacterManager::Instance();
    for (size_t i = uFirst; i < rThings.size(); ++i)
    {
        SSceneThing& rThing = rThings[i];
        CInstanceBase* pInstance =
            rThing.strKind == "character"
                ? rCharacters.GetInstancePtr(DWORD(std::strtoul(rThing.strName.c_str(), nullptr, 10)))
                : nullptr;
        if (!pInstance)
            continue;
        CActorInstance& rActor = *pInstance->GetActorInstancePtr();
        D3DXVECTOR3 v3Min, v3Max;
        if (!rActor.GetModelInstanceBoundBox(CActorInstance::PART_BODY, &v3Min, &v3Max) || v3Min.x > v3Max.x)
            continue;
        // Turned as drawn, standing where the game holds the character.
        D3DXMATRIX matPlace = *rActor.GetTransform();
        const TPixelPosition& c_rkPixel = pInstance->GetPixelPositionRef();
        matPlace._41 = c_rkPixel.x;
        matPlace._42 = -c_rkPixel.y;
        matPlace._43 = c_rkPixel.z;
        const std::array<float, 3> c_afSize = {v3Max.x - v3Min.x, v3Max.y - v3Min.y, v3Max.z - v3Min.z};
        std::array<float, 2> afLight{}, afWeight{};
        for (int iAxis = 0; iAxis < 3; ++iAxis)
            for (int iSide = 0; iSide < 2; ++iSide)
            {
                D3DXVECTOR3 v3Normal(0.0f, 0.0f, 0.0f), v3Centre = (v3Min + v3Max) * 0.5f;
                (&v3Normal.x)[iAxis] = iSide ? 1.0f : -1.0f;
                (&v3Centre.x)[iAxis] = iSide ? (&v3Max.x)[iAxis] : (&v3Min.x)[iAxis];
                D3DXVec3TransformNormal(&v3Normal, &v3Normal, &matPlace);
                D3DXVec3Normalize(&v3Normal, &v3Normal);
                D3DXVec3TransformCoord(&v3Centre, &v3Centre, &matPlace);
                D3DXVECTOR3 v3ToEye = c_rv3Eye - v3Centre;
                D3DXVec3Normalize(&v3ToEye, &v3ToEye);
                const float fFacing = D3DXVec3Dot(&v3Normal, &v3ToEye);
                const float fWeight =
                    c_afSize[size_t((iAxis + 1) % 3)] * c_afSize[size_t((iAxis + 2) % 3)] * std::fabs(fFacing);
                const size_t uWay = fFacing > 0.0f ? 0 : 1;
                afLight[uWay] += fWeight * FaceLight(c_rEnv, v3Normal);
                afWeight[uWay] += fWeight;
            }
        if (!(afWeight[0] > 0.0f && afWeight[1] > 0.0f))
            continue;
        rThing.strMore += " lit " + std::to_string(std::lround(1000.0f * afLight[0] / afWeight[0])) + " " +
                          std::to_string(std::lround(1000.0f * afLight[1] / afWeight[1]));
    }
}

// " fog <linear|density|off> colour <RRGGBB> start <s> end <e> density <d> far <f> ground <x> <y> <distance>...": the
// fog the game set for the frame and the far plane it was drawn with, then the ground the frame's view sees from where
// the fog begins (a density fog begins at the eye), over the terrain as it is now: the check reads the ground's own
// colour from the samples the fog barely covers and judges those it covers more.
void WriteFog(FILE* fp)
{
    if (!s_kDrawnWorld)
        return;
    const auto& [c_rView, c_rFog] = *s_kDrawnWorld;
    std::fprintf(fp, "fog %s colour %06x start %.0f end %.0f density %g far %.0f ground",
                 !c_rFog.bEnable   ? "off"
                 : c_rFog.bDensity ? "density"
                                   : "linear",
                 unsigned(c_rFog.dwColour), double(c_rFog.fStart), double(c_rFog.fEnd), double(c_rFog.fDensity),
                 double(c_rView.fFar));
    CPythonBackground* pBackground = CPythonBackground::InstancePtr();
    std::vector<SSceneFogSample> kSamples;
    if (const CMapOutdoor* pMap = pBackground && pBackground->IsMapReady() ? pBackground->GetMapOutdoor() : nullptr)
        pMap->ListSceneFogGround(c_rView, c_rFog.bEnable && c_rFog.bDensity ? 0.0f : c_rFog.fStart, &kSamples);
    for (const SSceneFogSample& c_rSample : kSamples)
        std::fprintf(fp, " %d %d %d", c_rSample.x, c_rSample.y, int(std::lround(c_rSample.fDistance)));
    std::fputc('\n', fp);
}

// " places <x> <y> <world x> <world y> <world z>...": where on the map the frame's view sees the ground at the middle
// of each block of the viewport, over the terrain as it is now: the checks read what the ground should show there from
// the map's own files.
void WritePlaces(FILE* fp)
{
    if (!s_kDrawnWorld)
        return;
    std::fputs("places", fp);
    CPythonBackground* pBackground = CPythonBackground::InstancePtr();
    std::vector<SSceneGroundPlace> kPlaces;
    if (const CMapOutdoor* pMap = pBackground && pBackground->IsMapReady() ? pBackground->GetMapOutdoor() : nullptr)
        pMap->ListSceneGroundPlaces(s_kDrawnWorld->first, &kPlaces);
    for (const SSceneGroundPlace& c_rPlace : kPlaces)
        std::fprintf(fp, " %d %d %ld %ld %ld", c_rPlace.x, c_rPlace.y, std::lround(c_rPlace.v3At.x),
                     std::lround(c_rPlace.v3At.y), std::lround(c_rPlace.v3At.z));
    std::fputc('\n', fp);
}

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
    WriteFog(fp);
    WritePlaces(fp);
    // A record without its end line was cut short: the checks read a missing thing as a fault, not as none.
    std::fputs("end\n", fp);
    if (std::fclose(fp) != 0)
        TraceError("Cannot write the screenshot's scene: %s", strPath.c_str());
    WriteScreenShotText(c_rstrShotPath, unsigned(c_rViewport.Width), unsigned(c_rViewport.Height));
    WriteScreenShotWindows(c_rstrShotPath, unsigned(c_rViewport.Width), unsigned(c_rViewport.Height));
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

bool IsScreenShotSceneRecorded()
{
    return s_bAsked;
}

void CaptureWorldScene(const SSceneView& c_rView)
{
    if (!s_bAsked)
        return;
    const CSceneViewScope kView(c_rView);
    s_kDrawing.clear();
    CPythonBackground* pBackground = CPythonBackground::InstancePtr();
    if (CPythonCharacterManager* pCharacters = CPythonCharacterManager::InstancePtr())
    {
        pCharacters->ListSceneThings(s_kDrawing);
        const CCameraManager* pCameras = CCameraManager::InstancePtr();
        const CCamera* pCamera = pCameras ? pCameras->GetCurrentCamera() : nullptr;
        if (const SEnvironmentData* c_pEnv = pBackground ? pBackground->GetCurrentEnvironmentData() : nullptr;
            c_pEnv && pCamera)
            AddCharacterLight(*c_pEnv, pCamera->GetEye(), 0, s_kDrawing);
    }
    ListSceneDamageDigits(s_kDrawing);
    if (const CEffectManager* pEffects = CEffectManager::InstancePtr())
        pEffects->ListSceneThings(s_kDrawing);
    if (const CFlyingManager* pFlying = CFlyingManager::InstancePtr())
        pFlying->ListSceneThings(s_kDrawing);
    if (const CPythonItem* pItems = CPythonItem::InstancePtr())
        pItems->ListSceneThings(s_kDrawing);
    CaptureNamePlaces();
    s_kDrawingWorld.reset();
    if (const CMapOutdoor* pMap = pBackground && pBackground->IsMapReady() ? pBackground->GetMapOutdoor() : nullptr)
    {
        pMap->ListSceneThings(s_kDrawing);
        s_kDrawingWorld.emplace(c_rView, pMap->GetSceneFog());
    }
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
    s_kDrawnWorld = std::exchange(s_kDrawingWorld, std::nullopt);
    CaptureFrameText();
}
} // namespace demo
