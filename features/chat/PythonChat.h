#pragma once
// Every chat line the client shows: a history of the last 300 lines, the boards (screen regions that each list a
// selection of it), the colour of each chat type, lines due later, the ignored names and one whisper conversation
// per partner.
#include "characters/AbstractChat.h"
#include "features/chat/Whisper.h"
#include "foundation/base/Pool.h"
#include "foundation/base/Singleton.h"
#include "foundation/python/PythonApi.h"
#include "graphics/text/GraphicTextInstance.h"

#include <array>
#include <deque>
#include <list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class CPythonChat : public CSingleton<CPythonChat>, public IAbstractChat
{
public:
    using CSingleton<CPythonChat>::Instance;
    using CSingleton<CPythonChat>::InstancePtr;

    enum EChatType
    {
        CHAT_TYPE_TALKING,
        CHAT_TYPE_INFO,
        CHAT_TYPE_NOTICE,
        CHAT_TYPE_PARTY,
        CHAT_TYPE_GUILD,
        CHAT_TYPE_COMMAND,
        CHAT_TYPE_SHOUT,
        CHAT_TYPE_WHISPER,
        CHAT_TYPE_BIG_NOTICE,
        CHAT_TYPE_MAX_NUM,
    };

    enum EBoardState
    {
        BOARD_STATE_VIEW,
        BOARD_STATE_EDIT,
        BOARD_STATE_LOG,
    };

    enum
    {
        CHAT_LINE_MAX_NUM = 300,
        CHAT_LINE_COLOR_ARRAY_MAX_NUM = 3,
    };

    struct SColor
    {
        float r = 1.0f;
        float g = 1.0f;
        float b = 1.0f;
        float a = 1.0f;
    };

    struct SChatLine
    {
        virtual ~SChatLine() = default;

        int iType = 0;
        float fAppendedTime = 0.0f;
        std::array<SColor, CHAT_LINE_COLOR_ARRAY_MAX_NUM> aColor{};
        CGraphicTextInstance Instance;
        // The line as the chat was given it, apart from what its text holds: the screenshots' texts record names it.
        std::string strChat;
    };

    using TChatLineDeque = std::deque<SChatLine*>;
    // Never owns its lines; at most as long as the history.
    using TChatLineList = std::vector<SChatLine*>;

    struct SChatSet
    {
        int m_ix = 0;
        int m_iy = 0;
        int m_iHeight = 0;
        int m_iStep = 15;
        float m_fEndPos = 1.0f;
        int m_iBoardState = BOARD_STATE_VIEW;
        std::vector<int> m_iMode = std::vector<int>(CHAT_TYPE_MAX_NUM, 1);
        TChatLineList m_ShowingChatLineList;
    };

    struct SWaitChat
    {
        int iType = 0;
        std::string strChat;
        DWORD dwAppendingTime = 0;
    };

    using TChatSetMap = std::map<int, SChatSet>;
    using TWhisperMap = std::map<std::string, CWhisper*, std::less<>>;
    using TIgnoreCharacterSet = std::set<std::string, std::less<>>;
    using TWaitChatList = std::list<SWaitChat>;

    CPythonChat();
    ~CPythonChat() override;

    void Destroy();
    void Close();

    int CreateChatSet(int iID);
    void Update(int iID);
    void Render(int iID);

    void SetBoardState(int iID, int iState);
    void SetPosition(int iID, int ix, int iy);
    void SetHeight(int iID, int iHeight);
    // A step of 0 is refused: the lay-out divides by it.
    void SetStep(int iID, int iStep);
    void ToggleChatMode(int iID, int iMode);
    void EnableChatMode(int iID, int iMode);
    void DisableChatMode(int iID, int iMode);
    void SetEndPos(int iID, float fPos);

    int GetLineCount(int iID) const;
    int GetVisibleLineCount(int iID) const;
    int GetLineStep(int iID) const;

    void AppendChat(int iType, const char* c_szChat) override;
    void AppendChat(int iType, std::string_view chat);
    void AppendChatWithDelay(int iType, std::string_view chat, int iDelay);
    void ArrangeShowingChat(int iID);

    // Channels are bytes: values outside 0 to 255 are clamped.
    void SetChatColor(int iType, int r, int g, int b);
    DWORD GetChatColor(int iType) const;

    void IgnoreCharacter(std::string_view name);
    bool IsIgnoreCharacter(std::string_view name) const;

    CWhisper* CreateWhisper(std::string_view name);
    void AppendWhisper(int iType, std::string_view name, std::string_view chat);
    void ClearWhisper(std::string_view name);
    bool GetWhisper(std::string_view name, CWhisper** ppWhisper) const;
    // Calls the handler's "MakeWhisperButton" with (name) for every conversation, in name order.
    void InitWhisper(PyObject* poInterface);

    // For the tests and the module.
    const SChatSet* GetChatSetPtr(int iID) const;
    const TChatLineDeque& GetHistory() const { return m_ChatLineDeque; }
    size_t GetWaitingChatCount() const { return m_WaitChatList.size(); }
    size_t GetWhisperCount() const { return m_WhisperMap.size(); }
    // The colour a line has for a board: its own for boards 0 to 2, the one shared record for any other board.
    SColor& GetLineColor(SChatLine& rLine, int iID);

    static DWORD PackColor(const SColor& c_rColor);

private:
    SChatSet* __GetChatSetPtr(int iID);
    void __Initialize();
    void __DestroyChatLine(SChatLine* pLine);
    void __DropOldestLine();

    void UpdateViewMode(int iID);
    void UpdateEditMode(int iID);
    void UpdateLogMode(int iID);
    void __PlaceLine(const SChatSet& c_rSet, int iID, size_t k, size_t n, SChatLine& rLine);
    void __PlaceLines(const SChatSet& c_rSet, int iID);
    void __UpdateWaitingChat();

    TChatLineDeque m_ChatLineDeque;
    TChatSetMap m_ChatSetMap;
    TWhisperMap m_WhisperMap;
    TIgnoreCharacterSet m_IgnoreCharacterSet;
    TWaitChatList m_WaitChatList;
    std::array<SColor, CHAT_TYPE_MAX_NUM> m_akColor{};
    SColor m_kOtherBoardColor{1.0f, 0.0f, 0.0f, 1.0f};

    static CDynamicPool<SChatLine> ms_ChatLinePool;
};
