// The seams whose classes exist: by default they reach the one instance, when there is one.
#include "actors/flying/FlyingManager.h"
#include "characters/manager/PythonCharacterManager.h"
#include "characters/player/PythonPlayer.h"
#include "effects/manager/EffectManager.h"
#include "protocol/seams/ProtocolSeams.h"

void IPythonPlayerSeam::Clear()
{
    // The instance is looked up on every call and not kept, so a player created or destroyed
    // between calls is noticed.
    if (CPythonPlayer* pPlayer = CPythonPlayer::InstancePtr())
        pPlayer->Clear();
}

void IPythonPlayerSeam::SetName(const char* c_szName)
{
    // A null name goes on as an empty string, so the player's SetName does not get a null pointer
    // from here.
    if (CPythonPlayer* pPlayer = CPythonPlayer::InstancePtr())
        pPlayer->SetName(c_szName ? c_szName : "");
}

void IPythonPlayerSeam::SetStatus(DWORD dwType, LONG lValue)
{
    // Without a player the value is dropped and not stored for later.
    if (CPythonPlayer* pPlayer = CPythonPlayer::InstancePtr())
        pPlayer->SetStatus(dwType, lValue);
}

void IFlyingManagerSeam::DeleteAllInstances()
{
    // InstancePtr only looks for a manager, so asking for a clean-up with none present ends here.
    if (CFlyingManager* pManager = CFlyingManager::InstancePtr())
        pManager->DeleteAllInstances();
}

void IEffectManagerSeam::DeleteAllInstances()
{
    if (CEffectManager* pManager = CEffectManager::InstancePtr())
        pManager->DeleteAllInstances();
}

void ICharacterManagerSeam::RefreshAllGuildMark()
{
    if (CPythonCharacterManager* pManager = CPythonCharacterManager::InstancePtr())
        pManager->RefreshAllGuildMark();
}
