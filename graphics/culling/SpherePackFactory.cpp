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

namespace
{
// Entries side by side; the compiler maps these onto the target's vector registers.
template <int N>
struct SLanes;
template <>
struct SLanes<4>
{
    using F = float __attribute__((vector_size(16)));
    using I = int32_t __attribute__((vector_size(16)));
};
template <>
struct SLanes<8>
{
    using F = float __attribute__((vector_size(32)));
    using I = int32_t __attribute__((vector_size(32)));
};

// The OR of the lanes, halving the vector each step rather than one lane extract per entry.
template <typename V>
[[gnu::always_inline]] inline uint32_t LaneBits(const V& v)
{
    if constexpr (sizeof v == 32)
        return LaneBits(__builtin_shufflevector(v, v, 0, 1, 2, 3) | __builtin_shufflevector(v, v, 4, 5, 6, 7));
    else if constexpr (sizeof v == 16)
        return LaneBits(__builtin_shufflevector(v, v, 0, 1) | __builtin_shufflevector(v, v, 2, 3));
    else
        return uint32_t(v[0] | v[1]);
}

// Enough for the widest groups.
constexpr uint32_t c_uLanePadding = 7;

// The visibility bits a state marks.
constexpr uint16_t VisibilityOf(int iState)
{
    return iState == VS_OUTSIDE ? SPF_HIDDEN : iState == VS_INSIDE ? SPF_INSIDE : SPF_PARTIAL;
}
} // namespace

struct SpherePackFactory::SFrustumLanes
{
    explicit SFrustumLanes(const Frustum& c_rFrustum)
        : bUseSphere(c_rFrustum.m_bUsingSphere), fRadius(c_rFrustum.m_fRadius), cx(c_rFrustum.m_v3Center.x),
          cy(c_rFrustum.m_v3Center.y), cz(c_rFrustum.m_v3Center.z)
    {
        for (int i = 0; i < 6; ++i)
        {
            pa[i] = c_rFrustum.m_plane[i].a;
            pb[i] = c_rFrustum.m_plane[i].b;
            pc[i] = c_rFrustum.m_plane[i].c;
            pd[i] = c_rFrustum.m_plane[i].d;
        }
    }

    bool bUseSphere;
    float fRadius, cx, cy, cz;
    float pa[6], pb[6], pc[6], pd[6];
};

