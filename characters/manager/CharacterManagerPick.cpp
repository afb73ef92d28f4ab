// Choosing the instance under the cursor: the candidates the picking ray meets, nearest to the eye first; the main
// instance only when nothing else is there.
#include "characters/instance/InstanceBase.h"
#include "characters/manager/PythonCharacterManager.h"
#include "graphics/camera/CameraManager.h"

#include <algorithm>

// The coarse test, which decides who becomes a candidate; __UpdatePick refines it with the
// bounding box.
bool CPythonCharacterManager::__IsOnPickingRay(CInstanceBase* pInstance)
{
    return pInstance->IntersectDefendingSphere();
}

bool CPythonCharacterManager::__IsBoundBoxOnPickingRay(CInstanceBase* pInstance)
{
    return pInstance->IntersectBoundBox();
}

void CPythonCharacterManager::__SortPickCandidates()
{
    // Rebuilt on each pass, so no pointer from an earlier pass is used.
    m_kVct_pkInstPicked.clear();
    for (auto& [dwVID, pInstance] : m_kAliveInstMap)
        if (pInstance && pInstance->CanPickInstance() && __IsOnPickingRay(pInstance))
            m_kVct_pkInstPicked.push_back(pInstance);

    // Without a camera the distances are measured from the origin, so the sort still has a defined
    // order.
    D3DXVECTOR3 v3Eye(0.0f, 0.0f, 0.0f);
    if (CCameraManager* pCameras = CCameraManager::InstancePtr())
        if (CCamera* pCamera = pCameras->GetCurrentCamera())
            v3Eye = pCamera->GetEye();
    // Pixel coordinates: y negated.
    const TPixelPosition kEye(v3Eye.x, -v3Eye.y, v3Eye.z);
    // Squared distances sort the same way as distances and save the square root.
    std::sort(m_kVct_pkInstPicked.begin(), m_kVct_pkInstPicked.end(),
              [&kEye](CInstanceBase* pLeft, CInstanceBase* pRight)
              { return pLeft->GetDistanceSquared(kEye) < pRight->GetDistanceSquared(kEye); });
}

bool CPythonCharacterManager::__TryPick(CInstanceBase* pInstance)
{
    // An instance that is already picked is not unselected first, but it does get OnSelected
    // again.
    if (m_pkInstPick && m_pkInstPick != pInstance)
        m_pkInstPick->OnUnselected();
    // OnUnselected may have deleted it.
    if (!__IsAlive(pInstance) || !pInstance->CanPickInstance())
        return false;
    // Set before the callback, so that OnSelected already sees the new pick.
    m_pkInstPick = pInstance;
    pInstance->OnSelected();
    return true;
}

void CPythonCharacterManager::__UpdatePick()
{
    __SortPickCandidates();
    const DWORD dwRemovalCount = m_dwRemovalCount;
    // A candidate deleted by a callback of this pass is skipped.
    const auto IsGone = [&](CInstanceBase* pInstance)
    { return m_dwRemovalCount != dwRemovalCount && !__IsAlive(pInstance); };

    // A box hit beats a nearer sphere hit: if A at distance 5 is met only by its sphere and B at 9
    // also by its box, B is picked.
    for (CInstanceBase* pInstance : m_kVct_pkInstPicked)
        if (pInstance != m_pkInstMain && !IsGone(pInstance) && __IsBoundBoxOnPickingRay(pInstance) &&
            __TryPick(pInstance))
            return;
    // No box was hit, so the nearest candidate by sphere alone is taken.
    for (CInstanceBase* pInstance : m_kVct_pkInstPicked)
        if (pInstance != m_pkInstMain && !IsGone(pInstance) && __TryPick(pInstance))
            return;

    CInstanceBase* pMain = m_pkInstMain;
    if (pMain && pMain->CanPickInstance() &&
        std::find(m_kVct_pkInstPicked.begin(), m_kVct_pkInstPicked.end(), pMain) != m_kVct_pkInstPicked.end())
    {
        if (m_pkInstPick != pMain && m_pkInstPick)
            m_pkInstPick->OnUnselected();
        // OnUnselected may have removed or replaced the main instance; then the pick is cleared
        // below instead.
        if (m_pkInstMain == pMain)
        {
            m_pkInstPick = pMain;
            pMain->OnSelected();
            return;
        }
    }

    if (CInstanceBase* pOld = m_pkInstPick)
    {
        pOld->OnUnselected();
        // The callback may have changed the pick itself, and that choice is kept.
        if (m_pkInstPick == pOld)
            m_pkInstPick = nullptr;
    }
}

void CPythonCharacterManager::UpdatePickOnRay()
{
    CCallScope kScope(*this);
    __UpdatePick();
}

// Returns the first hit in map order, not the nearest. It ignores CanPickInstance and changes no
// selection.
DWORD CPythonCharacterManager::PickAll()
{
    CCallScope kScope(*this);
    for (auto& [dwVID, pInstance] : m_kAliveInstMap)
        if (pInstance && __IsOnPickingRay(pInstance))
            return dwVID;
    return c_dwNoVID;
}
