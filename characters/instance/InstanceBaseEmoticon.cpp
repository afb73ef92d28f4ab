// Emoticons over a character's head, at most one a second.
#include "characters/instance/InstanceBase.h"

#include "foundation/log/Debug.h"
#include "foundation/timer/Timer.h"

// Attaches an emoticon effect above the character, raised by the actor's height, and then notes
// the running clock. IsPossibleEmoticon compares that time with the clock and refuses a new
// emoticon until EMOTICON_INTERVAL_MS has passed. Only a call that passes both the range and the
// time test moves the noted time.
void CInstanceBase::SetEmoticon(UINT eEmoticon)
{
    if (eEmoticon >= EMOTICON_NUM)
    {
        TraceError("CInstanceBase[VID:%d]::SetEmoticon(eEmoticon:%d<EMOTICON_NUM:%d, isVisible=%d)",
                   int(GetVirtualID()), int(eEmoticon), int(EMOTICON_NUM), 0);
        return;
    }
    if (!IsPossibleEmoticon())
        return;
    const D3DXVECTOR3 v3Offset(0.0f, 0.0f, m_GraphicThingInstance.GetHeight());
    m_GraphicThingInstance.AttachEffectByID(0, nullptr, GetEffectContainer(EFFECT_EMOTICON + eEmoticon).dwID,
                                            &v3Offset);
    m_dwEmoticonTime = GetRunningMSec();
}

void CInstanceBase::SetFishEmoticon()
{
    SetEmoticon(EMOTICON_FISH);
}

bool CInstanceBase::IsPossibleEmoticon() const
{
    // Unsigned: the running clock wraps after 49 days.
    if (GetRunningMSec() - m_dwEmoticonTime < EMOTICON_INTERVAL_MS)
    {
        TraceError("ELTimer_GetMSec() - m_dwEmoticonTime");
        return false;
    }
    return true;
}