namespace
{
// Frustum::ViewVolumeTest for a run of entries, N at a time and without early exits: outside when past the bounding
// sphere or any plane, else partly inside when any plane cuts the sphere. The same arithmetic in the same order (no
// fused multiply-add), so every entry gets the answer the single test gives. The arrays are padded for the last group.
// Beside each state it sets the entry's bit in puVisit unless the entry keeps a wholly inside or outside mark: those
// are the most, and need no visit.
template <int N>
[[gnu::always_inline]] inline void
ClassifyRun(const SpherePackFactory::SFrustumLanes& c_rLanes, const float* pfX, const float* pfY, const float* pfZ,
            const float* pfRadius, const int32_t* piVisibility, int32_t* piClass, uint64_t* puVisit, uint32_t uCount)
{
    using F = typename SLanes<N>::F;
    using I = typename SLanes<N>::I;
    const I iUseSphere = I{} - (c_rLanes.bUseSphere ? 1 : 0);
    I iLaneBit;
    for (int j = 0; j < N; ++j)
        iLaneBit[j] = 1 << j;
    for (uint32_t k = 0; k < uCount; k += N)
    {
        F x, y, z, r;
        I iWas;
        std::memcpy(&x, pfX + k, sizeof x);
        std::memcpy(&y, pfY + k, sizeof y);
        std::memcpy(&z, pfZ + k, sizeof z);
        std::memcpy(&r, pfRadius + k, sizeof r);
        std::memcpy(&iWas, piVisibility + k, sizeof iWas);
        const F dx = x - c_rLanes.cx, dy = y - c_rLanes.cy, dz = z - c_rLanes.cz;
        const F fReach = c_rLanes.fRadius + r;
        I iOutside = iUseSphere & (dx * dx + dy * dy + dz * dz > fReach * fReach);
        I iPartial = I{};
        for (int i = 0; i < 6; ++i)
        {
            const F fDistance = c_rLanes.pa[i] * x + c_rLanes.pb[i] * y + c_rLanes.pc[i] * z + c_rLanes.pd[i];
            iOutside |= fDistance <= -r;
            iPartial |= fDistance <= r;
        }
        // Lanes are 0 or -1: 2 outside, else 1 partly inside, else 0. The padding takes the last group's spare lanes.
        const I iInside = ~iOutside & ~iPartial;
        const I iClass = (iOutside & int32_t(VS_OUTSIDE)) | (~iOutside & iPartial & int32_t(VS_PARTIAL));
        std::memcpy(piClass + k, &iClass, sizeof iClass);
        const I iKept =
            (iOutside & ((iWas & int32_t(SPF_HIDDEN)) != 0)) | (iInside & ((iWas & int32_t(SPF_INSIDE)) != 0));
        const I iVisit = ~iKept & iLaneBit;
        uint32_t uBits = LaneBits(iVisit);
        if (uCount - k < uint32_t(N))
            uBits &= (1u << (uCount - k)) - 1;
        puVisit[k / 64] |= uint64_t(uBits) << (k % 64);
    }
}

void ClassifyRun4(const SpherePackFactory::SFrustumLanes& c_rLanes, const float* pfX, const float* pfY,
                  const float* pfZ, const float* pfRadius, const int32_t* piVisibility, int32_t* piClass,
                  uint64_t* puVisit, uint32_t uCount)
{
    ClassifyRun<4>(c_rLanes, pfX, pfY, pfZ, pfRadius, piVisibility, piClass, puVisit, uCount);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// Eight at a time where the processor has the wide registers; no "fma" target, so nothing gets fused.
__attribute__((target("avx2"))) void ClassifyRun8(const SpherePackFactory::SFrustumLanes& c_rLanes, const float* pfX,
                                                  const float* pfY, const float* pfZ, const float* pfRadius,
                                                  const int32_t* piVisibility, int32_t* piClass, uint64_t* puVisit,
                                                  uint32_t uCount)
{
    ClassifyRun<8>(c_rLanes, pfX, pfY, pfZ, pfRadius, piVisibility, piClass, puVisit, uCount);
}

using ClassifyRunFunction = void (*)(const SpherePackFactory::SFrustumLanes&, const float*, const float*, const float*,
                                     const float*, const int32_t*, int32_t*, uint64_t*, uint32_t);
ClassifyRunFunction PickClassifyRun()
{
    // Static initialisation may come before the run-time library's own look at the processor.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? ClassifyRun8 : ClassifyRun4;
}
const ClassifyRunFunction s_pfnClassifyRun = PickClassifyRun();
#else
const auto s_pfnClassifyRun = ClassifyRun4;
#endif
} // namespace

SpherePackFactory::SpherePackFactory(int iMaxSpheres, float fRootSize, float fLeafSize, float fGravy)
    : m_uNodeCount(size_t(iMaxSpheres > 1 ? iMaxSpheres : 1) * 4),
      m_kIntegrate(m_uNodeCount, &SpherePack::m_ppkIntegrateFifo),
      m_kRecompute(m_uNodeCount, &SpherePack::m_ppkRecomputeFifo), m_fRootSize(fRootSize), m_fLeafSize(fLeafSize),
      m_fGravy(fGravy)
{
    m_akNodes = std::make_unique<SpherePack[]>(m_uNodeCount);
    // Padding for the last group's wide reads and writes.
    for (auto* pVector : {&m_layout.afX, &m_layout.afY, &m_layout.afZ, &m_layout.afRadius})
        pVector->resize(m_uNodeCount + c_uLanePadding);
    m_layout.auFirstChild.resize(m_uNodeCount);
    m_layout.auChildCount.resize(m_uNodeCount);
    m_layout.aiClass.resize(m_uNodeCount + c_uLanePadding);
    m_layout.apkNode.resize(m_uNodeCount);
    m_layout.abyKind.resize(m_uNodeCount);
    m_layout.aiVisibility.resize(m_uNodeCount + c_uLanePadding);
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
        const SFrustumLanes lanes(c_rFrustum);
        // The root's own test, then its children's.
        uint64_t uRootVisit = 0;
        ClassifyLayout(lanes, 0, 1, &uRootVisit);
        const int iState = m_layout.aiClass[0];
        if (MarkLayout(0, iState))
            VisitLayoutChildren(c_rFrustum, lanes, 0, iState);
    }
    else
        m_pkRoot->VisibilityTest(c_rFrustum, this, VS_PARTIAL);
}

