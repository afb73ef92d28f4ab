// The spheres that ride on an actor's bones: hit spheres follow the pose at each transform, body spheres reach
// ahead along the pending move, and projectiles test against the body spheres.
#include "actors/actor/ActorInstance.h"
#include "actors/actor/ActorSphereAccess.h"
#include "actors/race/RaceDataRecords.h"
#include "foundation/log/Debug.h"
#include "world/math/GameUtil.h"

namespace
{
// The sphere's centre in the model, from the group it was made of; false when the group does not have it.
bool GetSphereCentre(const CActorInstance::SCollisionPointInstance& c_rInstance, size_t uIndex, D3DXVECTOR3* pv3Centre)
{
    const NRaceData::SCollisionData* c_pData = c_rInstance.c_pCollisionData;
    // When there is no data, or the index lies past its end, the output vector is left untouched,
    // so callers may use it only after a true result.
    if (!c_pData || uIndex >= c_pData->SphereDataVector.size())
        return false;
    *pv3Centre = c_pData->SphereDataVector[uIndex].GetAttribute().v3Position;
    return true;
}
} // namespace

// Each sphere's move here runs from where the previous call left it to the present pose, so the
// swing of a limb between two calls is covered. A group whose model or bone cannot be had is
// skipped, and its spheres keep their old positions.
void CActorInstance::__UpdateHitSpheres()
{
    for (SCollisionPointInstance& rInstance : m_DefendingPointInstanceList)
    {
        const CGrannyLODController* c_pLOD = GetLODControllerPointer(int(rInstance.dwModelIndex));
        if (!c_pLOD || !c_pLOD->GetModelInstance())
            continue;

        D3DXMATRIX matPlace = m_worldMatrix;
        if (rInstance.isAttached)
        {
            const D3DXMATRIX* c_pComposite = nullptr;
            const D3DXMATRIX* c_pBone = nullptr;
            if (!GetCompositeBoneMatrix(int(rInstance.dwModelIndex), int(rInstance.dwBoneIndex), &c_pComposite) ||
                !GetBoneMatrix(int(rInstance.dwModelIndex), int(rInstance.dwBoneIndex), &c_pBone))
                continue;
            // The bone's rotation and scale come from the composite matrix, its place from the
            // plain bone matrix. A centre of (0, 0, 0) therefore lands exactly on the bone before
            // the world matrix is applied.
            D3DXMATRIX matBone = *c_pComposite;
            matBone._41 = c_pBone->_41;
            matBone._42 = c_pBone->_42;
            matBone._43 = c_pBone->_43;
            matPlace = matBone * m_worldMatrix;
        }

        actorspheres::ForEachSphereOf(rInstance,
                                      [&](size_t i, SDynamicSphere& rSphere)
                                      {
                                          D3DXVECTOR3 v3Centre;
                                          if (!GetSphereCentre(rInstance, i, &v3Centre))
                                              return;
                                          // The old position must be saved before the next line
                                          // overwrites it; the other way round, the sphere's move
                                          // would have no length.
                                          rSphere.v3LastPosition = rSphere.v3Position;
                                          D3DXVec3TransformCoord(&rSphere.v3Position, &v3Centre, &matPlace);
                                      });
    }
}

// Both ends of each sphere's move are worked out afresh from the bone and world matrices, so
// repeated calls do not add up, and any push that collision correction applied to the spheres is
// replaced. Both matrices and the pending movement must be current beforehand.
void CActorInstance::UpdateAdvancingPointInstance()
{
    D3DXVECTOR3 v3Movement = m_v3Movement;
    if (m_pkHorse)
    {
        // A mounted actor is carried by its horse, so the horse's pending movement stands in for
        // the rider's own, and both sets of body spheres reach ahead by the same vector.
        m_pkHorse->UpdateAdvancingPointInstance();
        v3Movement = m_pkHorse->m_v3Movement;
    }

    for (SCollisionPointInstance& rInstance : m_BodyPointInstanceList)
    {
        // The index is checked first because the vector's operator[] does not check its bounds.
        if (rInstance.dwModelIndex >= m_LODControllerVector.size())
        {
            TraceError("CActorInstance::UpdateAdvancingPointInstance - rInstance.dwModelIndex=%d >= "
                       "m_LODControllerVector.size()=%d",
                       int(rInstance.dwModelIndex), int(m_LODControllerVector.size()));
            continue;
        }
        const CGrannyLODController* c_pLOD = m_LODControllerVector[rInstance.dwModelIndex].get();
        if (!c_pLOD)
        {
            TraceError("CActorInstance::UpdateAdvancingPointInstance - "
                       "m_LODControllerVector[rInstance.dwModelIndex=%d] is NULL",
                       int(rInstance.dwModelIndex));
            continue;
        }
        if (!c_pLOD->GetModelInstance())
            continue;

        D3DXMATRIX matPlace = m_worldMatrix;
        if (rInstance.isAttached)
        {
            const D3DXMATRIX* c_pBone = nullptr;
            if (!GetBoneMatrix(int(rInstance.dwModelIndex), int(rInstance.dwBoneIndex), &c_pBone))
                continue;
            matPlace = *c_pBone * m_worldMatrix;
        }

        actorspheres::ForEachSphereOf(rInstance,
                                      [&](size_t i, SDynamicSphere& rSphere)
                                      {
                                          D3DXVECTOR3 v3Centre;
                                          if (!GetSphereCentre(rInstance, i, &v3Centre))
                                              return;
                                          D3DXVec3TransformCoord(&rSphere.v3LastPosition, &v3Centre, &matPlace);
                                          // With a centre placed at (100, 0, 0) and a movement of
                                          // (3, 4, 0), the sphere goes from (100, 0, 0) to (103,
                                          // 4, 0), a move of length 5.
                                          rSphere.v3Position = rSphere.v3LastPosition + v3Movement;
                                      });
    }
}

// The answer reflects the body spheres as last placed, pending move included, so it is only as
// fresh as the latest UpdateAdvancingPointInstance.
bool CActorInstance::TestCollisionWithDynamicSphere(const SDynamicSphere& c_rSphere)
{
    return actorspheres::AnySphere(m_BodyPointInstanceList, [&c_rSphere](const SDynamicSphere& c_rBodySphere)
                                   { return CheckCollisionSweptSphere(c_rBodySphere, c_rSphere); });
}
