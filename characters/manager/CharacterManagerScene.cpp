// The bodies of the characters in view, each named by its vid and whether it is the main character, with its race,
// whether the game has it walking, where its feet and its head are and the box of its body alone; and what each holds
// in its hand.
#include "characters/manager/PythonCharacterManager.h"

#include <string>

namespace
{
// The bone the demo's models carry their head on (data/demo/races).
constexpr const char* c_szHeadBone = "head";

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
        if (D3DXVECTOR3 v3Head; GetHeadPoint(rActor, matPlace, &v3Head))
            AddScenePoint("head", v3Head, &kThing);
        AddHandPoints(rActor, matPlace, &kThing);
        // The body's own box, without what it holds.
        SSceneThing kBody;
        if (rActor.GetModelInstanceBoundBox(CActorInstance::PART_BODY, &v3Min, &v3Max) && v3Min.x <= v3Max.x &&
            ProjectSceneBox(v3Min, v3Max, &kBody, &matPlace))
            kThing.strMore += " body " + std::to_string(int(kBody.fLeft)) + " " + std::to_string(int(kBody.fTop)) +
                              " " + std::to_string(int(kBody.fRight)) + " " + std::to_string(int(kBody.fBottom));
        rThings.push_back(std::move(kThing));
        ListHeldWeapon(dwVID, rActor, matPlace, rThings);
    }
}
