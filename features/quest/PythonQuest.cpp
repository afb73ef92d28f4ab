/*
 * Keeps the list of running quests in a vector, searched linearly by quest index or read by
 * position. Adding a quest first removes the one with the same index, so an index occurs at most
 * once and the other methods can stop at the first match. The setters find their quest through
 * __GetQuestInstancePtr and do nothing without one. Clock values are stored with the second they
 * were set, and the reader works out the time left.
 */
#include "features/quest/PythonQuest.h"

#include "foundation/base/Saturate.h"
#include "foundation/timer/Timer.h"

#include <algorithm>

namespace
{
// The index is captured by value, because the returned predicate is used after this function's
// parameter is gone.
auto HasIndex(DWORD dwIndex)
{
    return [dwIndex](const CPythonQuest::SQuestInstance& c_rInstance) { return c_rInstance.index == dwIndex; };
}
} // namespace

CPythonQuest::~CPythonQuest()
{
    Clear();
}

// The timer's seconds are narrowed by saturation, so a value too large for int stays at the limit
// and does not wrap to a negative time.
int CPythonQuest::GetCurrentSecond()
{
    const CTimer* pTimer = CTimer::InstancePtr();
    return pTimer ? SaturateCast<int>(pTimer->GetCurrentSecond()) : 0;
}

// The argument must not be an element of this list: the delete runs before the copy is taken. Any
// startTime it carries is overwritten.
void CPythonQuest::RegisterQuestInstance(const SQuestInstance& c_rQuestInstance)
{
    DeleteQuestInstance(c_rQuestInstance.index);
    SQuestInstance& rInstance = m_QuestInstanceContainer.emplace_back(c_rQuestInstance);
    rInstance.startTime = GetCurrentSecond();
}

// The clock value stays 0, which is not negative, so the new quest counts as having a clock with
// no seconds left until SetQuestClockValue is called.
void CPythonQuest::MakeQuest(DWORD dwIndex)
{
    SQuestInstance kInstance;
    kInstance.index = dwIndex;
    RegisterQuestInstance(kInstance);
}

// Later quests move up one position, so script positions and pointers taken earlier no longer fit.
void CPythonQuest::DeleteQuestInstance(DWORD dwIndex)
{
    auto it = std::find_if(m_QuestInstanceContainer.begin(), m_QuestInstanceContainer.end(), HasIndex(dwIndex));
    if (it != m_QuestInstanceContainer.end())
        m_QuestInstanceContainer.erase(it);
}

bool CPythonQuest::IsQuest(DWORD dwIndex) const
{
    return std::any_of(m_QuestInstanceContainer.begin(), m_QuestInstanceContainer.end(), HasIndex(dwIndex));
}

CPythonQuest::SQuestInstance* CPythonQuest::__GetQuestInstancePtr(DWORD dwIndex)
{
    auto it = std::find_if(m_QuestInstanceContainer.begin(), m_QuestInstanceContainer.end(), HasIndex(dwIndex));
    return it == m_QuestInstanceContainer.end() ? nullptr : &*it;
}

// pField selects which string member to write, so the four text setters share one search.
void CPythonQuest::__SetQuestText(DWORD dwIndex, std::string SQuestInstance::*pField, std::string_view text)
{
    if (SQuestInstance* pInstance = __GetQuestInstancePtr(dwIndex))
        pInstance->*pField = text;
}

void CPythonQuest::SetQuestTitle(DWORD dwIndex, std::string_view title)
{
    __SetQuestText(dwIndex, &SQuestInstance::title, title);
}

void CPythonQuest::SetQuestClockName(DWORD dwIndex, std::string_view clockName)
{
    __SetQuestText(dwIndex, &SQuestInstance::clockName, clockName);
}

void CPythonQuest::SetQuestCounterName(DWORD dwIndex, std::string_view counterName)
{
    __SetQuestText(dwIndex, &SQuestInstance::counterName, counterName);
}

void CPythonQuest::SetQuestIconFileName(DWORD dwIndex, std::string_view iconFileName)
{
    __SetQuestText(dwIndex, &SQuestInstance::iconFileName, iconFileName);
}

void CPythonQuest::SetQuestClockValue(DWORD dwIndex, int iClockValue)
{
    if (SQuestInstance* pInstance = __GetQuestInstancePtr(dwIndex))
    {
        // Value and start belong together, as the time left is start + value - now: 60 set at
        // second 100 reads 60 then and 0 at second 160.
        pInstance->clockValue = iClockValue;
        pInstance->startTime = GetCurrentSecond();
    }
}

void CPythonQuest::SetQuestCounterValue(DWORD dwIndex, int iCounterValue)
{
    if (SQuestInstance* pInstance = __GetQuestInstancePtr(dwIndex))
        pInstance->counterValue = iCounterValue;
}

// Takes a position, not a quest index: with two quests only 0 and 1 are valid. On false the
// caller's pointer is unchanged.
bool CPythonQuest::GetQuestInstancePtr(DWORD dwArrayIndex, const SQuestInstance** ppQuestInstance) const
{
    if (dwArrayIndex >= m_QuestInstanceContainer.size())
        return false;
    *ppQuestInstance = &m_QuestInstanceContainer[dwArrayIndex];
    return true;
}
