#include "graphics/culling/SpherePackFactory.h"

#include "foundation/log/Debug.h"

#include <cmath>
#include <functional>

namespace
{
// The top nodes reach this many tree sizes from the origin.
constexpr float c_fTopNodeScale = 1024.0f;
// Growth starts from "no candidate yet".
constexpr float c_fNoGrowth = 1e38f;

// The query callback of the query in progress; restored afterwards so that a callback may run a query itself.
class CQueryScope
{
public:
    CQueryScope(SpherePackCallback** ppkSlot, SpherePackCallback* pkCallback) : m_ppkSlot(ppkSlot), m_pkOld(*ppkSlot)
    {
        *ppkSlot = pkCallback;
    }
    ~CQueryScope() { *m_ppkSlot = m_pkOld; }
    CQueryScope(const CQueryScope&) = delete;
    CQueryScope& operator=(const CQueryScope&) = delete;

private:
    SpherePackCallback** m_ppkSlot;
    SpherePackCallback* m_pkOld;
};
} // namespace

SpherePackFactory::SpherePackFactory(int iMaxSpheres, float fRootSize, float fLeafSize, float fGravy)
    : m_uNodeCount(size_t(iMaxSpheres > 1 ? iMaxSpheres : 1) * 4),
      m_kIntegrate(m_uNodeCount, &SpherePack::m_ppkIntegrateFifo),
      m_kRecompute(m_uNodeCount, &SpherePack::m_ppkRecomputeFifo), m_fRootSize(fRootSize), m_fLeafSize(fLeafSize),
      m_fGravy(fGravy)
{
    m_akNodes = std::make_unique<SpherePack[]>(m_uNodeCount);
    for (size_t i = m_uNodeCount; i-- > 0;)
        FreeNode(&m_akNodes[i]);
    m_uFreeCount = m_uNodeCount;
    m_uUsedCount = 0;

    // The two top nodes come from the pool too, so that every node that can be queued is counted in it.
    m_pkRoot = AllocNode();
    m_pkRoot->SetRadius(fRootSize * c_fTopNodeScale);
    m_pkRoot->m_dwFlags = SPF_SUPERSPHERE | SPF_ROOT_TREE | SPF_ROOTNODE;

    m_pkLeafRoot = AllocNode();
    m_pkLeafRoot->SetRadius(fLeafSize * c_fTopNodeScale);
    m_pkLeafRoot->m_dwFlags = SPF_SUPERSPHERE | SPF_LEAF_TREE | SPF_ROOTNODE;
}

SpherePackFactory::~SpherePackFactory() = default;

SpherePack* SpherePackFactory::AllocNode()
{
    SpherePack* pkNode = m_pkFree;
    if (!pkNode)
        return nullptr;
    m_pkFree = pkNode->m_pkNext;
    pkNode->Reset();
    pkNode->m_pkFactory = this;
    --m_uFreeCount;
    ++m_uUsedCount;
    return pkNode;
}

void SpherePackFactory::FreeNode(SpherePack* pkNode)
{
    pkNode->Reset();
    pkNode->m_pkNext = m_pkFree;
    m_pkFree = pkNode;
    ++m_uFreeCount;
    if (m_uUsedCount)
        --m_uUsedCount;
}

SpherePack* SpherePackFactory::AddSphere(const D3DXVECTOR3& c_rv3Center, float fRadius, void* pvUserData,
                                         BYTE byUserData, DWORD dwFlags)
{
    SpherePack* pkNode = AllocNode();
    if (!pkNode)
    {
        TraceError("SpherePackFactory::AddSphere - no free node left of %u", unsigned(m_uNodeCount));
        return nullptr;
    }
    pkNode->m_v3Center = c_rv3Center;
    pkNode->SetRadius(fRadius);
    pkNode->m_pvUserData = pvUserData;
    pkNode->m_byUserData = byUserData;
    pkNode->m_dwFlags = (dwFlags & SPF_ROOT_TREE) ? SPF_ROOT_TREE : SPF_LEAF_TREE;
    AddIntegrate(pkNode);
    return pkNode;
}

