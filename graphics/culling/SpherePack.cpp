/*
 * Keeps a tree of bounding spheres up to date as objects move, and walks it for visibility, range,
 * point and ray queries. A moved node stays under its parent while its binding distance allows;
 * otherwise it is unlinked and queued with the factory for integration, and its parent is queued
 * for recomputing. Queries descend through super-spheres and report the other nodes to a callback.
 * Changes to links invalidate the factory's layout, and changes to bounds or visibility are passed
 * on to it for nodes that have a layout index.
 */
#include "graphics/culling/SpherePack.h"

#include "graphics/culling/SpherePackFactory.h"

#include <cmath>

namespace
{
float DistanceSq(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    const D3DXVECTOR3 d = a - b;
    return D3DXVec3Dot(&d, &d);
}
} // namespace

// Changes to the centre should go through here: writing the member directly would leave the
// layout's bounds stale for a node that has an index.
void SpherePack::SetCenter(const D3DXVECTOR3& c_rv3Center)
{
    m_v3Center = c_rv3Center;
    if (m_uLayoutIndex != c_uNoLayoutIndex)
        m_pkFactory->UpdateLayoutBounds(this);
}

void SpherePack::SetRadius(float fRadius)
{
    Sphere::SetRadius(fRadius);
    if (m_uLayoutIndex != c_uNoLayoutIndex)
        m_pkFactory->UpdateLayoutBounds(this);
}

void SpherePack::SetVisibility(DWORD dwState)
{
    // The old visibility bits are cleared first so that states replace each other; dwState must
    // hold bits of that mask only, or other flags would be set too.
    m_dwFlags = (m_dwFlags & ~SPF_VISIBILITY_MASK) | dwState;
    if (m_uLayoutIndex != c_uNoLayoutIndex)
        m_pkFactory->UpdateLayoutVisibility(this);
}

// Links are dropped without telling any neighbour, so the node must already be out of the tree and
// the queues. The factory pointer is cleared too and must be set again before the node is linked
// or moved.
void SpherePack::Reset()
{
    m_uLayoutIndex = c_uNoLayoutIndex;
    m_v3Center = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    Sphere::SetRadius(0.0f);
    m_pkNext = m_pkParent = m_pkChildren = m_pkNextSibling = m_pkPrevSibling = nullptr;
    m_ppkRecomputeFifo = m_ppkIntegrateFifo = nullptr;
    m_dwFlags = 0;
    m_iChildCount = 0;
    m_fBindingDistance2 = 0.0f;
    m_pvUserData = nullptr;
    m_pkFactory = nullptr;
    m_byUserData = 0;
}

// The child goes to the front of the list. It must not still be in another parent's list, since
// its sibling links are overwritten, and its binding distance is not set here.
void SpherePack::AddChild(SpherePack* pkChild)
{
    m_pkFactory->InvalidateLayout();
    pkChild->m_pkParent = this;
    pkChild->m_pkPrevSibling = nullptr;
    pkChild->m_pkNextSibling = m_pkChildren;
    if (m_pkChildren)
        m_pkChildren->m_pkPrevSibling = pkChild;
    m_pkChildren = pkChild;
    ++m_iChildCount;
}

void SpherePack::ComputeBindingDistance(const SpherePack* pkParent)
{
    // The room is how far the child's centre may lie from the parent's with the child still
    // enclosed: radii 500 and 100 give 400, kept as 160000 to compare with squared distances. A
    // child as large as its parent gets 0, so its next move unlinks it.
    const float fRoom = pkParent->m_fRadius - m_fRadius;
    m_fBindingDistance2 = fRoom > 0.0f ? fRoom * fRoom : 0.0f;
}

void SpherePack::NewPos(const D3DXVECTOR3& c_rv3Center)
{
    SetCenter(c_rv3Center);
    // A node with no parent, or one already waiting for integration, only takes the new centre.
    if (!m_pkParent || HasFlag(SPF_INTEGRATE))
        return;
    if (DistanceSq(m_v3Center, m_pkParent->m_v3Center) >= m_fBindingDistance2)
    {
        // The parent is queued first because Unlink clears the pointer to it.
        m_pkFactory->AddRecompute(m_pkParent);
        Unlink();
        m_pkFactory->AddIntegrate(this);
    }
}

