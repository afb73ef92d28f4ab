// Stand-in bodies of the input steps the state calls, until the input code replaces this file.
#include "characters/AbstractCharacterManager.h"
#include "characters/instance/InstanceBase.h"
#include "characters/player/PlayerPacketSender.h"
#include "characters/player/PythonPlayer.h"

void CPythonPlayer::SetTarget(DWORD dwVID, BOOL bForceChange)
{
    (void)bForceChange;
    if (!GetMainCharacterPtr() || dwVID == m_dwTargetVID)
        return;
    IAbstractCharacterManager* pChrMgr = IAbstractCharacterManager::InstancePtr();
    CInstanceBase* pkInst = pChrMgr && dwVID ? pChrMgr->GetInstancePtr(dwVID) : nullptr;
    m_dwTargetVID = pkInst && pkInst->CanPickInstance() ? dwVID : 0;
    if (IPlayerPacketSender* pSender = IPlayerPacketSender::InstancePtr())
        pSender->SendTargetPacket(m_dwTargetVID);
}

void CPythonPlayer::__ProcessInput()
{
}

void CPythonPlayer::__Update_AutoAttack()
{
}

bool CPythonPlayer::SetMouseFunc(int eMBType, int eMBFunc)
{
    if (eMBType < 0 || eMBType >= MBT_NUM)
        return false;
    m_aeMBFButton[eMBType] = eMBFunc;
    return true;
}

int CPythonPlayer::GetMouseFunc(int eMBType)
{
    return eMBType >= 0 && eMBType < MBT_NUM ? m_aeMBFButton[eMBType] : 0;
}
