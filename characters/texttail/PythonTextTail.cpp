// The tail registry: registration, changes, removal and queries.
#include "characters/texttail/PythonTextTail.h"

#include "characters/AbstractCharacterManager.h"
#include "characters/AbstractGuild.h"
#include "characters/instance/InstanceBase.h"
#include "characters/texttail/TextTailColor.h"
#include "foundation/guildmark/GuildMarkManager.h"
#include "foundation/locale/FeatureSwitches.h"
#include "foundation/locale/StartupStrings.h"
#include "foundation/log/Debug.h"
#include "foundation/timer/Timer.h"
#include "graphics/font/DefaultFont.h"
#include "graphics/image/GraphicMarkInstance.h"
#include "graphics/text/GraphicTextInstance.h"

#include <algorithm>
#include <cstdio>

namespace
{
constexpr DWORD c_dwMarksPerPage = 1280;
constexpr float c_fChatHeight = 10.0f;
constexpr float c_fItemHeight = -10.0f;
const D3DXCOLOR c_kChatColor(1.0f, 1.0f, 1.0f, 1.0f);
const D3DXCOLOR c_kInfoColor(1.0f, 0.785f, 0.785f, 1.0f);
const D3DXCOLOR c_kWhite(1.0f, 1.0f, 1.0f, 1.0f);

// Null when there is no character manager; character, chat and info registrations then return
// without making a tail.
CInstanceBase* FindLiveInstance(DWORD dwVirtualID)
{
    IAbstractCharacterManager* pManager = IAbstractCharacterManager::InstancePtr();
    return pManager ? pManager->GetInstancePtr(dwVirtualID) : nullptr;
}

// Looks up without inserting, as operator[] would. The map holds pointers, so even a const map
// yields a record that can be changed.
CPythonTextTail::STextTail* Find(const CPythonTextTail::TTextTailMap& c_rMap, DWORD dwVirtualID)
{
    auto it = c_rMap.find(dwVirtualID);
    return it == c_rMap.end() ? nullptr : it->second;
}

// Takes the pointer by reference and nulls it, because a null field is how a record says it has no
// such text. A second call on the same field does nothing.
void DeleteText(CGraphicTextInstance*& rpText)
{
    if (rpText)
        CGraphicTextInstance::Delete(rpText);
    rpText = nullptr;
}

CGraphicTextInstance* NewText(CGraphicText* pFont, int iHorizontalAlign)
{
    CGraphicTextInstance* pText = CGraphicTextInstance::New();
    pText->SetTextPointer(pFont);
    pText->SetHorizontalAlign(iHorizontalAlign);
    return pText;
}

// Title and level texts sit left of the name, aligned right, drawn with an outline.
CGraphicTextInstance* NewLabelText(CGraphicText* pFont)
{
    CGraphicTextInstance* pText = NewText(pFont, CGraphicTextInstance::HORIZONTAL_ALIGN_RIGHT);
    pText->SetOutline(true);
    pText->SetVerticalAlign(CGraphicTextInstance::VERTICAL_ALIGN_BOTTOM);
    return pText;
}
} // namespace

// The clock that stamps a bubble's start time: the timer's when one exists, otherwise the running
// clock.
DWORD CPythonTextTail::CurrentMillisecond()
{
    const CTimer* pTimer = CTimer::InstancePtr();
    return pTimer ? pTimer->GetCurrentMillisecond() : GetRunningMSec();
}

CPythonTextTail::CPythonTextTail()
{
    Clear();
}

CPythonTextTail::~CPythonTextTail()
{
    Destroy();
}

// Run this before registering tails: each new text takes the font held here at that moment.
// Without a default font the failure is only logged and the pointer stays null.
void CPythonTextTail::Initialize()
{
    ms_pFont = GetDefaultFont();
    if (!ms_pFont)
        TraceError("CPythonTextTail::Initialize - CANNOT_FIND_DEFAULT_FONT");
}

// The value lives in the shared feature switches. Each bubble copies it when its message arrives,
// so a change reaches a bubble already up only with its next message.
void CPythonTextTail::SetTextTailLivingTime(DWORD dwMilliseconds)
{
    GameFeatureSwitches().dwTextTailLivingTime = dwMilliseconds;
}

DWORD CPythonTextTail::GetTextTailLivingTime()
{
    return GameFeatureSwitches().dwTextTailLivingTime;
}

