/*
 * Ties graphic objects to nodes of a sphere tree and shows or hides them as the camera moves. Each
 * node carries its object as user data, which the callbacks turn back into the object. The
 * visibility pass acts on objects at once, while range and ray callbacks add to a result list that
 * grows until it is cleared.
 */
#include "graphics/culling/CullingManager.h"

#include "graphics/object/GraphicObjectInstance.h"

namespace
{
CGraphicObjectInstance* GetObjectOf(SpherePack* pkNode)
{
    // The cast is valid only because Register stores exactly this pointer type.
    return static_cast<CGraphicObjectInstance*>(pkNode->GetUserData());
}
} // namespace

CCullingManager::CCullingManager()
    : m_pFactory(std::make_unique<SpherePackFactory>(c_iMaxSpheres, c_fRootSize, c_fLeafSize, c_fGravy))
{
}

CCullingManager::~CCullingManager() = default;

SpherePack* CCullingManager::Register(CGraphicObjectInstance* pObject)
{
    D3DXVECTOR3 v3Center;
    float fRadius;
    pObject->GetBoundingSphere(v3Center, fRadius);
    return m_pFactory->AddSphere(v3Center, fRadius, pObject, 0, SPF_LEAF_TREE);
}

void CCullingManager::Unregister(SpherePack* pNode)
{
    m_pFactory->Remove(pNode);
}

void CCullingManager::Update()
{
    m_pFactory->Process();
}

void CCullingManager::Process()
{
    // The frustum is built from the matrices, so both are applied before it.
    ApplyViewMatrix();
    ApplyProjectionMatrix();
    BuildViewFrustum();
    m_pFactory->FrustumTest(GetFrustum(), this);
}

void CCullingManager::VisibilityCallback(const Frustum&, SpherePack* pkNode, int iState)
{
    CGraphicObjectInstance* pObject = GetObjectOf(pkNode);
    // A partly visible object counts as visible.
    if (iState == VS_OUTSIDE)
        pObject->Hide();
    else
        pObject->Show();
}

void CCullingManager::RayTestCallback(const D3DXVECTOR3&, const D3DXVECTOR3&, float fLength, const D3DXVECTOR3&,
                                      SpherePack* pkNode)
{
    // The limit is compared with the query's length, not the distance to the hit: with a limit of
    // 500, a ray of length 800 collects nothing.
    if (m_fRayRangeLimit <= 0.0f || m_fRayRangeLimit >= fLength)
        m_kList_pkResult.push_back(GetObjectOf(pkNode));
}

void CCullingManager::RangeTestCallback(const D3DXVECTOR3&, float, SpherePack* pkNode, int iState)
{
    if (iState != VS_OUTSIDE)
        m_kList_pkResult.push_back(GetObjectOf(pkNode));
}
