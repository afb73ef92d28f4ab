#pragma once
// The texts that float over the world: each character's name line (guild mark, guild name, title, level), the chat
// or info text over a character that has just spoken, and the name (and owner line) of each item on the ground. One
// record per tail follows its world object; every frame the scripts run the steps in this order: UpdateAllTextTail,
// HideAllTextTail and ShowAllTextTail (or the single Show calls), UpdateShowingTextTail, ArrangeTextTail, Render.
#include "foundation/base/Pool.h"
#include "foundation/base/Singleton.h"
#include "graphics/screen/SceneThings.h"
#include "platform/Types.h"
#include "platform/d3d/D3DX8Math.h"

#include <list>
#include <map>
#include <string>

class CGraphicMarkInstance;
class CGraphicObjectInstance;
class CGraphicText;
class CGraphicTextInstance;

class CPythonTextTail : public CSingleton<CPythonTextTail>
{
public:
    struct STextTail
    {
        virtual ~STextTail() = default;

        CGraphicTextInstance* pTextInstance = nullptr;
        CGraphicTextInstance* pOwnerTextInstance = nullptr; // item tails
        CGraphicMarkInstance* pMarkInstance = nullptr;      // character tails
        CGraphicTextInstance* pGuildNameTextInstance = nullptr;
        CGraphicTextInstance* pTitleTextInstance = nullptr;
        CGraphicTextInstance* pLevelTextInstance = nullptr;
        CGraphicObjectInstance* pOwner = nullptr; // followed, not owned
        DWORD dwVirtualID = 0;
        float x = -100.0f;
        float y = -100.0f;
        float z = 0.0f;
        float fDistanceFromPlayer = 0.0f;
        D3DXCOLOR Color{1.0f, 1.0f, 1.0f, 1.0f};
        BOOL bNameFlag = FALSE; // chat tails: the name line is shown with the text
        float xStart = 0.0f;    // the box, relative to (x, y)
        float yStart = 0.0f;
        float xEnd = 0.0f;
        float yEnd = 0.0f;
        DWORD dwStartTime = 0;  // chat and info tails: when the text was (re)started, milliseconds
        DWORD dwLivingTime = 0; // the living time in force then: a later change leaves this text's end as it was
        float fHeight = 0.0f;
        bool isShowing = false; // in its showing list
    };

    using TTextTailMap = std::map<DWORD, STextTail*>;
    using TTextTailList = std::list<STextTail*>;

    static constexpr float c_fShowDistance = 3500.0f;
    static constexpr float c_fFlatDepthDistance = 1300.0f;
    static constexpr int c_iMaxItemMoves = 20;
    static constexpr DWORD c_dwDefaultLivingTime = 5000;

    CPythonTextTail();
    ~CPythonTextTail() override;

    // Takes the default font for every tail text.
    static void Initialize();
    // The chat and info living time in milliseconds (app.SetTextTailLivingTime).
    static void SetTextTailLivingTime(DWORD dwMilliseconds);
    static DWORD GetTextTailLivingTime();
    // The title switch (textTail.EnablePKTitle) gates AttachTitle, DetachTitle and AttachLevel.
    static void EnablePKTitle(bool isEnable);
    static bool IsPKTitleEnabled();

    // Registration. A second registration under the same VID replaces the first.
    void RegisterCharacterTextTail(DWORD dwGuildID, DWORD dwVirtualID, const D3DXCOLOR& c_rColor,
                                   float fAddHeight = 10.0f);
    void RegisterItemTextTail(DWORD dwVirtualID, const char* c_szText, CGraphicObjectInstance* pOwner);
    void RegisterChatTail(DWORD dwVirtualID, const char* c_szChat);
    void RegisterInfoTail(DWORD dwVirtualID, const char* c_szChat);