// While this is off, attaching and detaching titles and attaching levels return at once, so labels
// already on a record stay as they are.
void CPythonTextTail::EnablePKTitle(bool isEnable)
{
    ms_isPKTitle = isEnable;
}

bool CPythonTextTail::IsPKTitleEnabled()
{
    return ms_isPKTitle;
}

// Nulling the instance pointers is what matters most here: __DeleteTextTail releases each one that
// is not null, so a value left from an earlier use of the record would be released again.
void CPythonTextTail::__ResetRecord(STextTail* pTextTail)
{
    pTextTail->pTextInstance = nullptr;
    pTextTail->pOwnerTextInstance = nullptr;
    pTextTail->pMarkInstance = nullptr;
    pTextTail->pGuildNameTextInstance = nullptr;
    pTextTail->pTitleTextInstance = nullptr;
    pTextTail->pLevelTextInstance = nullptr;
    pTextTail->pOwner = nullptr;
    pTextTail->dwVirtualID = 0;
    pTextTail->x = -100.0f;
    pTextTail->y = -100.0f;
    pTextTail->z = 0.0f;
    pTextTail->fDistanceFromPlayer = 0.0f;
    pTextTail->Color = c_kWhite;
    pTextTail->bNameFlag = FALSE;
    pTextTail->xStart = pTextTail->yStart = pTextTail->xEnd = pTextTail->yEnd = 0.0f;
    pTextTail->dwStartTime = 0;
    pTextTail->dwLivingTime = 0;
    pTextTail->fHeight = 0.0f;
    pTextTail->isShowing = false;
}

// The box is relative to the tail's own point and centred on it, with a margin of 2 at the sides
// and top. A text 61 wide and 12 high gives x from -32 to 32 (61 / 2 is 30 in whole numbers) and y
// from -2 to 12. It measures the name text, so that must be set first.
void CPythonTextTail::__ResetBox(STextTail* pTextTail)
{
    int iWidth = 0, iHeight = 0;
    pTextTail->pTextInstance->GetTextSize(&iWidth, &iHeight);
    pTextTail->xStart = float(-(iWidth / 2) - 2);
    pTextTail->yStart = -2.0f;
    pTextTail->xEnd = float(iWidth / 2 + 2);
    pTextTail->yEnd = float(iHeight);
}

// Builds a record that is in no map and no list yet. The caller must put it in one of the three
// maps, since __ReleaseAll finds records only there. pOwner is borrowed: it is stored here and
// later nulled, not deleted.
CPythonTextTail::STextTail* CPythonTextTail::__RegisterTextTail(DWORD dwVirtualID, const char* c_szText,
                                                                CGraphicObjectInstance* pOwner, float fHeight,
                                                                const D3DXCOLOR& c_rColor)
{
    STextTail* pTextTail = m_TextTailPool.Alloc();
    __ResetRecord(pTextTail);
    pTextTail->dwVirtualID = dwVirtualID;
    pTextTail->pOwner = pOwner;
    pTextTail->fHeight = fHeight;

    pTextTail->pTextInstance = NewText(ms_pFont, CGraphicTextInstance::HORIZONTAL_ALIGN_CENTER);
    pTextTail->pTextInstance->SetValue(c_szText ? c_szText : "");
    // The text is drawn with full alpha whatever the caller passes, while the record's Color keeps
    // the caller's alpha.
    pTextTail->pTextInstance->SetColorRGBA(c_rColor.r, c_rColor.g, c_rColor.b, 1.0f);
    pTextTail->pTextInstance->Update();
    __ResetBox(pTextTail);

    pTextTail->Color = c_rColor;
    return pTextTail;
}

// Releases the texts, the mark and the record itself, but leaves maps and showing lists alone. The
// caller must take the pointer out of both, as it is dead after the Free.
void CPythonTextTail::__DeleteTextTail(STextTail* pTextTail)
{
    DeleteText(pTextTail->pTextInstance);
    DeleteText(pTextTail->pOwnerTextInstance);
    DeleteText(pTextTail->pGuildNameTextInstance);
    DeleteText(pTextTail->pTitleTextInstance);
    DeleteText(pTextTail->pLevelTextInstance);
    if (pTextTail->pMarkInstance)
        CGraphicMarkInstance::Delete(pTextTail->pMarkInstance);
    pTextTail->pMarkInstance = nullptr;
    pTextTail->pOwner = nullptr;
    m_TextTailPool.Free(pTextTail);
}

