// The name label, state only: whether it is registered, until the text tails join.
#include "characters/instance/InstanceBase.h"

void CInstanceBase::AttachTextTail()
{
    m_isTextTail = true;
}

void CInstanceBase::DetachTextTail()
{
    m_isTextTail = false;
}

void CInstanceBase::RefreshTextTail()
{
}