void SpherePackFactory::FrustumTestByNodes(const Frustum& c_rFrustum, SpherePackCallback* pkCallback)
{
    if (!pkCallback)
        return;
    CQueryScope scope(&m_pkQueryCallback, pkCallback);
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
    m_layout.aiVisibility[pkNode->m_uLayoutIndex] = int32_t(pkNode->m_dwFlags & SPF_VISIBILITY_MASK);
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

void SpherePackFactory::ClassifyLayout(const SFrustumLanes& c_rLanes, uint32_t uFirst, uint32_t uCount,
                                       uint64_t* puVisit)
{
    s_pfnClassifyRun(c_rLanes, m_layout.afX.data() + uFirst, m_layout.afY.data() + uFirst, m_layout.afZ.data() + uFirst,
                     m_layout.afRadius.data() + uFirst, m_layout.aiVisibility.data() + uFirst,
                     m_layout.aiClass.data() + uFirst, puVisit, uCount);
}

bool SpherePackFactory::SameLayoutBounds(uint32_t uA, uint32_t uB) const
{
    return m_layout.afX[uA] == m_layout.afX[uB] && m_layout.afY[uA] == m_layout.afY[uB] &&
           m_layout.afZ[uA] == m_layout.afZ[uB] && m_layout.afRadius[uA] == m_layout.afRadius[uB];
}

// SpherePack::MarkVisibility on the entry.
bool SpherePackFactory::MarkLayout(uint32_t uEntry, int iState)
{
    const int32_t iWas = m_layout.aiVisibility[uEntry];
    const uint16_t wNow = VisibilityOf(iState);
    // A subtree still wholly outside or wholly inside is not visited again.
    if (iState != VS_PARTIAL && (iWas & wNow))
        return false;
    if (iWas != wNow)
    {
        SpherePack* pkNode = m_layout.apkNode[uEntry];
        pkNode->m_dwFlags = (pkNode->m_dwFlags & ~DWORD(SPF_VISIBILITY_MASK)) | wNow;
        m_layout.aiVisibility[uEntry] = wNow;
    }
    return true;
}

// SpherePack::VisibilityTest below a marked entry that is no object: the same states, marks and callbacks in the same
// order. The children that keep a wholly inside or outside mark are the most; they are picked out without a branch
// each, and only the others are marked and visited.
void SpherePackFactory::VisitLayoutChildren(const Frustum& c_rFrustum, const SFrustumLanes& c_rLanes, uint32_t uEntry,
                                            int iState)
{
    const uint32_t uFirst = m_layout.auFirstChild[uEntry];
    const uint32_t uCount = m_layout.auChildCount[uEntry];
    // This level's bits of the children to visit, 64 a word, on a stack shared with the levels below.
    const size_t uMaskBase = m_auVisitMasks.size();
    m_auVisitMasks.resize(uMaskBase + (uCount + 63) / 64);
    if (iState == VS_PARTIAL)
        ClassifyLayout(c_rLanes, uFirst, uCount, m_auVisitMasks.data() + uMaskBase);
    else
    {
        // All of them take the parent's state.
        const int32_t iWholly = VisibilityOf(iState);
        for (uint32_t j = 0; j < uCount; ++j)
        {
            m_layout.aiClass[uFirst + j] = iState;
            if (!(m_layout.aiVisibility[uFirst + j] & iWholly))
                m_auVisitMasks[uMaskBase + j / 64] |= uint64_t(1) << (j % 64);
        }
    }
    for (uint32_t uWord = 0; uWord < (uCount + 63) / 64; ++uWord)
    {
        const uint32_t uChunk = uFirst + uWord * 64;
        // The objects about to be reported are fetched together rather than one miss per call.
        for (uint64_t uLeft = m_auVisitMasks[uMaskBase + uWord]; uLeft; uLeft &= uLeft - 1)
            __builtin_prefetch(m_layout.apkNode[uChunk + uint32_t(__builtin_ctzll(uLeft))]);
        for (uint64_t uToVisit = m_auVisitMasks[uMaskBase + uWord]; uToVisit; uToVisit &= uToVisit - 1)
        {
            const uint32_t uChild = uChunk + uint32_t(__builtin_ctzll(uToVisit));
            const int iChildState = m_layout.aiClass[uChild];
            if (!MarkLayout(uChild, iChildState))
                continue;
            // Objects are the most of the entries: they report here rather than one call deeper.
            const uint8_t byKind = m_layout.abyKind[uChild];
            if (byKind == LAYOUT_OBJECT)
            {
                m_pkQueryCallback->VisibilityCallback(c_rFrustum, m_layout.apkNode[uChild], iChildState);
                continue;
            }
            // A link node's leaf super-sphere usually has the link's very bounds, and then the link's state: it is
            // marked and visited from here.
            const uint32_t uLeaf = m_layout.auFirstChild[uChild];
            if (byKind == LAYOUT_LINK && m_layout.auChildCount[uChild] == 1 && SameLayoutBounds(uChild, uLeaf))
            {
                m_layout.aiClass[uLeaf] = iChildState;
                if (MarkLayout(uLeaf, iChildState))
                    VisitLayoutChildren(c_rFrustum, c_rLanes, uLeaf, iChildState);
            }
            else
                VisitLayoutChildren(c_rFrustum, c_rLanes, uChild, iChildState);
        }
    }
    m_auVisitMasks.resize(uMaskBase);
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