// Leaves the map entry to the caller, who erases it by its own copy of the ID because the record
// can no longer be read.
void CPythonTextTail::__RemoveTextTail(STextTail* pTextTail)
{
    // Out of the showing lists at once, so a removed record is never drawn, arranged or reused while listed.
    if (pTextTail->isShowing)
    {
        // The record does not say which list holds it, so both are tried; remove does nothing
        // where the pointer is not found.
        m_CharacterTextTailList.remove(pTextTail);
        m_ItemTextTailList.remove(pTextTail);
        pTextTail->isShowing = false;
    }
    __DeleteTextTail(pTextTail);
}

// Makes the name tail and, for a guild member, the mark and guild name. The instance is looked up
// first, so an ID without one returns early and leaves any older tail in place. Title and level do
// not carry over to the new record and have to be attached again after a repeated registration.
void CPythonTextTail::RegisterCharacterTextTail(DWORD dwGuildID, DWORD dwVirtualID, const D3DXCOLOR& c_rColor,
                                                float fAddHeight)
{
    CInstanceBase* pInstance = FindLiveInstance(dwVirtualID);
    if (!pInstance)
        return;

    // A second registration replaces the first rather than leaking it.
    if (STextTail* pOld = Find(m_CharacterTextTailMap, dwVirtualID))
    {
        __RemoveTextTail(pOld);
        // The old key has to go as well: emplace does not overwrite an existing entry, so the new
        // record would stay out of the map and nothing could release it.
        m_CharacterTextTailMap.erase(dwVirtualID);
    }

    CActorInstance* pActor = pInstance->GetActorInstancePtr();
    STextTail* pTextTail =
        __RegisterTextTail(dwVirtualID, pInstance->GetNameString(), pActor, pActor->GetHeight() + fAddHeight, c_rColor);
    pTextTail->pTextInstance->SetOutline(true);
    pTextTail->pTextInstance->SetVerticalAlign(CGraphicTextInstance::VERTICAL_ALIGN_BOTTOM);

    // Guild ID 0 means no guild: the mark and guild name pointers then stay null.
    if (dwGuildID != 0)
    {
        // Made even when no mark is found below. A mark pointer that is not null therefore does
        // not prove that an image was loaded.
        pTextTail->pMarkInstance = CGraphicMarkInstance::New();
        if (const CGuildMarkManager* pMarks = CGuildMarkManager::InstancePtr())
        {
            const DWORD dwMarkID = pMarks->GetMarkIDByGuildID(dwGuildID);
            std::string stPageFile;
            // The ID is checked before it is divided, so the invalid value never picks a page.
            // Mark 1300, for example, is index 20 on page 1, as each page holds 1280.
            if (dwMarkID != CGuildMarkManager::INVALID_MARK_ID &&
                pMarks->GetPageFileName(dwMarkID / c_dwMarksPerPage, stPageFile))
            {
                pTextTail->pMarkInstance->SetImageFileName(stPageFile.c_str());
                pTextTail->pMarkInstance->Load();
                pTextTail->pMarkInstance->SetIndex(dwMarkID % c_dwMarksPerPage);
            }
        }

        std::string stGuildName;
        const IAbstractGuild* pGuild = IAbstractGuild::InstancePtr();
        // Falls back to a fixed name both when there is no guild object and when it does not know
        // this guild.
        if (!pGuild || !pGuild->GetGuildName(dwGuildID, &stGuildName))
            stGuildName = "Noname";

        CGraphicTextInstance* pGuildName = NewText(ms_pFont, CGraphicTextInstance::HORIZONTAL_ALIGN_CENTER);
        pGuildName->SetValueString(stGuildName);
        pGuildName->SetOutline(true);
        pGuildName->SetVerticalAlign(CGraphicTextInstance::VERTICAL_ALIGN_BOTTOM);
        pGuildName->SetColorRGBA(239.0f / 255.0f, 211.0f / 255.0f, 255.0f / 255.0f, 1.0f);
        pGuildName->Update();
        pTextTail->pGuildNameTextInstance = pGuildName;
    }

    m_CharacterTextTailMap.emplace(dwVirtualID, pTextTail);
}

