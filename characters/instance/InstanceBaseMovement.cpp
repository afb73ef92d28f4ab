// Movement and the server state queue, state only: the queue keeps what arrives until its processing joins.
#include "characters/instance/InstanceBase.h"

void CInstanceBase::PushTCPState(DWORD dwCmdTime, const TPixelPosition& c_rkPPosDst, float fDstRot, UINT eFunc,
                                 UINT uArg)
{
    SCommand kCmd;
    kCmd.m_dwChkTime = dwCmdTime;
    kCmd.m_dwCmdTime = dwCmdTime;
    kCmd.m_kPPosDst = c_rkPPosDst;
    kCmd.m_fDstRot = fDstRot;
    kCmd.m_eFunc = eFunc;
    kCmd.m_uArg = uArg;
    m_kQue_kCmdNew.push_back(kCmd);
}

void CInstanceBase::ProcessStateQueue()
{
}

void CInstanceBase::ProcessMovement()
{
}

void CInstanceBase::SetPixelPosition(const TPixelPosition& c_rPixelPosition)
{
    m_GraphicThingInstance.SetPixelPosition(c_rPixelPosition);
}

void CInstanceBase::SetPixelPositionOnGround(float fx, float fy)
{
    SetPixelPosition(TPixelPosition(fx, fy, GetBackgroundHeight(fx, fy)));
}

void CInstanceBase::SetRotation(float fRotation)
{
    m_GraphicThingInstance.SetRotation(fRotation);
}

void CInstanceBase::SetAdvancingRotation(float fRotation)
{
    m_GraphicThingInstance.SetAdvancingRotation(fRotation);
}

float CInstanceBase::GetAdvancingRotation() const
{
    return m_GraphicThingInstance.GetAdvancingRotation();
}

void CInstanceBase::StartWalking()
{
    m_isGoing = true;
}