void SpherePack::NewPosRadius(const D3DXVECTOR3& c_rv3Center, float fRadius)
{
    SetCenter(c_rv3Center);
    if (!m_pkParent || HasFlag(SPF_INTEGRATE))
    {
        // A node waiting for integration must be integrated with the size it has now.
        if (fRadius != m_fRadius)
            SetRadius(fRadius);
        return;
    }
    if (fRadius != m_fRadius)
    {
        SetRadius(fRadius);
        // The new radius changes the room inside the parent, so the limit is renewed before it is
        // tested below.
        ComputeBindingDistance(m_pkParent);
    }
    // Unlike NewPos, this queues the parent even when the child stays within its limit.
    m_pkFactory->AddRecompute(m_pkParent);
    if (DistanceSq(m_v3Center, m_pkParent->m_v3Center) >= m_fBindingDistance2)
    {
        Unlink();
        m_pkFactory->AddIntegrate(this);
    }
}

void SpherePack::Unlink()
{
    // The node remembers the address of its slot in each queue. Emptying the slot keeps the queue
    // from holding a pointer to a node that has left.
    if (m_ppkRecomputeFifo)
    {
        *m_ppkRecomputeFifo = nullptr;
        m_ppkRecomputeFifo = nullptr;
    }
    if (m_ppkIntegrateFifo)
    {
        *m_ppkIntegrateFifo = nullptr;
        m_ppkIntegrateFifo = nullptr;
    }
    SpherePack* pkParent = m_pkParent;
    // The link is cleared before the parent is told, since LostChild may remove the parent
    // altogether.
    m_pkParent = nullptr;
    if (pkParent)
        pkParent->LostChild(this);
}

void SpherePack::LostChild(SpherePack* pkChild)
{
    m_pkFactory->InvalidateLayout();
    // Without a previous sibling the child was the head of the list, so the head moves on to the
    // next one.
    if (pkChild->m_pkPrevSibling)
        pkChild->m_pkPrevSibling->m_pkNextSibling = pkChild->m_pkNextSibling;
    else
        m_pkChildren = pkChild->m_pkNextSibling;
    if (pkChild->m_pkNextSibling)
        pkChild->m_pkNextSibling->m_pkPrevSibling = pkChild->m_pkPrevSibling;
    pkChild->m_pkNextSibling = pkChild->m_pkPrevSibling = nullptr;

    // A count of 1 before the decrement means the last child has just left, and an empty
    // super-sphere is removed. The call comes last because this node must not be used after it.
    const int iWas = m_iChildCount--;
    if (iWas == 1 && IsSuperSphere())
        m_pkFactory->Remove(this);
}

// Tries to shrink the sphere around its children and never enlarges it. The result is true only
// when there are no children; both a shrunk and an unchanged sphere return false.
bool SpherePack::Recompute(float fGravy)
{
    if (!m_pkChildren)
        return true;
    if (IsRootNode())
        return false;

    const D3DXVECTOR3 v3Old = m_v3Center;
    D3DXVECTOR3 v3Sum(0.0f, 0.0f, 0.0f);
    int iCount = 0;
    for (SpherePack* pkChild = m_pkChildren; pkChild; pkChild = pkChild->m_pkNextSibling, ++iCount)
        v3Sum += pkChild->m_v3Center;
    // The candidate centre is the mean of the children's centres; the check for children above
    // keeps the count from being zero.
    SetCenter(v3Sum / float(iCount));

    float fMax = 0.0f;
    for (SpherePack* pkChild = m_pkChildren; pkChild; pkChild = pkChild->m_pkNextSibling)
    {
        // The radius must reach the far side of each child, so the child's own radius is added to
        // its distance.
        const float d = std::sqrt(DistanceSq(pkChild->m_v3Center, m_v3Center)) + pkChild->m_fRadius;
        if (d <= fMax)
            continue;
        fMax = d;
        // Not smaller than it is: keep the sphere as it was.
        if (d + fGravy >= m_fRadius)
        {
            SetCenter(v3Old);
            return false;
        }
    }

    // With a radius of 1000 and a gravy of 400, a farthest reach of 500 shrinks the sphere to 900,
    // while 700 would need 1100 and was turned back above.
    SetRadius(fMax + fGravy);
    // The centre and radius have both changed, so each child's limit has to be worked out again.
    for (SpherePack* pkChild = m_pkChildren; pkChild; pkChild = pkChild->m_pkNextSibling)
        pkChild->ComputeBindingDistance(this);
    return false;
}