// Unlike characters, items are not looked up: the caller supplies the owner object and the text.
// The tail starts white and without an owner line, which SetItemTextTailOwner adds later.
void CPythonTextTail::RegisterItemTextTail(DWORD dwVirtualID, const char* c_szText, CGraphicObjectInstance* pOwner)
{
    if (STextTail* pOld = Find(m_ItemTextTailMap, dwVirtualID))
    {
        __RemoveTextTail(pOld);
        m_ItemTextTailMap.erase(dwVirtualID);
    }
    STextTail* pTextTail = __RegisterTextTail(dwVirtualID, c_szText, pOwner, c_fItemHeight, c_kWhite);
    m_ItemTextTailMap.emplace(dwVirtualID, pTextTail);
}

void CPythonTextTail::RegisterChatTail(DWORD dwVirtualID, const char* c_szChat)
{
    __RegisterChatOrInfo(dwVirtualID, c_szChat, c_kChatColor, TRUE);
}

void CPythonTextTail::RegisterInfoTail(DWORD dwVirtualID, const char* c_szChat)
{
    __RegisterChatOrInfo(dwVirtualID, c_szChat, c_kInfoColor, FALSE);
}

// Chat and info share one map, so a speaker has at most one bubble. An info line arriving over a
// chat line takes over its text, colour and name flag. Speakers without a live instance get no
// bubble.
void CPythonTextTail::__RegisterChatOrInfo(DWORD dwVirtualID, const char* c_szChat, const D3DXCOLOR& c_rColor,
                                           BOOL bNameFlag)
{
    CInstanceBase* pInstance = FindLiveInstance(dwVirtualID);
    if (!pInstance)
        return;

    const DWORD dwNow = CurrentMillisecond();
    if (STextTail* pTextTail = Find(m_ChatTailMap, dwVirtualID))
    {
        // A new message replaces the text and restarts the bubble's time.
        pTextTail->pTextInstance->SetValue(c_szChat ? c_szChat : "");
        pTextTail->pTextInstance->Update();
        pTextTail->Color = c_rColor;
        pTextTail->pTextInstance->SetColor(TextTailColorToDWORD(c_rColor));
        // With a living time of 5000, a message at 1000 followed by another at 4000 makes the
        // bubble's time count from 4000. The living time is read again too, so a changed setting
        // applies here.
        pTextTail->dwStartTime = dwNow;
        pTextTail->dwLivingTime = GetTextTailLivingTime();
        pTextTail->bNameFlag = bNameFlag;
        return;
    }

    CActorInstance* pActor = pInstance->GetActorInstancePtr();
    STextTail* pTextTail =
        __RegisterTextTail(dwVirtualID, c_szChat, pActor, pActor->GetHeight() + c_fChatHeight, c_rColor);
    pTextTail->dwStartTime = dwNow;
    pTextTail->dwLivingTime = GetTextTailLivingTime();
    pTextTail->bNameFlag = bNameFlag;
    pTextTail->pTextInstance->SetOutline(true);
    pTextTail->pTextInstance->SetVerticalAlign(CGraphicTextInstance::VERTICAL_ALIGN_BOTTOM);
    m_ChatTailMap.emplace(dwVirtualID, pTextTail);
}

// Adds, replaces or removes the owner line of a ground item and fits the box to both lines. The
// item's tail must already be registered; otherwise the call does nothing.
void CPythonTextTail::SetItemTextTailOwner(DWORD dwVirtualID, const char* c_szName)
{
    STextTail* pTextTail = Find(m_ItemTextTailMap, dwVirtualID);
    if (!pTextTail)
        return;

    // The box grows from the name's own box, so a second owner does not grow it again.
    __ResetBox(pTextTail);
    // A null or empty name takes the owner line away. The box was already reset above, so it fits
    // the name alone on return.
    if (!c_szName || !*c_szName)
    {
        DeleteText(pTextTail->pOwnerTextInstance);
        return;
    }

    // An owner text from an earlier call is reused, so changing owners does not allocate another
    // one.
    if (!pTextTail->pOwnerTextInstance)
        pTextTail->pOwnerTextInstance = CGraphicTextInstance::New();
    CGraphicTextInstance* pOwnerText = pTextTail->pOwnerTextInstance;
    pOwnerText->SetTextPointer(ms_pFont);
    pOwnerText->SetHorizontalAlign(CGraphicTextInstance::HORIZONTAL_ALIGN_CENTER);
    pOwnerText->SetValueString(std::string(c_szName) + LocaleString_GetPossessiveSuffix());
    pOwnerText->SetColorRGBA(1.0f, 1.0f, 0.0f, 1.0f);
    pOwnerText->Update();

    // Height adds up, width takes the larger line. With a name box of x -32 to 32 and y -2 to 12,
    // an owner text 80 wide and 12 high gives x -41 to 41 and y -2 to 28. A narrower owner text
    // leaves the name's width unchanged.
    int iWidth = 0, iHeight = 0;
    pOwnerText->GetTextSize(&iWidth, &iHeight);
    pTextTail->yStart = -2.0f;
    pTextTail->yEnd += float(iHeight + 4);
    pTextTail->xStart = std::min(pTextTail->xStart, float(-(iWidth / 2) - 1));
    pTextTail->xEnd = std::max(pTextTail->xEnd, float(iWidth / 2 + 1));
}

