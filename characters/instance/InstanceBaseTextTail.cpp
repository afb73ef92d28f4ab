// The name label over a character: registering, refreshing and removing it with the text tails. The label and a
// chat tail of the character stay under the VID they were first registered under until the character is destroyed
// or fades out, so that neither outlives it.
#include "characters/instance/InstanceBase.h"
#include "characters/texttail/PythonTextTail.h"
#include "foundation/log/Debug.h"

#include <array>
#include <cstdio>

void CInstanceBase::AttachTextTail()
{
    if (m_isTextTail)
    {
        Tracenf("CInstanceBase::AttachTextTail - VID [%d] ALREADY EXIST", GetVirtualID());
        return;
    }

    // A chat tail may have come under the first VID while the label was away (invisibility): keep that key.
    if (!m_hasTextTailVID)
    {
        m_dwTextTailVID = GetVirtualID();
        m_hasTextTailVID = true;
    }
    m_isTextTail = true;

    if (CPythonTextTail* pkTextTail = CPythonTextTail::InstancePtr())
        pkTextTail->RegisterCharacterTextTail(m_dwGuildID, m_dwTextTailVID, D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f),
                                              __GetTextTailHeight());

    if (m_dwLevel)
        SetLevelText(m_dwLevel);
}

void CInstanceBase::DetachTextTail()
{
    if (!m_isTextTail)
        return;
    m_isTextTail = false;
    // The VID stays remembered: the character may still chat while its label is away.
    if (CPythonTextTail* pkTextTail = CPythonTextTail::InstancePtr())
        pkTextTail->DeleteCharacterTextTail(m_dwTextTailVID);
}

void CInstanceBase::__DeleteTextTails()
{
    m_isTextTail = false;
    const bool hadTextTailVID = m_hasTextTailVID;
    m_hasTextTailVID = false;

    CPythonTextTail* pkTextTail = CPythonTextTail::InstancePtr();
    if (!pkTextTail)
        return;
    if (hadTextTailVID)
    {
        if (pkTextTail->IsCharacterTextTail(m_dwTextTailVID))
            pkTextTail->DeleteCharacterTextTail(m_dwTextTailVID);
        pkTextTail->DeleteChatTail(m_dwTextTailVID);
    }
    // A character that never had a label still chats under its VID: that bubble must not outlive it either.
    const CPythonTextTail::STextTail* pChatTail = pkTextTail->FindChatTail(GetVirtualID());
    if (pChatTail && pChatTail->pOwner == static_cast<const CGraphicObjectInstance*>(GetActorInstancePtr()))
        pkTextTail->DeleteChatTail(GetVirtualID());
}

float CInstanceBase::__GetTextTailHeight() const
{
    return float(IsMountingHorse() ? TEXT_TAIL_MOUNT_HEIGHT : TEXT_TAIL_HEIGHT);
}

void CInstanceBase::SetLevelText(DWORD dwLevel)
{
    const char* c_szFormat = GetLevelTextFormat(dwLevel);
    if (!c_szFormat)
        return;
    CPythonTextTail* pkTextTail = CPythonTextTail::InstancePtr();
    if (!pkTextTail)
        return;

    std::array<char, LEVEL_TEXT_SIZE> szText{};
    std::snprintf(szText.data(), szText.size(), c_szFormat, int(dwLevel));
    pkTextTail->AttachLevel(m_hasTextTailVID ? m_dwTextTailVID : GetVirtualID(), szText.data());
}

void CInstanceBase::RefreshTextTail()
{
    // Without a label there is nothing to colour (creation sets its values before registering it).
    if (!m_isTextTail)
        return;
    CPythonTextTail* pkTextTail = CPythonTextTail::InstancePtr();
    if (!pkTextTail)
        return;

    pkTextTail->SetCharacterTextTailColor(m_dwTextTailVID, GetNameColor());

    const UINT uGrade = GetAlignmentGrade();
    if (uGrade == TITLE_NONE_GRADE)
    {
        pkTextTail->DetachTitle(m_dwTextTailVID);
        return;
    }
    const auto it = ms_kMap_stTitle.find(int(uGrade));
    if (it != ms_kMap_stTitle.end())
        pkTextTail->AttachTitle(m_dwTextTailVID, it->second.c_str(), GetTitleColor());
}
