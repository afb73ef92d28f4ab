#pragma once
// What a row of the character modules acts on: the character manager, held in a call scope for the row's duration
// (instances a row deletes go back to the pool only when the row returns), and the instances it names. Without a
// manager every look-up answers null and the rows do nothing.
#include "characters/manager/PythonCharacterManager.h"

#include <optional>

namespace chrmodules
{
class CManagerCall
{
public:
    CManagerCall() : m_pManager(CPythonCharacterManager::InstancePtr())
    {
        if (m_pManager)
            m_scope.emplace(*m_pManager);
    }

    CPythonCharacterManager* Manager() const { return m_pManager; }
    CInstanceBase* Instance(DWORD dwVID) const { return m_pManager ? m_pManager->GetInstancePtr(dwVID) : nullptr; }
    CInstanceBase* Selected() const { return m_pManager ? m_pManager->GetSelectedInstancePtr() : nullptr; }
    CInstanceBase* Main() const { return m_pManager ? m_pManager->GetMainInstancePtr() : nullptr; }

private:
    CPythonCharacterManager* m_pManager;
    std::optional<CPythonCharacterManager::CCallScope> m_scope;
};
} // namespace chrmodules
