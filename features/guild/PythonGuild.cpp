#include "features/guild/PythonGuild.h"

#include "characters/AbstractPlayer.h"
#include "foundation/base/Saturate.h"

#include <algorithm>
#include <cstdint>

namespace
{
// The first member with that player id, or null; const or not as the vector is.
template <typename TVector>
auto FindMember(TVector& rVector, DWORD dwPID) -> decltype(&*rVector.begin())
{
    auto it =
        std::find_if(rVector.begin(), rVector.end(), [dwPID](const auto& c_rkData) { return c_rkData.dwPID == dwPID; });
    return it == rVector.end() ? nullptr : &*it;
}
} // namespace

CPythonGuild::CPythonGuild()
{
    Destroy();
}

CPythonGuild::~CPythonGuild() = default;

void CPythonGuild::Destroy()
{
    m_GuildInfo = {};
    m_GuildSkillData = {};
    m_adwEnemyGuildID.fill(0);
    m_GradeDataMap.clear();
    m_GuildMemberDataVector.clear();
    m_iMemberLevelSummary = 0;
    m_iMemberLevelAverage = 0;
    m_iMemberExperienceSummary = 0;
    m_bGuildEnable = FALSE;
    m_GuildNameMap.clear();
}

void CPythonGuild::SetGuildEXP(BYTE byLevel, DWORD dwEXP)
{
    m_GuildInfo.dwGuildLevel = byLevel;
    m_GuildInfo.dwCurrentExperience = dwEXP;
}

void CPythonGuild::SetGradeData(BYTE byGradeNumber, const SGuildGradeData& c_rkGradeData)
{
    m_GradeDataMap[byGradeNumber] = c_rkGradeData;
}

void CPythonGuild::ChangeGradeName(BYTE byGradeNumber, std::string_view name)
{
    auto it = m_GradeDataMap.find(byGradeNumber);
    if (it != m_GradeDataMap.end())
        it->second.strName = name;
}

void CPythonGuild::ChangeGradeAuthority(BYTE byGradeNumber, BYTE byAuthority)
{
    auto it = m_GradeDataMap.find(byGradeNumber);
    if (it != m_GradeDataMap.end())
        it->second.byAuthorityFlag = byAuthority;
}

void CPythonGuild::RegisterComment(DWORD dwCommentID, std::string_view writer, std::string_view comment)
{
    if (comment.empty())
        return;
    m_GuildBoardCommentVector.push_back({dwCommentID, std::string(writer), std::string(comment)});
}

void CPythonGuild::RegisterMember(const SGuildMemberData& c_rkMemberData)
{
    if (SGuildMemberData* pData = FindMember(m_GuildMemberDataVector, c_rkMemberData.dwPID))
    {
        // The name and the job stay as first registered.
        pData->byGrade = c_rkMemberData.byGrade;
        pData->byLevel = c_rkMemberData.byLevel;
        pData->byGeneralFlag = c_rkMemberData.byGeneralFlag;
        pData->dwOffer = c_rkMemberData.dwOffer;
    }
    else
    {
        m_GuildMemberDataVector.push_back(c_rkMemberData);
    }
    __CalculateLevelAverage();
    __SortMember();
}

void CPythonGuild::ChangeMemberGrade(DWORD dwPID, BYTE byGrade)
{
    if (SGuildMemberData* pData = FindMember(m_GuildMemberDataVector, dwPID))
        pData->byGrade = byGrade;
}

void CPythonGuild::ChangeMemberGeneralFlag(DWORD dwPID, BYTE byFlag)
{
    if (SGuildMemberData* pData = FindMember(m_GuildMemberDataVector, dwPID))
        pData->byGeneralFlag = byFlag;
}

void CPythonGuild::RemoveMember(DWORD dwPID)
{
    const SGuildMemberData* pData = FindMember(m_GuildMemberDataVector, dwPID);
    if (!pData)
        return;
    m_GuildMemberDataVector.erase(m_GuildMemberDataVector.begin() + (pData - m_GuildMemberDataVector.data()));
    __CalculateLevelAverage();
}

