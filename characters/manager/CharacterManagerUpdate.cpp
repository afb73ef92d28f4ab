// The update pass: every live instance, far removal, the advancing checks and transforms, the fading instances and
// the pick.
#include "characters/instance/InstanceBase.h"
#include "characters/manager/PythonCharacterManager.h"
#include "world/background/PythonBackground.h"

#include <cmath>

// Without a main instance nothing counts as far, and a static instance never does. Only x and y
// enter the distance, so a difference in height alone never makes an instance fade. A distance of
// 20011.0 is far, since the comparison is strict against 20010.
bool CPythonCharacterManager::__IsFarFromMain(CInstanceBase* pInstance) const
{
    if (!m_pkInstMain || pInstance->IsStaticInstance())
        return false;
    TPixelPosition kMain(0.0f, 0.0f, 0.0f);
    TPixelPosition kOther(0.0f, 0.0f, 0.0f);
    m_pkInstMain->GetPixelPosition(&kMain);
    pInstance->GetPixelPosition(&kOther);
    const float fdx = kMain.x - kOther.x;
    const float fdy = kMain.y - kOther.y;
    // Truncated as a float: 20010.9 stays, and no conversion to an integer can overflow.
    return std::trunc(std::sqrt(fdx * fdx + fdy * fdy)) > float(c_iFarDistance);
}

void CPythonCharacterManager::Update()
{
    // Opened before the walk so that map nodes and deleted instances outlive every pass below;
    // without it a deletion in a callback could free the instance being updated.
    CCallScope kScope(*this);
    CInstanceBase::ResetPerformanceCounter();

    for (auto it = m_kAliveInstMap.begin(); it != m_kAliveInstMap.end(); ++it)
    {
        CInstanceBase* pInstance = it->second;
        if (!pInstance)
            continue;
        pInstance->Update();
        // Update may have deleted the instance, which turns the entry null. Comparing with the
        // copied pointer keeps a deleted one from being faded as well.
        if (it->second == pInstance && __IsFarFromMain(pInstance))
            __DeleteBlendOutInstance(it);
    }

    __UpdateTransform();
    __UpdateDeadList();
    __UpdatePick();
}

void CPythonCharacterManager::__UpdateTransform()
{
    if (m_pkInstMain)
    {
        CPythonBackground* pBackground = CPythonBackground::InstancePtr();
        for (auto& [dwVID, rpInstance] : m_kAliveInstMap)
        {
            CInstanceBase* pInstance = rpInstance;
            if (!pInstance)
                continue;
            pInstance->CheckAdvancing();
            if (rpInstance == pInstance && pBackground && pInstance->IsPushing())
                pBackground->CheckAdvancing(pInstance);
        }
        // Tested again because a check in the loop above may have deleted the main instance, which
        // clears its slot.
        if (m_pkInstMain && pBackground)
            pBackground->CheckAdvancing(m_pkInstMain);
    }

    // Runs even without a main instance, when the advancing checks are skipped.
    for (auto& [dwVID, rpInstance] : m_kAliveInstMap)
        if (rpInstance)
            rpInstance->Transform();
}

void CPythonCharacterManager::__UpdateDeadList()
{
    for (CInstanceBase*& rpInstance : m_kDeadInstList)
    {
        CInstanceBase* pInstance = rpInstance;
        if (!pInstance)
            continue;
        const bool isFading = pInstance->UpdateDeleting();
        // Taken away meanwhile (a Destroy in a callback) or still fading.
        if (rpInstance != pInstance || isFading)
            continue;
        // Nulls the list element in place, so the loop's iterator stays valid.
        __EraseDead(rpInstance);
        __ReturnToPool(pInstance);
    }
}