// Returns whether the walk must go on below this node. A node that stays wholly hidden or wholly
// inside stops it, as that state was passed down when it was entered. A partial node always
// continues, because its children can change while it stays partial.
bool SpherePack::MarkVisibility(int iState)
{
    switch (iState)
    {
    case VS_OUTSIDE:
        if (HasFlag(SPF_HIDDEN))
            return false;
        SetVisibility(SPF_HIDDEN);
        return true;
    case VS_INSIDE:
        if (HasFlag(SPF_INSIDE))
            return false;
        SetVisibility(SPF_INSIDE);
        return true;
    default:
        SetVisibility(SPF_PARTIAL);
        return true;
    }
}

void SpherePack::VisibilityTest(const Frustum& c_rFrustum, SpherePackCallback* pkCallback, int iState)
{
    // Only a partial parent leaves the question open; inside and outside hold for everything below
    // and are inherited without a test.
    if (iState == VS_PARTIAL)
        iState = c_rFrustum.ViewVolumeTest(m_v3Center, m_fRadius);
    if (!MarkVisibility(iState))
        return;

    if (!IsSuperSphere())
    {
        pkCallback->VisibilityCallback(c_rFrustum, this, iState);
        return;
    }
    for (SpherePack* pkChild = m_pkChildren; pkChild;)
    {
        // The next sibling is read before the call because unlinking a child clears its sibling
        // links.
        SpherePack* pkNext = pkChild->m_pkNextSibling;
        pkChild->VisibilityTest(c_rFrustum, pkCallback, iState);
        pkChild = pkNext;
    }
}

// Gives -1 for apart, 0 for wholly within the query and 1 for partly; a state other than 1 is
// inherited untested. With a query radius of 500 and a node radius of 100, distance 300 gives 0,
// 450 gives 1 and 700 gives -1.
int SpherePack::RangeState(const D3DXVECTOR3& c_rv3Center, float fRadius, int iState) const
{
    if (iState != 1)
        return iState;
    const float dx = m_v3Center.x - c_rv3Center.x, dy = m_v3Center.y - c_rv3Center.y, dz = m_v3Center.z - c_rv3Center.z;
    const float fDistanceSq = dx * dx + dy * dy + dz * dz;
    // Apart when the distance less the query's radius passes this radius.
    const float fReach = m_fRadius + fRadius;
    if (fDistanceSq > fReach * fReach)
        return -1;
    // Held when the query's radius passes this radius plus the distance.
    const float fRoom = fRadius - m_fRadius;
    // The sign is checked before squaring, otherwise a query of 100 against a node of 500 would
    // give 160000 and seem to hold it.
    return fRoom > 0.0f && fRoom * fRoom > fDistanceSq ? 0 : 1;
}

void SpherePack::RangeTest(const D3DXVECTOR3& c_rv3Center, float fRadius, SpherePackCallback* pkCallback, int iState)
{
    iState = RangeState(c_rv3Center, fRadius, iState);
    if (iState < 0)
        return;
    if (IsSuperSphere())
        RangeTestChildren(c_rv3Center, fRadius, pkCallback, iState);
    else
        pkCallback->RangeTestCallback(c_rv3Center, fRadius, this, iState);
}