void CPythonGuild::__CalculateLevelAverage()
{
    m_iMemberLevelSummary = 0;
    m_iMemberLevelAverage = 0;
    m_iMemberExperienceSummary = 0;
    if (m_GuildMemberDataVector.empty())
        return;

    // Offers are unsigned 32-bit each: the sum saturates rather than wrapping negative.
    int64_t levelSum = 0;
    int64_t offerSum = 0;
    for (const SGuildMemberData& c_rkData : m_GuildMemberDataVector)
    {
        levelSum += c_rkData.byLevel;
        offerSum += c_rkData.dwOffer;
    }
    m_iMemberLevelSummary = SaturateInt<int>(levelSum);
    m_iMemberLevelAverage = SaturateInt<int>(levelSum / int64_t(m_GuildMemberDataVector.size()));
    m_iMemberExperienceSummary = SaturateInt<int>(offerSum);
}

void CPythonGuild::__SortMember()
{
    std::sort(m_GuildMemberDataVector.begin(), m_GuildMemberDataVector.end(),
              [](const SGuildMemberData& c_rkLeft, const SGuildMemberData& c_rkRight)
              { return c_rkLeft.byGrade < c_rkRight.byGrade; });
}

void CPythonGuild::RegisterEnemyGuild(DWORD dwGuildID)
{
    // A free slot holds 0, so registering 0 never takes one.
    if (std::find(m_adwEnemyGuildID.begin(), m_adwEnemyGuildID.end(), dwGuildID) != m_adwEnemyGuildID.end())
        return;
    auto it = std::find(m_adwEnemyGuildID.begin(), m_adwEnemyGuildID.end(), 0u);
    if (it != m_adwEnemyGuildID.end())
        *it = dwGuildID;
}

void CPythonGuild::UnregisterEnemyGuild(DWORD dwGuildID)
{
    std::replace(m_adwEnemyGuildID.begin(), m_adwEnemyGuildID.end(), dwGuildID, 0u);
}

void CPythonGuild::RegisterGuildName(DWORD dwGuildID, std::string_view name)
{
    m_GuildNameMap.try_emplace(dwGuildID, name);
}

bool CPythonGuild::GetGradeDataPtr(DWORD dwGradeNumber, const SGuildGradeData** ppData) const
{
    if (dwGradeNumber > 0xFF || !__IsGradeData(BYTE(dwGradeNumber)))
        return false;
    *ppData = &m_GradeDataMap.at(BYTE(dwGradeNumber));
    return true;
}

bool CPythonGuild::GetMemberDataByIndex(DWORD dwIndex, const SGuildMemberData** ppData) const
{
    if (dwIndex >= m_GuildMemberDataVector.size())
        return false;
    *ppData = &m_GuildMemberDataVector[dwIndex];
    return true;
}

bool CPythonGuild::GetMemberDataByPID(DWORD dwPID, const SGuildMemberData** ppData) const
{
    const SGuildMemberData* pData = FindMember(m_GuildMemberDataVector, dwPID);
    if (!pData)
        return false;
    *ppData = pData;
    return true;
}

bool CPythonGuild::GetMemberDataByName(std::string_view name, const SGuildMemberData** ppData) const
{
    for (const SGuildMemberData& c_rkData : m_GuildMemberDataVector)
    {
        if (c_rkData.strName == name)
        {
            *ppData = &c_rkData;
            return true;
        }
    }
    return false;
}

bool CPythonGuild::IsMainPlayer(DWORD dwPID) const
{
    const SGuildMemberData* pData = nullptr;
    if (!GetMemberDataByPID(dwPID, &pData))
        return false;
    IAbstractPlayer* pPlayer = IAbstractPlayer::InstancePtr();
    const char* c_szMainName = pPlayer ? pPlayer->GetName() : nullptr;
    return c_szMainName && pData->strName == c_szMainName;
}

bool CPythonGuild::GetGuildName(DWORD dwGuildID, std::string* pstrGuildName) const
{
    auto it = m_GuildNameMap.find(dwGuildID);
    if (it == m_GuildNameMap.end())
        return false;
    *pstrGuildName = it->second;
    return true;
}

DWORD CPythonGuild::GetEnemyGuildID(DWORD dwSlot) const
{
    return dwSlot < m_adwEnemyGuildID.size() ? m_adwEnemyGuildID[dwSlot] : 0;
}

bool CPythonGuild::HasEnemyGuild() const
{
    return std::any_of(m_adwEnemyGuildID.begin(), m_adwEnemyGuildID.end(), [](DWORD dwID) { return dwID != 0; });
}
