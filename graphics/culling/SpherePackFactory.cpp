#include "graphics/culling/SpherePackFactory.h"

#include "foundation/log/Debug.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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
    // Padding for the last group's four-wide reads.
    for (auto* pVector : {&m_layout.afX, &m_layout.afY, &m_layout.afZ, &m_layout.afRadius})
        pVector->resize(m_uNodeCount + 3);
    m_layout.auFirstChild.resize(m_uNodeCount);
    m_layout.auChildCount.resize(m_uNodeCount);
    m_layout.abyClass.resize(m_uNodeCount);
    m_layout.apkNode.resize(m_uNodeCount);
    m_layout.abyKind.resize(m_uNodeCount);
    m_layout.awVisibility.resize(m_uNodeCount);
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
    pkNode->SetCenter(c_rv3Center);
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
    pkSuper->SetCenter(pkNode->m_v3Center);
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
    if (!m_bLayoutDirty || BuildLayout())
    {
        // The root's own test, then its children's.
        ClassifyLayout(c_rFrustum, 0, 1);
        const int iState = m_layout.abyClass[0];
        if (MarkLayout(0, iState))
            VisitLayoutChildren(c_rFrustum, 0, iState);
    }
    else
        m_pkRoot->VisibilityTest(c_rFrustum, this, VS_PARTIAL);
}

void SpherePackFactory::UpdateLayoutBounds(const SpherePack* pkNode)
{
    const uint32_t i = pkNode->m_uLayoutIndex;
    m_layout.afX[i] = pkNode->m_v3Center.x;
    m_layout.afY[i] = pkNode->m_v3Center.y;
    m_layout.afZ[i] = pkNode->m_v3Center.z;
    m_layout.afRadius[i] = pkNode->m_fRadius;
}

void SpherePackFactory::UpdateLayoutVisibility(const SpherePack* pkNode)
{
    m_layout.awVisibility[pkNode->m_uLayoutIndex] = uint16_t(pkNode->m_dwFlags & SPF_VISIBILITY_MASK);
}

bool SpherePackFactory::BuildLayout()
{
    for (uint32_t i = 0; i < m_layout.uCount; ++i)
        m_layout.apkNode[i]->m_uLayoutIndex = SpherePack::c_uNoLayoutIndex;
    m_layout.uCount = 0;
    // Level by level: an entry's children are appended together when the entry's turn comes.
    bool bFits = AppendLayout(m_pkRoot);
    for (uint32_t i = 0; bFits && i < m_layout.uCount; ++i)
    {
        SpherePack* pkNode = m_layout.apkNode[i];
        const uint32_t uFirst = m_layout.uCount;
        if (m_layout.abyKind[i] == LAYOUT_SUPERSPHERE)
        {
            for (SpherePack* pkChild = pkNode->m_pkChildren; bFits && pkChild; pkChild = pkChild->m_pkNextSibling)
                bFits = AppendLayout(pkChild);
        }
        else if (m_layout.abyKind[i] == LAYOUT_LINK && pkNode->m_pvUserData)
        {
            // Its one child is the leaf super-sphere it stands for.
            bFits = AppendLayout(static_cast<SpherePack*>(pkNode->m_pvUserData));
        }
        m_layout.auFirstChild[i] = uFirst;
        m_layout.auChildCount[i] = m_layout.uCount - uFirst;
    }
    if (!bFits)
    {
        TraceError("SpherePackFactory::BuildLayout - the tree does not fit its pool");
        for (uint32_t i = 0; i < m_layout.uCount; ++i)
            m_layout.apkNode[i]->m_uLayoutIndex = SpherePack::c_uNoLayoutIndex;
        m_layout.uCount = 0;
        return false;
    }
    m_bLayoutDirty = false;
    return true;
}

bool SpherePackFactory::AppendLayout(SpherePack* pkNode)
{
    // Full, or a node reached twice: no tree of this factory looks like that.
    if (m_layout.uCount == m_uNodeCount || pkNode->m_uLayoutIndex != SpherePack::c_uNoLayoutIndex)
        return false;
    const uint32_t i = m_layout.uCount++;
    pkNode->m_uLayoutIndex = i;
    m_layout.apkNode[i] = pkNode;
    UpdateLayoutBounds(pkNode);
    UpdateLayoutVisibility(pkNode);
    m_layout.abyKind[i] = pkNode->IsSuperSphere() ? LAYOUT_SUPERSPHERE
                          : pkNode->IsLinkNode()  ? LAYOUT_LINK
                                                  : LAYOUT_OBJECT;
    m_layout.auFirstChild[i] = m_layout.auChildCount[i] = 0;
    return true;
}

namespace
{
// Four entries side by side; the compiler maps these onto the target's vector registers.
using F4 = float __attribute__((vector_size(16)));
using I4 = int32_t __attribute__((vector_size(16)));

F4 Load4(const float* pf)
{
    F4 v;
    std::memcpy(&v, pf, sizeof v);
    return v;
}

F4 Splat(float f)
{
    return F4{f, f, f, f};
}
} // namespace