void SpherePackFactory::AddIntegrate(SpherePack* pkNode)
{
    SpherePack* pkTop = pkNode->HasFlag(SPF_ROOT_TREE) ? m_pkRoot : m_pkLeafRoot;
    pkTop->AddChild(pkNode);
    pkNode->SetFlag(SPF_INTEGRATE);
    pkNode->m_ppkIntegrateFifo = m_kIntegrate.Push(pkNode);
}

void SpherePackFactory::AddRecompute(SpherePack* pkNode)
{
    // A top node never shrinks.
    if (pkNode->IsRootNode() || pkNode->HasFlag(SPF_RECOMPUTE))
        return;
    if (!pkNode->m_pkChildren)
    {
        Remove(pkNode);
        return;
    }
    pkNode->SetFlag(SPF_RECOMPUTE);
    pkNode->m_ppkRecomputeFifo = m_kRecompute.Push(pkNode);
}

bool SpherePackFactory::IsLeafSuperSphere(const SpherePack* pkNode)
{
    return pkNode->IsSuperSphere() && pkNode->HasFlag(SPF_LEAF_TREE) && !pkNode->IsRootNode() &&
           pkNode->m_byUserData == 1 && pkNode->m_pvUserData;
}

void SpherePackFactory::Remove(SpherePack* pkNode)
{
    if (!pkNode || pkNode->IsRootNode())
        return;
    // Only a node this factory handed out and has not taken back.
    const std::less<const SpherePack*> before;
    if (before(pkNode, &m_akNodes[0]) || !before(pkNode, &m_akNodes[0] + m_uNodeCount) || pkNode->m_pkFactory != this)
    {
        TraceError("SpherePackFactory::Remove - not a node in use of this tree");
        return;
    }
    if (IsLeafSuperSphere(pkNode))
    {
        SpherePack* pkLink = static_cast<SpherePack*>(pkNode->m_pvUserData);
        pkNode->m_pvUserData = nullptr;
        Remove(pkLink);
    }
    pkNode->Unlink();
    FreeNode(pkNode);
}

void SpherePackFactory::MoveLink(SpherePack* pkSuperSphere)
{
    if (IsLeafSuperSphere(pkSuperSphere))
        static_cast<SpherePack*>(pkSuperSphere->m_pvUserData)
            ->NewPosRadius(pkSuperSphere->m_v3Center, pkSuperSphere->m_fRadius);
}

void SpherePackFactory::ClearVisibilityPath(SpherePack* pkSuperSphere)
{
    for (SpherePack* pkNode = pkSuperSphere; pkNode;)
    {
        pkNode->SetVisibility(0);
        pkNode = IsLeafSuperSphere(pkNode) ? static_cast<SpherePack*>(pkNode->m_pvUserData) : pkNode->m_pkParent;
    }
}

void SpherePackFactory::Process()
{
    for (size_t uLeft = m_kRecompute.GetCount(); uLeft && m_kRecompute.GetCount(); --uLeft)
    {
        SpherePack* pkNode = m_kRecompute.PopEntry();
        if (!pkNode)
            continue;
        pkNode->m_ppkRecomputeFifo = nullptr;
        pkNode->ClearFlag(SPF_RECOMPUTE);
        const D3DXVECTOR3 v3Center = pkNode->m_v3Center;
        const float fRadius = pkNode->m_fRadius;
        if (pkNode->Recompute(m_fGravy))
            Remove(pkNode);
        else if (pkNode->m_v3Center != v3Center || pkNode->m_fRadius != fRadius)
            MoveLink(pkNode);
    }

    for (size_t uLeft = m_kIntegrate.GetCount(); uLeft && m_kIntegrate.GetCount(); --uLeft)
    {
        SpherePack* pkNode = m_kIntegrate.PopEntry();
        if (!pkNode)
            continue;
        pkNode->m_ppkIntegrateFifo = nullptr;
        if (pkNode->HasFlag(SPF_ROOT_TREE))
            Integrate(pkNode, m_pkRoot, m_fRootSize);
        else
            Integrate(pkNode, m_pkLeafRoot, m_fLeafSize);
    }
}

