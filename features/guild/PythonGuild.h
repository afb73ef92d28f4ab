#pragma once
// What the client knows of the player's own guild: its info, grades, members sorted by grade, board comments, guild
// skills and enemy guilds, and the names of every guild the server has named. The protocol's guild receiver writes
// it; the guild window scripts read it through module guild.
#include "characters/AbstractGuild.h"
#include "foundation/base/Singleton.h"
#include "platform/Types.h"

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class CPythonGuild : public CSingleton<CPythonGuild>, public IAbstractGuild
{
public:
    using CSingleton<CPythonGuild>::Instance;
    using CSingleton<CPythonGuild>::InstancePtr;

    enum
    {
        GUILD_NAME_MAX_LEN = 12,
        GUILD_SKILL_MAX_NUM = 12,
        ENEMY_GUILD_SLOT_MAX_COUNT = 6,
    };

    enum EAuthority
    {
        AUTH_ADD_MEMBER = 1 << 0,
        AUTH_REMOVE_MEMBER = 1 << 1,
        AUTH_NOTICE = 1 << 2,
        AUTH_SKILL = 1 << 3,
    };

    struct SGuildInfo
    {
        DWORD dwGuildID = 0;
        char szGuildName[GUILD_NAME_MAX_LEN + 1] = {};
        DWORD dwMasterPID = 0;
        DWORD dwGuildLevel = 0;
        DWORD dwCurrentExperience = 0;
        DWORD dwCurrentMemberCount = 0;
        DWORD dwMaxMemberCount = 0;
        DWORD dwGuildMoney = 0;
        DWORD dwHasLand = 0;
    };

    struct SGuildGradeData
    {
        BYTE byAuthorityFlag = 0;
        std::string strName;
    };

    struct SGuildMemberData
    {
        DWORD dwPID = 0;
        std::string strName;
        BYTE byGrade = 0;
        BYTE byJob = 0;
        BYTE byLevel = 0;
        BYTE byGeneralFlag = 0;
        DWORD dwOffer = 0;
    };

    struct SGuildBoardCommentData
    {
        DWORD dwCommentID = 0;
        std::string strName;
        std::string strComment;
    };

    struct SGuildSkillData
    {
        BYTE bySkillPoint = 0;
        std::array<BYTE, GUILD_SKILL_MAX_NUM> bySkillLevel = {};
        WORD wGuildPoint = 0;
        WORD wMaxGuildPoint = 0;
    };

    using TGradeDataMap = std::map<BYTE, SGuildGradeData>;
    using TGuildMemberDataVector = std::vector<SGuildMemberData>;
    using TGuildBoardCommentDataVector = std::vector<SGuildBoardCommentData>;
    using TGuildNameMap = std::map<DWORD, std::string>;

    CPythonGuild();
    ~CPythonGuild() override;

    // Forgets the guild; the board comments stay until the next ClearComment.
    void Destroy();

    void EnableGuild() { m_bGuildEnable = TRUE; }
    // For the receiver to fill field by field.
    SGuildInfo& GetGuildInfo() { return m_GuildInfo; }
    const SGuildInfo& GetGuildInfo() const { return m_GuildInfo; }
    void SetGuildMoney(DWORD dwMoney) { m_GuildInfo.dwGuildMoney = dwMoney; }
    void SetGuildEXP(BYTE byLevel, DWORD dwEXP);

    void SetGradeData(BYTE byGradeNumber, const SGuildGradeData& c_rkGradeData);
    void ChangeGradeName(BYTE byGradeNumber, std::string_view name);
    void ChangeGradeAuthority(BYTE byGradeNumber, BYTE byAuthority);

    void ClearComment() { m_GuildBoardCommentVector.clear(); }
    void RegisterComment(DWORD dwCommentID, std::string_view writer, std::string_view comment);

    void RegisterMember(const SGuildMemberData& c_rkMemberData);
    void ChangeMemberGrade(DWORD dwPID, BYTE byGrade);
    void ChangeMemberGeneralFlag(DWORD dwPID, BYTE byFlag);
    void RemoveMember(DWORD dwPID);

    // For the receiver to fill.
    SGuildSkillData& GetGuildSkillDataPtr() { return m_GuildSkillData; }
    const SGuildSkillData& GetGuildSkillDataPtr() const { return m_GuildSkillData; }

    void RegisterEnemyGuild(DWORD dwGuildID);
    void UnregisterEnemyGuild(DWORD dwGuildID);
    void RegisterGuildName(DWORD dwGuildID, std::string_view name);

    BOOL IsGuildEnable() const { return m_bGuildEnable; }
    // The record stays valid until the grade is set again or the guild is destroyed.
    bool GetGradeDataPtr(DWORD dwGradeNumber, const SGuildGradeData** ppData) const;
    const TGuildBoardCommentDataVector& GetGuildBoardCommentVector() const { return m_GuildBoardCommentVector; }
    DWORD GetMemberCount() const { return DWORD(m_GuildMemberDataVector.size()); }
    // The records stay valid until the next change of the members.
    bool GetMemberDataByIndex(DWORD dwIndex, const SGuildMemberData** ppData) const;
    bool GetMemberDataByPID(DWORD dwPID, const SGuildMemberData** ppData) const;
    bool GetMemberDataByName(std::string_view name, const SGuildMemberData** ppData) const;
    // Whether that member is the character the user plays (compared by name).
    bool IsMainPlayer(DWORD dwPID) const;
    int GetGuildMemberLevelSummary() const { return m_iMemberLevelSummary; }
    int GetGuildMemberLevelAverage() const { return m_iMemberLevelAverage; }
    int GetGuildExperienceSummary() const { return m_iMemberExperienceSummary; }
    DWORD HasGuildLand() const { return m_GuildInfo.dwHasLand; }
    bool GetGuildName(DWORD dwGuildID, std::string* pstrGuildName) const override;
    // 0 for a slot of ENEMY_GUILD_SLOT_MAX_COUNT or more.
    DWORD GetEnemyGuildID(DWORD dwSlot) const;
    bool HasEnemyGuild() const override;

private:
    bool __IsGradeData(BYTE byGradeNumber) const { return m_GradeDataMap.contains(byGradeNumber); }
    // The index of that player id among the members; the member count when there is none.
    size_t __FindMemberIndex(DWORD dwPID) const;
    SGuildMemberData* __FindMember(DWORD dwPID);
    const SGuildMemberData* __FindMember(DWORD dwPID) const;
    void __AppendMember(SGuildMemberData&& rrkMember);
    void __EraseMember(size_t uIndex);
    void __AddToSums(const SGuildMemberData& c_rkData, int iSign);
    void __CalculateLevelAverage();
    // Moves the last member to the place of its grade in a list sorted by grade ascending.
    void __PlaceLastMember();
    void __SortMember();

    SGuildInfo m_GuildInfo;
    BOOL m_bGuildEnable = FALSE;
    TGradeDataMap m_GradeDataMap;
    TGuildMemberDataVector m_GuildMemberDataVector;
    // The members' player ids in the members' order, searched instead of the larger records.
    std::vector<DWORD> m_adwMemberPIDs;
    // How many members hold each grade.
    std::array<uint32_t, 256> m_auGradeCounts = {};
    // The members' levels and offers, kept as they join and leave.
    int64_t m_llMemberLevelSum = 0;
    int64_t m_llMemberOfferSum = 0;
    // A grade was changed without renewing the order; the next registration sorts the whole list.
    bool m_bMemberOrderStale = false;
    int m_iMemberLevelSummary = 0;
    int m_iMemberLevelAverage = 0;
    int m_iMemberExperienceSummary = 0;
    TGuildBoardCommentDataVector m_GuildBoardCommentVector;
    SGuildSkillData m_GuildSkillData;
    std::array<DWORD, ENEMY_GUILD_SLOT_MAX_COUNT> m_adwEnemyGuildID = {};
    TGuildNameMap m_GuildNameMap;
};
