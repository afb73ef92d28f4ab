// The guild, messenger and quest receivers hand these classes whatever the server sends: any sequence of calls with
// any ids, positions and names keeps members sorted by grade with matching sums, enemy slots unique and quest
// indexes unique.
#include "features/guild/PythonGuild.h"
#include "features/messenger/PythonMessenger.h"
#include "features/quest/PythonQuest.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

namespace
{
// Turns the input into calls on a guild, a messenger and a quest list that live for one input, so
// later calls meet what earlier ones left. One byte picks the call and the reader supplies its
// arguments, giving zeros and empty texts once the input is used up. After every call, CheckGuild
// and CheckQuests recompute sums and uniqueness from the single entries and abort if the classes
// answer differently. The messenger is driven without a check of its own.
class CGuildInputReader
{
public:
    CGuildInputReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool More() const { return m_pos < m_size; }
    BYTE Byte() { return More() ? m_data[m_pos++] : 0; }
    DWORD Dword()
    {
        // The lowest byte comes first on any machine: 34 12 00 00 gives 0x1234.
        DWORD dwValue = 0;
        for (int i = 0; i < 4; ++i)
            dwValue |= DWORD(Byte()) << (8 * i);
        return dwValue;
    }
    // Small ids and positions often, so calls meet what earlier calls made.
    DWORD Id()
    {
        const BYTE byHead = Byte();
        // A head of 0x0D gives 13 & 7 = 5. From 0x80 up, the head's other bits are dropped and the
        // next four bytes form the id.
        return (byHead & 0x80) ? Dword() : DWORD(byHead & 7);
    }
    std::string Text()
    {
        const std::size_t length = std::min<std::size_t>(Byte() & 0x1F, m_size - std::min(m_pos, m_size));
        std::string text(reinterpret_cast<const char*>(m_data + m_pos), length);
        m_pos += length;
        return text;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// The order holds right after a registration; a grade change alone leaves it as it was.
void CheckGuild(const CPythonGuild& c_rGuild, bool isJustRegistered)
{
    // 64-bit sums cannot wrap here, while a few large offers would overflow 32 bits.
    long long llLevels = 0;
    long long llOffers = 0;
    BYTE byLastGrade = 0;
    for (DWORD i = 0; i < c_rGuild.GetMemberCount(); ++i)
    {
        const CPythonGuild::SGuildMemberData* pData = nullptr;
        // Grades must not fall from one member to the next, and equal ones may stand side by side.
        // byLastGrade starts at 0, so the first member always passes.
        if (!c_rGuild.GetMemberDataByIndex(i, &pData) || (isJustRegistered && pData->byGrade < byLastGrade))
            std::abort();
        llLevels += pData->byLevel;
        llOffers += pData->dwOffer;
        byLastGrade = pData->byGrade;
    }
    const long long llCount = c_rGuild.GetMemberCount();
    // The average is rounded down and is 0 for an empty guild: levels 10 and 15 give 25 / 2 = 12.
    // The offer sum stops at INT32_MAX, so two offers of 2000000000 must report 2147483647.
    if (c_rGuild.GetGuildMemberLevelSummary() != llLevels ||
        c_rGuild.GetGuildMemberLevelAverage() != (llCount ? llLevels / llCount : 0) ||
        c_rGuild.GetGuildExperienceSummary() != std::min<long long>(llOffers, INT32_MAX))
        std::abort();

    std::set<DWORD> enemies;
    // The inclusive bound also asks for the slot one past the last. An id of 0 stands for a free
    // slot and may repeat; any other id may appear once.
    for (DWORD i = 0; i <= CPythonGuild::ENEMY_GUILD_SLOT_MAX_COUNT; ++i)
        if (DWORD dwID = c_rGuild.GetEnemyGuildID(i); dwID && !enemies.insert(dwID).second)
            std::abort();
    // The guild must report an enemy exactly when some slot held an id other than 0.
    if (c_rGuild.HasEnemyGuild() != !enemies.empty())
        std::abort();
}

void CheckQuests(const CPythonQuest& c_rQuest)
{
    std::set<DWORD> indexes;
    for (DWORD i = 0; i < c_rQuest.GetQuestCount(); ++i)
    {
        const CPythonQuest::SQuestInstance* pInstance = nullptr;
        // Every position below the count must answer, and no index may occur twice, though
        // MakeQuest and RegisterQuestInstance may be given an index already in the list.
        if (!c_rQuest.GetQuestInstancePtr(i, &pInstance) || !indexes.insert(pInstance->index).second)
            std::abort();
    }
    const CPythonQuest::SQuestInstance* pInstance = nullptr;
    // The position equal to the count must be refused; for an empty list that is position 0.
    if (c_rQuest.GetQuestInstancePtr(c_rQuest.GetQuestCount(), &pInstance))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CPythonGuild guild;
    CPythonMessenger messenger;
    CPythonQuest quest;
    CGuildInputReader in(data, size);
    std::string strName;
    // The lookups of case 13 write to these pointers and nothing reads through them, so it does
    // not matter that a later call may remove the entry.
    const CPythonGuild::SGuildMemberData* pMember = nullptr;
    const CPythonGuild::SGuildGradeData* pGrade = nullptr;

    while (in.More())
    {
        // A byte of 255 gives 255 % 30 = 15. The value 29 has no case of its own and falls to the
        // default, which destroys the messenger's data.
        const BYTE byCall = in.Byte() % 30;
        switch (byCall)
        {
        case 0:
        {
            CPythonGuild::SGuildMemberData kMember;
            // Filling the fields in separate statements fixes the order in which they take their
            // bytes, which keeps a stored input's meaning stable.
            kMember.dwPID = in.Id();
            kMember.strName = in.Text();
            kMember.byGrade = in.Byte();
            kMember.byJob = in.Byte();
            kMember.byLevel = in.Byte();
            kMember.byGeneralFlag = in.Byte();
            kMember.dwOffer = in.Dword();
            guild.RegisterMember(kMember);
            break;
        }
        case 1:
            guild.RemoveMember(in.Id());
            break;
        case 2:
            guild.ChangeMemberGrade(in.Id(), in.Byte());
            break;
        case 3:
            guild.ChangeMemberGeneralFlag(in.Id(), in.Byte());
            break;
        case 4:
            guild.SetGradeData(in.Byte(), {in.Byte(), in.Text()});
            break;
        case 5:
            guild.ChangeGradeName(in.Byte(), in.Text());
            break;
        case 6:
            guild.ChangeGradeAuthority(in.Byte(), in.Byte());
            break;
        case 7:
            guild.RegisterComment(in.Id(), in.Text(), in.Text());
            break;
        case 8:
            guild.ClearComment();
            break;
        case 9:
            guild.RegisterEnemyGuild(in.Id());
            break;
        case 10:
            guild.UnregisterEnemyGuild(in.Id());
            break;
        case 11:
            guild.RegisterGuildName(in.Id(), in.Text());
            break;
        case 12:
            // The guild is used again after this, so the checks and later calls must work on what
            // Destroy leaves.
            guild.Destroy();
            break;
        // These lookups may miss, and their results are dropped on purpose: the point is that any
        // id or name can be asked for.
        case 13:
            (void)guild.GetMemberDataByIndex(in.Id(), &pMember);
            (void)guild.GetMemberDataByName(in.Text(), &pMember);
            (void)guild.GetGradeDataPtr(in.Id(), &pGrade);
            (void)guild.GetGuildName(in.Id(), &strName);
            (void)guild.IsMainPlayer(in.Id());
            break;
        case 14:
            messenger.OnFriendLogin(in.Text());
            break;
        case 15:
            messenger.OnFriendLogout(in.Text());
            break;
        case 16:
            messenger.SetMobile(in.Text(), in.Byte());
            break;
        case 17:
            messenger.RemoveFriend(in.Text());
            break;
        case 18:
            messenger.AppendGuildMember(in.Text());
            break;
        case 19:
            messenger.LoginGuildMember(in.Text());
            break;
        case 20:
            messenger.RemoveGuildMember(in.Text());
            break;
        case 21:
            messenger.RefreshGuildMember();
            if (in.Byte() & 1)
                messenger.RemoveAllGuildMember();
            break;
        case 22:
        {
            CPythonQuest::SQuestInstance kInstance;
            kInstance.index = in.Id();
            kInstance.title = in.Text();
            kInstance.iconFileName = in.Text();
            // The conversion lets large values turn negative: four bytes of FF give -1, so clocks
            // and start times before zero occur too.
            kInstance.clockValue = int(in.Dword());
            kInstance.startTime = int(in.Dword());
            quest.RegisterQuestInstance(kInstance);
            break;
        }
        case 23:
            quest.MakeQuest(in.Id());
            break;
        case 24:
            quest.DeleteQuestInstance(in.Id());
            break;
        case 25:
        {
            const DWORD dwIndex = in.Id();
            // The extra byte is read only if the quest is missing, so the list's state decides how
            // the following bytes are understood. If its low bit is clear, the setters below run
            // with an index that has no quest.
            if (!quest.IsQuest(dwIndex) && (in.Byte() & 1))
                quest.MakeQuest(dwIndex);
            quest.SetQuestTitle(dwIndex, in.Text());
            quest.SetQuestClockName(dwIndex, in.Text());
            quest.SetQuestCounterName(dwIndex, in.Text());
            quest.SetQuestIconFileName(dwIndex, in.Text());
            break;
        }
        case 26:
            quest.SetQuestClockValue(in.Id(), int(in.Dword()));
            break;
        case 27:
            quest.SetQuestCounterValue(in.Id(), int(in.Dword()));
            break;
        case 28:
            quest.Clear();
            break;
        default:
            messenger.Destroy();
            break;
        }
        // Only case 0 registers a member. A grade change before it may have left the list out of
        // order, and the registration must then restore the order of the whole list, not just
        // place the new member.
        CheckGuild(guild, byCall == 0);
        CheckQuests(quest);
    }
    return 0;
}
