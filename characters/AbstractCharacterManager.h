#pragma once
// The character manager as the lower layers and the protocol see it; the character manager implements it.
#include "foundation/base/FunctionRef.h"
#include "foundation/base/Singleton.h"
#include "platform/Types.h"

class CInstanceBase;

class IAbstractCharacterManager : public TAbstractSingleton<IAbstractCharacterManager>
{
public:
    ~IAbstractCharacterManager() override = default;

    // Deletes every character instance.
    virtual void Destroy() = 0;
    // The live instance with that VID, or null (instances fading out are not found).
    virtual CInstanceBase* GetInstancePtr(DWORD dwVID) = 0;

    // The race (virtual number) of the live instance with that VID; false when there is none. The character
    // manager answers it from the instance; the default knows no characters.
    virtual bool GetVirtualNumber(DWORD dwVID, DWORD* pdwVirtualNumber)
    {
        (void)dwVID;
        (void)pdwVirtualNumber;
        return false;
    }

    // The main instance (the local player's character). Setting it answers whether the VID names a live instance.
    virtual bool SetMainInstance(DWORD dwVID)
    {
        (void)dwVID;
        return false;
    }
    virtual CInstanceBase* GetMainInstancePtr() { return nullptr; }
    virtual void ClearMainInstance() {}
    // The instance goes back to the pool: the main, pick and selected slots that name it are cleared.
    virtual void ForgetInstance(CInstanceBase* pInstance) { (void)pInstance; }
    // Calls the visitor for every live instance in VID order until it answers false; instances deleted meanwhile
    // are skipped. The battle rules walk the characters through it; the default knows no instances.
    virtual void VisitLiveInstances(TFunctionRef<bool(CInstanceBase&)> fnVisit) { (void)fnVisit; }
};

// The live instance with that VID, or null (no such instance, or no character manager made).
inline CInstanceBase* FindLiveCharacter(DWORD dwVID)
{
    IAbstractCharacterManager* pkManager = IAbstractCharacterManager::InstancePtr();
    return pkManager ? pkManager->GetInstancePtr(dwVID) : nullptr;
}
