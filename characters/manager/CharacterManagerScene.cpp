// The bodies of the characters in view, each named by its vid and whether it is the main character, with its race,
// whether the game has it walking, where its feet and its head are and the box of its body alone; and what each holds
// in its hand.
#include "characters/manager/PythonCharacterManager.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <string_view>

namespace
{
// The bone the demo's models carry their head on (data/demo/races).
constexpr const char* c_szHeadBone = "head";
// How far from the feet the points of the world's axes are taken (a metre).
constexpr float c_fAxisReach = 100.0f;

// The body's turn as drawn, moved to where the game holds the character: a body drawn off its place is no longer
// listed where it is drawn, so the picture checks see it missing there.
D3DXMATRIX GamePlace(CInstanceBase& rInstance, CActorInstance& rActor)
{
    D3DXMATRIX matPlace = *rActor.GetTransform();
    const TPixelPosition& c_rkPixel = rInstance.GetPixelPositionRef();
    matPlace._41 = c_rkPixel.x;
    matPlace._42 = -c_rkPixel.y;
    matPlace._43 = c_rkPixel.z;
    return matPlace;
}

// The head bone's point in the world, as the body's pose puts it where the character stands.
bool GetHeadPoint(CActorInstance& rActor, const D3DXMATRIX& c_rmatPlace, D3DXVECTOR3* pv3Head)
{
    int iBone = 0;
    const D3DXMATRIX* pBone = nullptr;
    if (!rActor.FindBoneIndex(CActorInstance::PART_BODY, c_szHeadBone, &iBone) ||
        !rActor.GetBoneMatrix(CActorInstance::PART_BODY, iBone, &pBone) || !pBone)
        return false;
    const D3DXVECTOR3 v3Local(pBone->_41, pBone->_42, pBone->_43);
    D3DXVec3TransformCoord(pv3Head, &v3Local, &c_rmatPlace);
    return true;
}

// " motion <animation> <time> <weight>..." of the body's pose: each animation it is sampled from now, the time in it
// (thousandths of a second) and its weight (thousandths). Which motion the game plays, not how it is drawn: the
// checks pose the model's own bones from its motion files with it.
void AddSampledMotions(const CActorInstance& c_rActor, SSceneThing* pThing)
{
    const granny_model_instance* pgrnInstance = c_rActor.GetGrannyModelInstance(CActorInstance::PART_BODY);
    std::array<granny_sampled_control, 4> akControls{};
    const int iCount = GrannyGetSampledControls(pgrnInstance, akControls.data(), int(akControls.size()));
    if (iCount <= 0 || iCount > int(akControls.size()))
        return;
    pThing->strMore += " motion";
    for (int i = 0; i < iCount; ++i)
    {
        const granny_sampled_control& c_rControl = akControls[size_t(i)];
        const char* c_szName = c_rControl.Animation && c_rControl.Animation->Name ? c_rControl.Animation->Name : "";
        // A name the record cannot hold as one word, or would read as a number, is none.
        const std::string_view c_svName(c_szName);
        const bool bWord = std::any_of(c_svName.begin(), c_svName.end(), [](char c) { return std::isalpha(int(c)); }) &&
                           std::none_of(c_svName.begin(), c_svName.end(), [](char c) { return std::isspace(int(c)); });
        pThing->strMore += std::string(" ") + (bWord ? c_szName : "unnamed") + " " +
                           std::to_string(std::lround(1000.0f * c_rControl.Time)) + " " +
                           std::to_string(std::lround(1000.0f * c_rControl.Weight));
    }
}

// The bone the demo's models hold a weapon on (data/demo/races), whose z axis a held model lies along.
constexpr const char* c_szHandBone = "hand_r";
// How far along that axis the second point is taken (a metre).
constexpr float c_fHandAxisLength = 100.0f;

// " hand <x> <y> hand_z <x> <y>": where the hand bone is as the body's pose puts it, and a point along its z axis. Only
// the bone: what the hand holds is judged against the item data, never against this.
void AddHandPoints(CActorInstance& rActor, const D3DXMATRIX& c_rmatPlace, SSceneThing* pThing)
{
    int iBone = 0;
    const D3DXMATRIX* pBone = nullptr;
    if (!rActor.FindBoneIndex(CActorInstance::PART_BODY, c_szHandBone, &iBone) ||
        !rActor.GetBoneMatrix(CActorInstance::PART_BODY, iBone, &pBone) || !pBone)
        return;
    const D3DXVECTOR3 v3Origin(pBone->_41, pBone->_42, pBone->_43);
    D3DXVECTOR3 v3Axis(pBone->_31, pBone->_32, pBone->_33);
    if (D3DXVec3Length(&v3Axis) <= 0.0f)
        return;
    D3DXVec3Normalize(&v3Axis, &v3Axis);
    const D3DXVECTOR3 v3Along = v3Origin + v3Axis * c_fHandAxisLength;
    D3DXVECTOR3 v3Hand, v3HandAxis;
    D3DXVec3TransformCoord(&v3Hand, &v3Origin, &c_rmatPlace);
    D3DXVec3TransformCoord(&v3HandAxis, &v3Along, &c_rmatPlace);
    SSceneThing kPoints;
    if (AddScenePoint("hand", v3Hand, &kPoints) && AddScenePoint("hand_z", v3HandAxis, &kPoints))
        pThing->strMore += kPoints.strMore;
}

void ListHeldWeapon(DWORD dwVID, CActorInstance& rActor, const D3DXMATRIX& c_rmatPlace, TSceneThings& rThings)
{
    D3DXVECTOR3 v3Min, v3Max;
    if (!rActor.GetModelInstanceBoundBox(CActorInstance::PART_WEAPON, &v3Min, &v3Max) || v3Min.x > v3Max.x)
        return;
    SSceneThing kThing;
    kThing.strKind = "weapon";
    kThing.strName = std::to_string(dwVID);
    // The part's box lies in the body's model space: placed where the character stands.
    if (ProjectSceneBox(v3Min, v3Max, &kThing, &c_rmatPlace))
        rThings.push_back(std::move(kThing));
}
} // namespace