// Frustum::ViewVolumeTest for a run of entries, four at a time and without early exits: outside when past the
// bounding sphere or any plane, else partly inside when any plane cuts the sphere. The same arithmetic in the same
// order, so every entry gets the answer the single test gives. The arrays are padded to a multiple of four.
void SpherePackFactory::ClassifyLayout(const Frustum& c_rFrustum, uint32_t uFirst, uint32_t uCount)
{
    const float* pfX = m_layout.afX.data() + uFirst;
    const float* pfY = m_layout.afY.data() + uFirst;
    const float* pfZ = m_layout.afZ.data() + uFirst;
    const float* pfRadius = m_layout.afRadius.data() + uFirst;
    uint8_t* pbyClass = m_layout.abyClass.data() + uFirst;
    const I4 iUseSphere = c_rFrustum.m_bUsingSphere ? I4{-1, -1, -1, -1} : I4{};
    const F4 fSphereRadius = Splat(c_rFrustum.m_fRadius);
    const F4 cx = Splat(c_rFrustum.m_v3Center.x), cy = Splat(c_rFrustum.m_v3Center.y),
             cz = Splat(c_rFrustum.m_v3Center.z);
    F4 pa[6], pb[6], pc[6], pd[6];
    for (int i = 0; i < 6; ++i)
    {
        pa[i] = Splat(c_rFrustum.m_plane[i].a);
        pb[i] = Splat(c_rFrustum.m_plane[i].b);
        pc[i] = Splat(c_rFrustum.m_plane[i].c);
        pd[i] = Splat(c_rFrustum.m_plane[i].d);
    }
    for (uint32_t k = 0; k < uCount; k += 4)
    {
        const F4 x = Load4(pfX + k), y = Load4(pfY + k), z = Load4(pfZ + k), r = Load4(pfRadius + k);
        const F4 dx = x - cx, dy = y - cy, dz = z - cz;
        const F4 fReach = fSphereRadius + r;
        I4 iOutside = iUseSphere & (dx * dx + dy * dy + dz * dz > fReach * fReach);
        I4 iPartial = I4{};
        for (int i = 0; i < 6; ++i)
        {
            const F4 fDistance = pa[i] * x + pb[i] * y + pc[i] * z + pd[i];
            iOutside |= fDistance <= -r;
            iPartial |= fDistance <= r;
        }
        // Lanes are 0 or -1: 2 outside, else 1 partly inside, else 0.
        const I4 iClass = (iOutside & int32_t(VS_OUTSIDE)) | (~iOutside & iPartial & int32_t(VS_PARTIAL));
        const uint32_t uLanes = std::min(4u, uCount - k);
        for (uint32_t j = 0; j < uLanes; ++j)
            pbyClass[k + j] = uint8_t(iClass[j]);
    }
}

bool SpherePackFactory::SameLayoutBounds(uint32_t uA, uint32_t uB) const
{
    return m_layout.afX[uA] == m_layout.afX[uB] && m_layout.afY[uA] == m_layout.afY[uB] &&
           m_layout.afZ[uA] == m_layout.afZ[uB] && m_layout.afRadius[uA] == m_layout.afRadius[uB];
}

// SpherePack::MarkVisibility on the entry.
bool SpherePackFactory::MarkLayout(uint32_t uEntry, int iState)
{
    const uint16_t wWas = m_layout.awVisibility[uEntry];
    const uint16_t wNow = iState == VS_OUTSIDE ? SPF_HIDDEN : iState == VS_INSIDE ? SPF_INSIDE : SPF_PARTIAL;
    // A subtree still wholly outside or wholly inside is not visited again.
    if (iState != VS_PARTIAL && (wWas & wNow))
        return false;
    if (wWas != wNow)
        m_layout.apkNode[uEntry]->SetVisibility(wNow);
    return true;
}

// SpherePack::VisibilityTest below a marked entry that is no object: the same states, marks and callbacks in the same
// order.
void SpherePackFactory::VisitLayoutChildren(const Frustum& c_rFrustum, uint32_t uEntry, int iState)
{
    const uint32_t uFirst = m_layout.auFirstChild[uEntry];
    const uint32_t uCount = m_layout.auChildCount[uEntry];
    if (iState == VS_PARTIAL)
    {
        // A link node's leaf super-sphere usually has the link's very bounds: then it has the link's state too.
        if (uCount == 1 && m_layout.abyKind[uEntry] == LAYOUT_LINK && SameLayoutBounds(uEntry, uFirst))
            m_layout.abyClass[uFirst] = m_layout.abyClass[uEntry];
        else
            ClassifyLayout(c_rFrustum, uFirst, uCount);
    }
    for (uint32_t uChild = uFirst; uChild < uFirst + uCount; ++uChild)
    {
        const int iChildState = iState == VS_PARTIAL ? m_layout.abyClass[uChild] : iState;
        if (!MarkLayout(uChild, iChildState))
            continue;
        // Objects are the most of the entries: they report here rather than one call deeper.
        if (m_layout.abyKind[uChild] == LAYOUT_OBJECT)
            m_pkQueryCallback->VisibilityCallback(c_rFrustum, m_layout.apkNode[uChild], iChildState);
        else
            VisitLayoutChildren(c_rFrustum, uChild, iChildState);
    }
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
