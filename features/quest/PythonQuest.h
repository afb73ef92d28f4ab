#pragma once
// The player's running quests as the server describes them, in the order they were added: title, icon, an optional
// clock (a countdown with a name) and an optional counter. The protocol's quest-info receiver writes them; the quest
// window reads them through module quest.
#include "foundation/base/Singleton.h"
#include "platform/Types.h"

#include <string>
#include <string_view>
#include <vector>

class CPythonQuest : public CSingleton<CPythonQuest>
{
public:
    struct SQuestInstance
    {
        DWORD index = 0;
        // Under the quest icon folder; empty for the default icon.
        std::string iconFileName;
        std::string title;
        std::string clockName;
        std::string counterName;
        // Seconds; negative means no clock.
        int clockValue = 0;
        int counterValue = 0;
        // Whole seconds of the game clock when the quest was added or its clock last set.
        int startTime = 0;
    };

    CPythonQuest() = default;
    ~CPythonQuest() override;

    // Replaces any quest with that index by a copy appended last, its clock starting now.
    void RegisterQuestInstance(const SQuestInstance& c_rQuestInstance);
    // The same with an empty quest of that index.
    void MakeQuest(DWORD dwIndex);
    void DeleteQuestInstance(DWORD dwIndex);
    bool IsQuest(DWORD dwIndex) const;

    // Each sets the field of the quest with that index; nothing when there is none.
    void SetQuestTitle(DWORD dwIndex, std::string_view title);
    void SetQuestClockName(DWORD dwIndex, std::string_view clockName);
    void SetQuestCounterName(DWORD dwIndex, std::string_view counterName);
    void SetQuestIconFileName(DWORD dwIndex, std::string_view iconFileName);
    // Restarts the clock now.
    void SetQuestClockValue(DWORD dwIndex, int iClockValue);
    void SetQuestCounterValue(DWORD dwIndex, int iCounterValue);

    DWORD GetQuestCount() const { return DWORD(m_QuestInstanceContainer.size()); }
    // The quest at a position of the list; valid until the list changes.
    bool GetQuestInstancePtr(DWORD dwArrayIndex, const SQuestInstance** ppQuestInstance) const;
    void Clear() { m_QuestInstanceContainer.clear(); }

    // The current whole second of the game clock (0 without one).
    static int GetCurrentSecond();

private:
    SQuestInstance* __GetQuestInstancePtr(DWORD dwIndex);
    void __SetQuestText(DWORD dwIndex, std::string SQuestInstance::*pField, std::string_view text);

    std::vector<SQuestInstance> m_QuestInstanceContainer;
};