// This node's state is already decided, so only the children are tested, each once and before any
// call is made for it.
void SpherePack::RangeTestChildren(const D3DXVECTOR3& c_rv3Center, float fRadius, SpherePackCallback* pkCallback,
                                   int iState)
{
    for (SpherePack* pkChild = m_pkChildren; pkChild;)
    {
        SpherePack* pkNext = pkChild->m_pkNextSibling;
        const int iChildState = pkChild->RangeState(c_rv3Center, fRadius, iState);
        if (iChildState >= 0 && pkChild->IsSuperSphere())
            pkChild->RangeTestChildren(c_rv3Center, fRadius, pkCallback, iChildState);
        else if (iChildState >= 0)
            pkCallback->RangeTestCallback(c_rv3Center, fRadius, pkChild, iChildState);
        pkChild = pkNext;
    }
}

// Height is ignored, so the sphere acts as an endless vertical column; a point on its rim counts.
bool SpherePack::MeetsPoint2d(const D3DXVECTOR3& c_rv3Point) const
{
    const float dx = m_v3Center.x - c_rv3Point.x, dy = m_v3Center.y - c_rv3Point.y;
    return dx * dx + dy * dy <= m_fRadius2;
}

void SpherePack::PointTest2d(const D3DXVECTOR3& c_rv3Point, SpherePackCallback* pkCallback, int iState)
{
    // The state passes down unchanged: starting at 1 tests each node reached, and any other value
    // accepts the whole subtree.
    if (iState == 1 && !MeetsPoint2d(c_rv3Point))
        return;
    if (IsSuperSphere())
        PointTest2dChildren(c_rv3Point, pkCallback, iState);
    else
        pkCallback->PointTest2dCallback(c_rv3Point, this, iState);
}

void SpherePack::PointTest2dChildren(const D3DXVECTOR3& c_rv3Point, SpherePackCallback* pkCallback, int iState)
{
    for (SpherePack* pkChild = m_pkChildren; pkChild;)
    {
        SpherePack* pkNext = pkChild->m_pkNextSibling;
        if (iState != 1 || pkChild->MeetsPoint2d(c_rv3Point))
        {
            if (pkChild->IsSuperSphere())
                pkChild->PointTest2dChildren(c_rv3Point, pkCallback, iState);
            else
                pkCallback->PointTest2dCallback(c_rv3Point, pkChild, iState);
        }
        pkChild = pkNext;
    }
}

void SpherePack::RayTest(const D3DXVECTOR3& c_rv3Origin, const D3DXVECTOR3& c_rv3Dir, float fLength,
                         SpherePackCallback* pkCallback)
{
    D3DXVECTOR3 v3Hit;
    if (IsSuperSphere())
    {
        // A super-sphere is not checked against the ray's length, so one lying farther away is
        // still entered and its children decide. The hit point is not used here.
        if (!RayIntersectionInFront(c_rv3Origin, c_rv3Dir, &v3Hit))
            return;
        for (SpherePack* pkChild = m_pkChildren; pkChild;)
        {
            SpherePack* pkNext = pkChild->m_pkNextSibling;
            pkChild->RayTest(c_rv3Origin, c_rv3Dir, fLength, pkCallback);
            pkChild = pkNext;
        }
        return;
    }
    // A link node encloses objects the way a super-sphere does: from inside it its exit point may lie beyond the
    // ray's length while an object's entry point does not, so only the direction is checked here.
    const bool bHit = IsLinkNode() ? RayIntersectionInFront(c_rv3Origin, c_rv3Dir, &v3Hit)
                                   : RayIntersectionInRange(c_rv3Origin, c_rv3Dir, fLength, &v3Hit);
    // The callback gets the length of the whole ray, not the distance to the hit, which it can
    // work out from the origin and the hit point.
    if (bHit)
        pkCallback->RayTestCallback(c_rv3Origin, c_rv3Dir, fLength, v3Hit, this);
}