void SpherePackFactory::Integrate(SpherePack* pkNode, SpherePack* pkTop, float fMaxRadius)
{
    SpherePack* pkContaining = nullptr;
    float fContainingDistance = 0.0f;
    SpherePack* pkLeast = nullptr;
    float fLeastGrowth = c_fNoGrowth;

    for (SpherePack* pkChild = pkTop->m_pkChildren; pkChild; pkChild = pkChild->m_pkNextSibling)
    {
        if (!pkChild->IsSuperSphere() || pkChild->IsRootNode() || !pkChild->m_iChildCount)
            continue;
        const D3DXVECTOR3 v3Gap = pkChild->m_v3Center - pkNode->m_v3Center;
        const float fDistance = D3DXVec3Length(&v3Gap);
        const float fGrowth = fDistance + pkNode->m_fRadius - pkChild->m_fRadius;
        if (!pkContaining)
        {
            if (fGrowth < fLeastGrowth)
            {
                if (fGrowth < 0.0f)
                {
                    pkContaining = pkChild;
                    fContainingDistance = fDistance;
                }
                else
                {
                    pkLeast = pkChild;
                    fLeastGrowth = fGrowth;
                }
            }
        }
        else if (fDistance < fContainingDistance && pkChild->m_fRadius >= fDistance + pkNode->m_fRadius)
        {
            pkContaining = pkChild;
            fContainingDistance = fDistance;
        }
    }

    SpherePack* pkParent = nullptr;
    if (pkContaining)
    {
        pkParent = pkContaining;
        pkNode->Unlink();
        pkParent->AddChild(pkNode);
        pkNode->ComputeBindingDistance(pkParent);
        pkParent->Recompute(m_fGravy);
    }
    else if (pkLeast && pkLeast->m_fRadius + fLeastGrowth + m_fGravy <= fMaxRadius)
    {
        pkParent = pkLeast;
        pkNode->Unlink();
        pkParent->SetRadius(pkParent->m_fRadius + fLeastGrowth + m_fGravy);
        pkParent->AddChild(pkNode);
        pkParent->Recompute(m_fGravy);
        pkNode->ComputeBindingDistance(pkParent);
    }

    if (pkParent)
    {
        MoveLink(pkParent);
        ClearVisibilityPath(pkParent);
        pkNode->ClearFlag(SPF_INTEGRATE);
        return;
    }

    const bool bRootTree = pkTop->HasFlag(SPF_ROOT_TREE);
    // A leaf super-sphere needs its link node as well.
    if (m_uFreeCount < (bRootTree ? 1u : 2u))
    {
        // No node for a new super-sphere: the node stays where every query reaches it, right under the root.
        pkNode->Unlink();
        m_pkRoot->AddChild(pkNode);
        pkNode->ComputeBindingDistance(m_pkRoot);
        pkNode->ClearFlag(SPF_INTEGRATE);
        return;
    }

    pkNode->Unlink();
    SpherePack* pkSuper = AllocNode();
    pkSuper->m_v3Center = pkNode->m_v3Center;
    pkSuper->SetRadius(pkNode->m_fRadius + m_fGravy);
    pkSuper->m_dwFlags = SPF_SUPERSPHERE | (bRootTree ? SPF_ROOT_TREE : SPF_LEAF_TREE);
    pkSuper->m_byUserData = 0;
    pkSuper->AddChild(pkNode);
    pkTop->AddChild(pkSuper);
    pkSuper->Recompute(m_fGravy);
    pkNode->ComputeBindingDistance(pkSuper);
    if (!bRootTree)
    {
        pkSuper->m_pvUserData = AddSphere(pkSuper->m_v3Center, pkSuper->m_fRadius, pkSuper, 1, SPF_ROOT_TREE);
        pkSuper->m_byUserData = 1;
    }
    pkNode->ClearFlag(SPF_INTEGRATE);
}

