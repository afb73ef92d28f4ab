/*
 * Keeps the player's guild: its record, grades, members, enemy guilds and known guild names.
 * Members sit in a vector sorted by grade, with their ids in a second array at the same index and
 * a count for each grade; __AppendMember and __EraseMember change all three together. Registering
 * a member updates the running sums, then puts the member in its place. ChangeMemberGrade only
 * marks the order as stale, and the next RegisterMember sorts the list.
 */
#include "features/guild/PythonGuild.h"

#include "characters/AbstractPlayer.h"
#include "foundation/base/Saturate.h"

#include <algorithm>
#include <cstdint>

CPythonGuild::CPythonGuild()
{
    // A new guild and an emptied one thus start from the same state.
    Destroy();
}

CPythonGuild::~CPythonGuild() = default;

void CPythonGuild::Destroy()
{
    m_GuildInfo = {};
    m_GuildSkillData = {};
    m_adwEnemyGuildID.fill(0);
    m_GradeDataMap.clear();
    // The list, the ids, the grade counts and the sums describe the same members, so they are
    // emptied together. Member pointers handed out earlier end here.
    m_GuildMemberDataVector.clear();
    m_adwMemberPIDs.clear();
    m_auGradeCounts.fill(0);
    m_llMemberLevelSum = 0;
    m_llMemberOfferSum = 0;
    m_bMemberOrderStale = false;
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
    // Adds the grade or replaces it whole; the two Change methods below only touch a grade that
    // exists.
    m_GradeDataMap[byGradeNumber] = c_rkGradeData;
}