    // Changes.
    void SetItemTextTailOwner(DWORD dwVirtualID, const char* c_szName);
    void SetCharacterTextTailColor(DWORD dwVirtualID, const D3DXCOLOR& c_rColor);
    void AttachTitle(DWORD dwVirtualID, const char* c_szName, const D3DXCOLOR& c_rColor);
    void DetachTitle(DWORD dwVirtualID);
    void AttachLevel(DWORD dwVirtualID, const char* c_szText);
    void SelectItemName(DWORD dwVirtualID);

    // Removal. DeleteCharacterTextTail also removes the VID's chat tail; DeleteChatTail removes only that, quietly.
    void DeleteCharacterTextTail(DWORD dwVirtualID);
    void DeleteChatTail(DWORD dwVirtualID);
    void DeleteItemTextTail(DWORD dwVirtualID);
    void Clear();
    void Destroy();

    // Per frame.
    void UpdateAllTextTail();
    void ShowAllTextTail();
    void ShowCharacterTextTail(DWORD dwVirtualID);
    void ShowItemTextTail(DWORD dwVirtualID);
    void HideAllTextTail();
    void UpdateShowingTextTail();
    void ArrangeTextTail();
    void Render();
    // The names and chat bubbles Render draws, for the picture checks beside a screenshot.
    void ListSceneThings(TSceneThings& rThings) const;

    // Queries.
    bool GetPosition(DWORD dwVirtualID, float* pfx, float* pfy, float* pfz) const;
    bool IsChat(DWORD dwVirtualID) const;
    bool IsCharacterTextTail(DWORD dwVirtualID) const { return m_CharacterTextTailMap.count(dwVirtualID) != 0; }
    bool IsItemTextTail(DWORD dwVirtualID) const { return m_ItemTextTailMap.count(dwVirtualID) != 0; }
    // The VID of the first item tail whose box holds the point, or -1.
    int Pick(int ixMouse, int iyMouse);
    // Appends the counts line.
    void GetInfo(std::string* pstInfo) const;

    // Read-only views for the frame's consumers and tests.
    const STextTail* FindCharacterTextTail(DWORD dwVirtualID) const;
    const STextTail* FindItemTextTail(DWORD dwVirtualID) const;
    const STextTail* FindChatTail(DWORD dwVirtualID) const;
    const TTextTailList& GetCharacterShowingList() const { return m_CharacterTextTailList; }
    const TTextTailList& GetItemShowingList() const { return m_ItemTextTailList; }

private:
    // The game clock's time; the running clock's before a game clock is made.
    static DWORD CurrentMillisecond();
    STextTail* __RegisterTextTail(DWORD dwVirtualID, const char* c_szText, CGraphicObjectInstance* pOwner,
                                  float fHeight, const D3DXCOLOR& c_rColor);
    void __RegisterChatOrInfo(DWORD dwVirtualID, const char* c_szChat, const D3DXCOLOR& c_rColor, BOOL bNameFlag);
    void __DeleteTextTail(STextTail* pTextTail);
    // Takes the record out of both showing lists, then back to the pool.
    void __RemoveTextTail(STextTail* pTextTail);
    void __ResetBox(STextTail* pTextTail);
    void __ResetRecord(STextTail* pTextTail);
    // Title and level texts: made on first use, while the title switch is on.
    void __AttachLabel(DWORD dwVirtualID, CGraphicTextInstance* STextTail::*pLabel, const char* c_szText,
                       const D3DXCOLOR& c_rColor);
    void __UpdateScreenPosition(STextTail* pTextTail);
    void __ArrangeItemTextTail(STextTail* pTextTail);
    void __ArrangeCharacterTextTail(STextTail* pTextTail);
    bool __IsExpired(const STextTail& c_rkTextTail, DWORD dwNow) const;
    void __ReleaseAll();

    TTextTailMap m_CharacterTextTailMap;
    TTextTailMap m_ItemTextTailMap;
    TTextTailMap m_ChatTailMap;
    TTextTailList m_CharacterTextTailList;
    TTextTailList m_ItemTextTailList;
    CDynamicPool<STextTail> m_TextTailPool;

    static inline CGraphicText* ms_pFont = nullptr;
    static inline bool ms_isPKTitle = true;
};