void SpherePackFactory::FrustumTest(const Frustum& c_rFrustum, SpherePackCallback* pkCallback)
{
    if (!pkCallback)
        return;
    CQueryScope scope(&m_pkQueryCallback, pkCallback);
    m_pkRoot->VisibilityTest(c_rFrustum, this, VS_PARTIAL);
}

void SpherePackFactory::RangeTest(const D3DXVECTOR3& c_rv3Center, float fRadius, SpherePackCallback* pkCallback)
{
    if (!pkCallback)
        return;
    CQueryScope scope(&m_pkQueryCallback, pkCallback);
    m_pkRoot->RangeTest(c_rv3Center, fRadius, this, 1);
}

void SpherePackFactory::RayTest(const D3DXVECTOR3& c_rv3Origin, const D3DXVECTOR3& c_rv3Dir,
                                SpherePackCallback* pkCallback)
{
    if (!pkCallback)
        return;
    CQueryScope scope(&m_pkQueryCallback, pkCallback);
    const float fLength = D3DXVec3Length(&c_rv3Dir);
    const D3DXVECTOR3 v3Dir = fLength > 0.0f ? c_rv3Dir / fLength : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_pkRoot->RayTest(c_rv3Origin, v3Dir, fLength, this);
}

void SpherePackFactory::PointTest2d(const D3DXVECTOR3& c_rv3Point, SpherePackCallback* pkCallback)
{
    if (!pkCallback)
        return;
    CQueryScope scope(&m_pkQueryCallback, pkCallback);
    m_pkRoot->PointTest2d(c_rv3Point, this, 1);
}

// A link node goes on into its leaf super-sphere; an object node that had to stay under the root reports itself.

void SpherePackFactory::VisibilityCallback(const Frustum& c_rFrustum, SpherePack* pkNode, int iState)
{
    if (pkNode->IsLinkNode())
        static_cast<SpherePack*>(pkNode->m_pvUserData)->VisibilityTest(c_rFrustum, m_pkQueryCallback, iState);
    else if (m_pkQueryCallback)
        m_pkQueryCallback->VisibilityCallback(c_rFrustum, pkNode, iState);
}

void SpherePackFactory::RayTestCallback(const D3DXVECTOR3& c_rv3Origin, const D3DXVECTOR3& c_rv3Dir, float fLength,
                                        const D3DXVECTOR3& c_rv3Hit, SpherePack* pkNode)
{
    if (pkNode->IsLinkNode())
        static_cast<SpherePack*>(pkNode->m_pvUserData)->RayTest(c_rv3Origin, c_rv3Dir, fLength, m_pkQueryCallback);
    else if (m_pkQueryCallback)
        m_pkQueryCallback->RayTestCallback(c_rv3Origin, c_rv3Dir, fLength, c_rv3Hit, pkNode);
}

void SpherePackFactory::RangeTestCallback(const D3DXVECTOR3& c_rv3Center, float fRadius, SpherePack* pkNode, int iState)
{
    if (pkNode->IsLinkNode())
        static_cast<SpherePack*>(pkNode->m_pvUserData)->RangeTest(c_rv3Center, fRadius, m_pkQueryCallback, iState);
    else if (m_pkQueryCallback)
        m_pkQueryCallback->RangeTestCallback(c_rv3Center, fRadius, pkNode, iState);
}

void SpherePackFactory::PointTest2dCallback(const D3DXVECTOR3& c_rv3Point, SpherePack* pkNode, int iState)
{
    if (pkNode->IsLinkNode())
        static_cast<SpherePack*>(pkNode->m_pvUserData)->PointTest2d(c_rv3Point, m_pkQueryCallback, iState);
    else if (m_pkQueryCallback)
        m_pkQueryCallback->PointTest2dCallback(c_rv3Point, pkNode, iState);
}
