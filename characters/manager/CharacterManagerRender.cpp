// The drawing passes: deform, render sorted so that equal models and states draw together, shadows and collision
// shapes.
#include "characters/instance/InstanceBase.h"
#include "characters/manager/PythonCharacterManager.h"
#include "graphics/screen/Screen.h"
#include "graphics/state/StateManager.h"

#include <algorithm>

namespace
{
// Serves as the order for std::sort, so IsRenderedBefore must be a strict ordering: false for two
// equal instances.
bool RenderedBefore(const CInstanceBase* pLeft, const CInstanceBase* pRight)
{
    return pLeft->IsRenderedBefore(*pRight);
}

// Stage 0 multiplies the texture with the current colour, which at the first stage is the diffuse
// colour, and takes alpha from the texture alone. Stage 1 is switched off so that nothing left
// from earlier drawing is blended in.
void SetCharacterTextureStages()
{
    CStateManager* pStates = CStateManager::InstancePtr();
    if (!pStates)
        return;
    pStates->SetTexture(0, nullptr);
    pStates->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    pStates->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    pStates->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    pStates->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    pStates->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    pStates->SetTexture(1, nullptr);
    pStates->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    pStates->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}
} // namespace

// Includes the dead list, because Render draws those bodies as well.
void CPythonCharacterManager::Deform()
{
    CCallScope kScope(*this);
    for (auto& [dwVID, pInstance] : m_kAliveInstMap)
        if (pInstance)
            pInstance->Deform();
    for (CInstanceBase* pInstance : m_kDeadInstList)
        if (pInstance)
            pInstance->Deform();
}

void CPythonCharacterManager::Render()
{
    CCallScope kScope(*this);
    // Set once for both lists, so it must come before them.
    SetCharacterTextureStages();
    __RenderSortedAliveActorList();
    __RenderSortedDeadActorList();

    // Runs after drawing, so a pick deleted during the passes is judged by its present value. With
    // no pick the last screen position stays as it was.
    if (m_pkInstPick)
    {
        const D3DXVECTOR3& c_rv3Position = m_pkInstPick->GetActorInstancePtr()->GetPosition();
        CScreen::ProjectPositionXY(c_rv3Position.x, c_rv3Position.y, c_rv3Position.z, &m_fPickedX, &m_fPickedY);
    }
}

// Sorts a separate vector of pointers, since the map keeps its own order by id.
void CPythonCharacterManager::__RenderSortedAliveActorList()
{
    m_kVct_pkAliveSorted.clear();
    for (auto& [dwVID, pInstance] : m_kAliveInstMap)
        if (pInstance)
            m_kVct_pkAliveSorted.push_back(pInstance);
    std::sort(m_kVct_pkAliveSorted.begin(), m_kVct_pkAliveSorted.end(), RenderedBefore);

    // Drawing may delete instances while the vector still holds their pointers. As long as the
    // count is unchanged, the lookup for each instance is saved.
    const DWORD dwRemovalCount = m_dwRemovalCount;
    const auto IsGone = [&](CInstanceBase* pInstance)
    { return m_dwRemovalCount != dwRemovalCount && !__IsAlive(pInstance); };
    for (CInstanceBase* pInstance : m_kVct_pkAliveSorted)
        if (!IsGone(pInstance))
            pInstance->Render();
    // A second pass, so that traces are drawn after all the living bodies.
    for (CInstanceBase* pInstance : m_kVct_pkAliveSorted)
        if (!IsGone(pInstance))
            pInstance->RenderTrace();
}

void CPythonCharacterManager::__RenderSortedDeadActorList()
{
    m_kVct_pkDeadSorted.clear();
    for (CInstanceBase* pInstance : m_kDeadInstList)
        if (pInstance)
            m_kVct_pkDeadSorted.push_back(pInstance);
    std::sort(m_kVct_pkDeadSorted.begin(), m_kVct_pkDeadSorted.end(), RenderedBefore);

    const DWORD dwRemovalCount = m_dwRemovalCount;
    for (CInstanceBase* pInstance : m_kVct_pkDeadSorted)
    {
        // The same guard as for the living, but it searches the dead list, because __IsAlive does
        // not answer for that list. The search is linear and runs only after a removal.
        if (m_dwRemovalCount != dwRemovalCount &&
            std::find(m_kDeadInstList.begin(), m_kDeadInstList.end(), pInstance) == m_kDeadInstList.end())
            continue;
        pInstance->Render();
    }
}

void CPythonCharacterManager::RenderShadowMainInstance()
{
    CCallScope kScope(*this);
    if (m_pkInstMain)
        m_pkInstMain->RenderToShadowMap();
}

// Covers the living only; dead instances are drawn by Render but cast no shadow through this pass.
void CPythonCharacterManager::RenderShadowAllInstances()
{
    CCallScope kScope(*this);
    for (auto& [dwVID, pInstance] : m_kAliveInstMap)
        if (pInstance)
            pInstance->RenderToShadowMap();
}

// Draws the shapes of living instances in map order, without the sorting Render uses.
void CPythonCharacterManager::RenderCollision()
{
    CCallScope kScope(*this);
    for (auto& [dwVID, pInstance] : m_kAliveInstMap)
        if (pInstance)
            pInstance->RenderCollision();
}