void CPythonCharacterManager::ListSceneThings(TSceneThings& rThings)
{
    for (const auto& [dwVID, pInstance] : m_kAliveInstMap)
    {
        if (!pInstance || !pInstance->IsVisible())
            continue;
        D3DXVECTOR3 v3Min, v3Max;
        pInstance->GetBoundBox(&v3Min, &v3Max);
        if (v3Min.x > v3Max.x)
            continue;
        CActorInstance& rActor = *pInstance->GetActorInstancePtr();
        const D3DXMATRIX matPlace = GamePlace(*pInstance, rActor);
        SSceneThing kThing;
        kThing.strKind = "character";
        kThing.strName = std::to_string(dwVID) + (pInstance == m_pkInstMain ? " main" : " other");
        // The model's box, placed where the character stands.
        if (!ProjectSceneBox(v3Min, v3Max, &kThing, &matPlace))
            continue;
        kThing.strMore = " race " + std::to_string(pInstance->GetRace());
        // The motion the game chose, not the pose drawn: a figure told to walk whose pose never changes is a fault.
        kThing.strMore += pInstance->IsWalking() ? " walking 1" : " walking 0";
        AddScenePoint("feet", D3DXVECTOR3(matPlace._41, matPlace._42, matPlace._43), &kThing);
        // Which way the world's axes run on the screen at the feet: a check turns a light's way into the way its
        // shadow falls on the picture.
        AddScenePoint("axis_x", D3DXVECTOR3(matPlace._41 + c_fAxisReach, matPlace._42, matPlace._43), &kThing);
        AddScenePoint("axis_y", D3DXVECTOR3(matPlace._41, matPlace._42 + c_fAxisReach, matPlace._43), &kThing);
        if (D3DXVECTOR3 v3Head; GetHeadPoint(rActor, matPlace, &v3Head))
            AddScenePoint("head", v3Head, &kThing);
        AddHandPoints(rActor, matPlace, &kThing);
        // The body's own box, without what it holds.
        SSceneThing kBody;
        if (rActor.GetModelInstanceBoundBox(CActorInstance::PART_BODY, &v3Min, &v3Max) && v3Min.x <= v3Max.x &&
            ProjectSceneBox(v3Min, v3Max, &kBody, &matPlace))
            kThing.strMore += " body " + std::to_string(int(kBody.fLeft)) + " " + std::to_string(int(kBody.fTop)) +
                              " " + std::to_string(int(kBody.fRight)) + " " + std::to_string(int(kBody.fBottom));
        // Where the body stands and turns on the screen, and which motions pose it.
        AddSceneMatrix("place", matPlace, &kThing);
        AddSampledMotions(rActor, &kThing);
        rThings.push_back(std::move(kThing));
        ListHeldWeapon(dwVID, rActor, matPlace, rThings);
    }
}