void CPythonGuild::ChangeGradeName(BYTE byGradeNumber, std::string_view name)
{
    // Uses find, because operator[] would create a grade for an unknown number.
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

// Adds a member, or updates the one with the same player id.
void CPythonGuild::RegisterMember(const SGuildMemberData& c_rkMemberData)
{
    SGuildMemberData* pData = __FindMember(c_rkMemberData.dwPID);
    if (pData)
    {
        // The old level and offer must leave the sums before they are overwritten. With a sum of
        // 100, a rise from 30 to 31 goes to 70 and then to 101.
        __AddToSums(*pData, -1);
        // The name and the job stay as first registered.
        pData->byLevel = c_rkMemberData.byLevel;
        pData->byGeneralFlag = c_rkMemberData.byGeneralFlag;
        pData->dwOffer = c_rkMemberData.dwOffer;
        __AddToSums(*pData, 1);
        if (pData->byGrade == c_rkMemberData.byGrade && !m_bMemberOrderStale)
            return;
        // Out of the list and in again at the place of its new grade.
        SGuildMemberData kMember = std::move(*pData);
        kMember.byGrade = c_rkMemberData.byGrade;
        // The element in the list still has its old grade, since the new one was set on the copy,
        // so the right count goes down. pData is no longer usable after this.
        __EraseMember(size_t(pData - m_GuildMemberDataVector.data()));
        __AppendMember(std::move(kMember));
    }
    else
    {
        __AppendMember(SGuildMemberData(c_rkMemberData));
        // Comes after the append because the average divides by the list's size.
        __AddToSums(c_rkMemberData, 1);
    }
    if (m_bMemberOrderStale)
    {
        // A grade changed without renewing the order: the whole list is sorted again.
        __SortMember();
        m_bMemberOrderStale = false;
        return;
    }
    // Needs all members but the last to be in order, which the stale check above ensures.
    __PlaceLastMember();
}

// The counts change at once but the member keeps its position, so the blocks no longer match the
// counts until the next sort.
void CPythonGuild::ChangeMemberGrade(DWORD dwPID, BYTE byGrade)
{
    if (SGuildMemberData* pData = __FindMember(dwPID); pData && pData->byGrade != byGrade)
    {
        --m_auGradeCounts[pData->byGrade];
        ++m_auGradeCounts[byGrade];
        pData->byGrade = byGrade;
        m_bMemberOrderStale = true;
    }
}

void CPythonGuild::ChangeMemberGeneralFlag(DWORD dwPID, BYTE byFlag)
{
    if (SGuildMemberData* pData = __FindMember(dwPID))
        pData->byGeneralFlag = byFlag;
}

void CPythonGuild::RemoveMember(DWORD dwPID)
{
    const SGuildMemberData* pData = __FindMember(dwPID);
    if (!pData)
        return;
    // Has to precede the erase, as pData points into the list.
    __AddToSums(*pData, -1);
    __EraseMember(size_t(pData - m_GuildMemberDataVector.data()));
    // Repeated because __AddToSums still divided by the old size. Removing level 30 from 10, 20
    // and 30 first gives 30 / 3 = 10, and only now 30 / 2 = 15.
    __CalculateLevelAverage();
}

// Adds at the end whatever the grade; the caller has to restore the order.
void CPythonGuild::__AppendMember(SGuildMemberData&& rrkMember)
{
    ++m_auGradeCounts[rrkMember.byGrade];
    m_adwMemberPIDs.push_back(rrkMember.dwPID);
    m_GuildMemberDataVector.push_back(std::move(rrkMember));
}

void CPythonGuild::__EraseMember(size_t uIndex)
{
    // Must read the grade before the record is erased.
    --m_auGradeCounts[m_GuildMemberDataVector[uIndex].byGrade];
    m_GuildMemberDataVector.erase(m_GuildMemberDataVector.begin() + ptrdiff_t(uIndex));
    m_adwMemberPIDs.erase(m_adwMemberPIDs.begin() + ptrdiff_t(uIndex));
}

// Returns the index, or the number of members if the id is absent.
size_t CPythonGuild::__FindMemberIndex(DWORD dwPID) const
{
    // Sixteen ids at a time without an early exit inside, which the compiler turns into vector compares.
    constexpr size_t c_uChunk = 16;
    const DWORD* pIDs = m_adwMemberPIDs.data();
    const size_t uCount = m_adwMemberPIDs.size();
    size_t i = 0;
    for (; i + c_uChunk <= uCount; i += c_uChunk)
    {
        uint32_t uHits = 0;
        for (size_t j = 0; j < c_uChunk; ++j)
            uHits += pIDs[i + j] == dwPID ? 1u : 0u;
        if (uHits)
            break;
    }
    // Finds the exact place in the chunk with the hit, or searches the fewer than sixteen ids left
    // over. With 20 ids and a match at 18, it starts at 16.
    while (i < uCount && pIDs[i] != dwPID)
        ++i;
    return i;
}

CPythonGuild::SGuildMemberData* CPythonGuild::__FindMember(DWORD dwPID)
{
    const size_t uIndex = __FindMemberIndex(dwPID);
    return uIndex < m_GuildMemberDataVector.size() ? &m_GuildMemberDataVector[uIndex] : nullptr;
}

const CPythonGuild::SGuildMemberData* CPythonGuild::__FindMember(DWORD dwPID) const
{
    const size_t uIndex = __FindMemberIndex(dwPID);
    return uIndex < m_GuildMemberDataVector.size() ? &m_GuildMemberDataVector[uIndex] : nullptr;
}

void CPythonGuild::__AddToSums(const SGuildMemberData& c_rkData, int iSign)
{
    m_llMemberLevelSum += iSign * int64_t(c_rkData.byLevel);
    // The cast comes before the product: -1 times an unsigned offer would wrap.
    m_llMemberOfferSum += iSign * int64_t(c_rkData.dwOffer);
    __CalculateLevelAverage();
}

void CPythonGuild::__CalculateLevelAverage()
{
    m_iMemberLevelSummary = 0;
    m_iMemberLevelAverage = 0;
    m_iMemberExperienceSummary = 0;
    // An empty list keeps the zeros and avoids a division by zero.
    if (m_GuildMemberDataVector.empty())
        return;
    // Offers are unsigned 32-bit each: the sum saturates rather than wrapping negative.
    m_iMemberLevelSummary = SaturateInt<int>(m_llMemberLevelSum);
    // The division drops the fraction: levels 10 and 15 give 12.
    m_iMemberLevelAverage = SaturateInt<int>(m_llMemberLevelSum / int64_t(m_GuildMemberDataVector.size()));
    m_iMemberExperienceSummary = SaturateInt<int>(m_llMemberOfferSum);
}

void CPythonGuild::__SortMember()
{
    std::sort(m_GuildMemberDataVector.begin(), m_GuildMemberDataVector.end(),
              [](const SGuildMemberData& c_rkLeft, const SGuildMemberData& c_rkRight)
              { return c_rkLeft.byGrade < c_rkRight.byGrade; });
    // The ids must follow the new order, or lookups would return the wrong member. The grade
    // counts do not depend on order.
    for (size_t i = 0; i < m_GuildMemberDataVector.size(); ++i)
        m_adwMemberPIDs[i] = m_GuildMemberDataVector[i].dwPID;
}

void CPythonGuild::__PlaceLastMember()
{
    // The list is sorted by grade but for its last member; members of one grade may stand in any order. So the new
    // member moves down past each block of higher grades, whose first member takes the place after the block: a
    // move per grade passed rather than one per member. A block's length is its grade's count.
    auto& rMembers = m_GuildMemberDataVector;
    size_t uHole = rMembers.size() - 1;
    const BYTE byGrade = rMembers[uHole].byGrade;
    if (uHole == 0 || rMembers[uHole - 1].byGrade <= byGrade)
        return;
    SGuildMemberData kMember = std::move(rMembers[uHole]);
    const DWORD dwPID = m_adwMemberPIDs[uHole];
    // With grades 1, 1, 2, 2, 3 and a new 1 at index 5, the 3 moves from 4 to 5, the first 2 moves
    // from 2 to 4, and the new member lands at 2.
    while (uHole > 0 && rMembers[uHole - 1].byGrade > byGrade)
    {
        const size_t uFirst = uHole - m_auGradeCounts[rMembers[uHole - 1].byGrade];
        rMembers[uHole] = std::move(rMembers[uFirst]);
        m_adwMemberPIDs[uHole] = m_adwMemberPIDs[uFirst];
        uHole = uFirst;
    }
    rMembers[uHole] = std::move(kMember);
    m_adwMemberPIDs[uHole] = dwPID;
}

void CPythonGuild::RegisterEnemyGuild(DWORD dwGuildID)
{
    // A free slot holds 0, so registering 0 never takes one.
    if (std::find(m_adwEnemyGuildID.begin(), m_adwEnemyGuildID.end(), dwGuildID) != m_adwEnemyGuildID.end())
        return;
    // Takes the first free slot; with none left the guild is not stored.
    auto it = std::find(m_adwEnemyGuildID.begin(), m_adwEnemyGuildID.end(), 0u);
    if (it != m_adwEnemyGuildID.end())
        *it = dwGuildID;
}

void CPythonGuild::UnregisterEnemyGuild(DWORD dwGuildID)
{
    // Leaves a free slot in place, so the other enemies keep their slot numbers.
    std::replace(m_adwEnemyGuildID.begin(), m_adwEnemyGuildID.end(), dwGuildID, 0u);
}

void CPythonGuild::RegisterGuildName(DWORD dwGuildID, std::string_view name)
{
    // The first name registered for an id stays until Destroy.
    m_GuildNameMap.try_emplace(dwGuildID, name);
}

bool CPythonGuild::GetGradeDataPtr(DWORD dwGradeNumber, const SGuildGradeData** ppData) const
{
    // The range is tested before narrowing, since 256 would become 0 and find grade 0.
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
    const SGuildMemberData* pData = __FindMember(dwPID);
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

// Compares names, not ids: the member with this id must bear the main player's name. Without a
// player or a name the answer is false.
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
    // A slot out of range reads 0, just like a free one.
    return dwSlot < m_adwEnemyGuildID.size() ? m_adwEnemyGuildID[dwSlot] : 0;
}

bool CPythonGuild::HasEnemyGuild() const
{
    return std::any_of(m_adwEnemyGuildID.begin(), m_adwEnemyGuildID.end(), [](DWORD dwID) { return dwID != 0; });
}