// Changes the drawn text and the record's Color together so that the two stay in step. A bubble of
// the same character keeps its own colour.
void CPythonTextTail::SetCharacterTextTailColor(DWORD dwVirtualID, const D3DXCOLOR& c_rColor)
{
    STextTail* pTextTail = Find(m_CharacterTextTailMap, dwVirtualID);
    if (!pTextTail)
        return;
    pTextTail->pTextInstance->SetColor(TextTailColorToDWORD(c_rColor));
    pTextTail->Color = c_rColor;
}

void CPythonTextTail::AttachTitle(DWORD dwVirtualID, const char* c_szName, const D3DXCOLOR& c_rColor)
{
    __AttachLabel(dwVirtualID, &STextTail::pTitleTextInstance, c_szName, c_rColor);
}

void CPythonTextTail::DetachTitle(DWORD dwVirtualID)
{
    if (!ms_isPKTitle)
        return;
    if (STextTail* pTextTail = Find(m_CharacterTextTailMap, dwVirtualID))
        DeleteText(pTextTail->pTitleTextInstance);
}

void CPythonTextTail::AttachLevel(DWORD dwVirtualID, const char* c_szText)
{
    // The level text carries its own colour tags; this is the colour of what they leave plain.
    __AttachLabel(dwVirtualID, &STextTail::pLevelTextInstance, c_szText,
                  D3DXCOLOR(152.0f / 255.0f, 255.0f / 255.0f, 51.0f / 255.0f, 1.0f));
}

// Serves title and level alike; the member pointer picks the field to fill. The character's tail
// must be registered first, as an unknown ID is ignored. The first call creates the text, and
// later calls only change its words and colour.
void CPythonTextTail::__AttachLabel(DWORD dwVirtualID, CGraphicTextInstance* STextTail::*pLabel, const char* c_szText,
                                    const D3DXCOLOR& c_rColor)
{
    if (!ms_isPKTitle)
        return;
    STextTail* pTextTail = Find(m_CharacterTextTailMap, dwVirtualID);
    if (!pTextTail)
        return;
    // This has to be a reference to the field: a plain copy of the pointer would leave a newly
    // made text out of the record, and nothing would release it.
    CGraphicTextInstance*& rpText = pTextTail->*pLabel;
    if (!rpText)
        rpText = NewLabelText(ms_pFont);
    rpText->SetValue(c_szText ? c_szText : "");
    rpText->SetColorRGBA(c_rColor.r, c_rColor.g, c_rColor.b, 1.0f);
    rpText->Update();
}

// Recolours only the drawn text. The record's Color keeps the white it was registered with.
void CPythonTextTail::SelectItemName(DWORD dwVirtualID)
{
    if (STextTail* pTextTail = Find(m_ItemTextTailMap, dwVirtualID))
        pTextTail->pTextInstance->SetColorRGBA(0.1f, 0.9f, 0.1f, 1.0f);
}

// Also drops the character's bubble, even when no name tail is found, because the bubble's record
// holds a pointer to the same actor.
void CPythonTextTail::DeleteCharacterTextTail(DWORD dwVirtualID)
{
    if (STextTail* pTextTail = Find(m_CharacterTextTailMap, dwVirtualID))
    {
        __RemoveTextTail(pTextTail);
        m_CharacterTextTailMap.erase(dwVirtualID);
    }
    else
    {
        Tracenf("CPythonTextTail::DeleteCharacterTextTail - Find VID[%d] Error", int(dwVirtualID));
    }
    DeleteChatTail(dwVirtualID);
}

// Having no bubble is the normal case, so nothing is logged. The record is released directly, as
// the showing lists that __RemoveTextTail cleans hold only character and item tails.
void CPythonTextTail::DeleteChatTail(DWORD dwVirtualID)
{
    if (STextTail* pTextTail = Find(m_ChatTailMap, dwVirtualID))
    {
        __DeleteTextTail(pTextTail);
        m_ChatTailMap.erase(dwVirtualID);
    }
}

void CPythonTextTail::DeleteItemTextTail(DWORD dwVirtualID)
{
    STextTail* pTextTail = Find(m_ItemTextTailMap, dwVirtualID);
    if (!pTextTail)
    {
        Tracef(" CPythonTextTail::DeleteItemTextTail - None Item Text Tail\n");
        return;
    }
    __RemoveTextTail(pTextTail);
    m_ItemTextTailMap.erase(dwVirtualID);
}

// The lists point at the same records as the maps, so they are emptied before any record is
// released. The loop frees what the entries point to and leaves the entries themselves, which
// keeps the iteration valid until the map is cleared.
void CPythonTextTail::__ReleaseAll()
{
    // Text and mark instances go back to their pools before the records go.
    m_CharacterTextTailList.clear();
    m_ItemTextTailList.clear();
    for (TTextTailMap* pMap : {&m_CharacterTextTailMap, &m_ItemTextTailMap, &m_ChatTailMap})
    {
        for (auto& [dwVirtualID, pTextTail] : *pMap)
            __DeleteTextTail(pTextTail);
        pMap->clear();
    }
}

// Drops all tails but keeps the font, so registration can go on afterwards. The pool is destroyed
// only after __ReleaseAll, which still reads its records to release their texts.
void CPythonTextTail::Clear()
{
    __ReleaseAll();
    m_TextTailPool.Destroy();
}

void CPythonTextTail::Destroy()
{
    __ReleaseAll();
    m_TextTailPool.Destroy();
    // The default font goes with the device; tails made after this come without one until Initialize.
    ms_pFont = nullptr;
}

// Gives the position last stored in the record, which is (-100, -100, 0) on a new one. On false
// the three outputs are left untouched, so the caller must check the result.
bool CPythonTextTail::GetPosition(DWORD dwVirtualID, float* pfx, float* pfy, float* pfz) const
{
    const STextTail* pTextTail = Find(m_CharacterTextTailMap, dwVirtualID);
    if (!pTextTail)
        return false;
    *pfx = pTextTail->x;
    *pfy = pTextTail->y;
    *pfz = pTextTail->z;
    return true;
}

// True for an info line as well, since both kinds of bubble are in this map.
bool CPythonTextTail::IsChat(DWORD dwVirtualID) const
{
    return m_ChatTailMap.count(dwVirtualID) != 0;
}

// The pointer is borrowed, as with the two lookups below: deleting the tail, registering the ID
// again or calling Clear ends its life, so do not keep it.
const CPythonTextTail::STextTail* CPythonTextTail::FindCharacterTextTail(DWORD dwVirtualID) const
{
    return Find(m_CharacterTextTailMap, dwVirtualID);
}

const CPythonTextTail::STextTail* CPythonTextTail::FindItemTextTail(DWORD dwVirtualID) const
{
    return Find(m_ItemTextTailMap, dwVirtualID);
}

const CPythonTextTail::STextTail* CPythonTextTail::FindChatTail(DWORD dwVirtualID) const
{
    return Find(m_ChatTailMap, dwVirtualID);
}

// Appends to the caller's string and does not replace it. Map counts the registered tails and List
// those in the showing list, so the two can differ. Text beyond 255 characters would be cut off.
void CPythonTextTail::GetInfo(std::string* pstInfo) const
{
    char szInfo[256];
    std::snprintf(szInfo, sizeof(szInfo),
                  "TextTail: ChatTail %d, ChrTail (Map %d, List %d), ItemTail (Map %d, List %d), Pool %d",
                  int(m_ChatTailMap.size()), int(m_CharacterTextTailMap.size()), int(m_CharacterTextTailList.size()),
                  int(m_ItemTextTailMap.size()), int(m_ItemTextTailList.size()), int(m_TextTailPool.GetCapacity()));
    pstInfo->append(szInfo);
}
