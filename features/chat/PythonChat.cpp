/*
 * Keeps one history of chat lines and numbered boards that each list part of it. A new line comes
 * from a pool, joins the history and reaches every board: edit boards rebuild their list, the
 * others append. Per board, Update fades and places the listed lines by state, then Render draws
 * them. The history owns the lines and boards only borrow them, so a line must leave every list
 * before it returns to the pool. A board has to be created before its settings take effect.
 */
#include "features/chat/PythonChat.h"

#include "foundation/base/AbstractApplication.h"
#include "foundation/log/Debug.h"
#include "foundation/python/PythonString.h"
#include "foundation/python/PythonUtils.h"
#include "foundation/timer/Timer.h"
#include "graphics/font/DefaultFont.h"
#include "graphics/text/TextBatch.h"

#include <algorithm>
#include <cmath>

CDynamicPool<CPythonChat::SChatLine> CPythonChat::ms_ChatLinePool;

namespace
{
// A view board fades a line once it is five seconds old, or once it is the fifth newest or older.
constexpr float c_fFadeStartSeconds = 5.0f;
constexpr int c_iFadeStartCount = 5;
constexpr int c_iFirstLineHeight = 12;

// Indexed by EChatType, so the order must follow the enum; an entry left out would take SColor's
// white.
constexpr std::array<CPythonChat::SColor, CPythonChat::CHAT_TYPE_MAX_NUM> c_akDefaultColor = {{
    {1.0f, 1.0f, 1.0f, 1.0f},
    {1.0f, 0.785f, 0.785f, 1.0f},
    {1.0f, 0.902f, 0.730f, 1.0f},
    {0.542f, 1.0f, 0.949f, 1.0f},
    {0.906f, 0.847f, 1.0f, 1.0f},
    {0.658f, 1.0f, 0.835f, 1.0f},
    {0.658f, 1.0f, 0.835f, 1.0f},
    {74.0f / 255.0f, 225.0f / 255.0f, 74.0f / 255.0f, 1.0f},
    {1.0f, 0.902f, 0.730f, 1.0f},
}};

constexpr CPythonChat::SColor c_kOtherBoardColor = {1.0f, 0.0f, 0.0f, 1.0f};
// Opaque blue in PackColor's layout: alpha, red, green, blue from the highest byte down.
constexpr DWORD c_dwUnknownTypeColor = 0xFF0000FF;

float GlobalTime()
{
    IAbstractApplication* pApplication = IAbstractApplication::InstancePtr();
    return pApplication ? pApplication->GetGlobalTime() : 0.0f;
}

// Delayed lines are both stamped and checked with this clock, so their two times stay comparable.
DWORD CurrentMillisecond()
{
    const CTimer* pTimer = CTimer::InstancePtr();
    return pTimer ? pTimer->GetCurrentMillisecond() : GetRunningMSec();
}

DWORD ChannelByte(float fChannel)
{
    if (fChannel >= 1.0f)
        return 255;
    if (!(fChannel > 0.0f)) // NaN too
        return 0;
    // Rounds to the nearest byte: 0.5 gives 128. A byte divided by 255 comes back unchanged, so
    // the colours AppendChat unpacks to floats survive repacking.
    return DWORD(fChannel * 255.0f + 0.5f);
}

bool IsShownType(const std::vector<int>& c_rMode, int iType)
{
    return iType >= 0 && size_t(iType) < c_rMode.size() && c_rMode[size_t(iType)] != 0;
}
} // namespace

CPythonChat::CPythonChat()
{
    __Initialize();
}

CPythonChat::~CPythonChat()
{
    Destroy();
}

void CPythonChat::__Initialize()
{
    m_akColor = c_akDefaultColor;
    m_kOtherBoardColor = c_kOtherBoardColor;
}

DWORD CPythonChat::PackColor(const SColor& c_rColor)
{
    return (ChannelByte(c_rColor.a) << 24) | (ChannelByte(c_rColor.r) << 16) | (ChannelByte(c_rColor.g) << 8) |
           ChannelByte(c_rColor.b);
}

// The order matters: boards go before the lines they point to, and the static pools go only after
// every conversation and line has been handed back. The colours return to their defaults at the
// end.
void CPythonChat::Destroy()
{
    for (auto& [strName, pWhisper] : m_WhisperMap)
        CWhisper::Delete(pWhisper);
    m_WhisperMap.clear();

    m_ChatSetMap.clear();
    for (SChatLine* pLine : m_ChatLineDeque)
        __DestroyChatLine(pLine);
    m_ChatLineDeque.clear();

    ms_ChatLinePool.Destroy();
    CWhisper::DestroySystem();
    __Initialize();
}

void CPythonChat::__DestroyChatLine(SChatLine* pLine)
{
    pLine->Instance.Destroy();
    ms_ChatLinePool.Free(pLine);
}

// Ages the listed lines instead of removing them. With an append time of 0, a view board starts
// fading them at its next update, provided the global clock has reached five seconds. The history
// keeps the lines, and one listed by several boards ages for all of them.
void CPythonChat::Close()
{
    for (auto& [iID, rSet] : m_ChatSetMap)
        for (SChatLine* pLine : rSet.m_ShowingChatLineList)
            pLine->fAppendedTime = 0.0f;
}

const CPythonChat::SChatSet* CPythonChat::GetChatSetPtr(int iID) const
{
    const auto it = m_ChatSetMap.find(iID);
    return it == m_ChatSetMap.end() ? nullptr : &it->second;
}

CPythonChat::SChatSet* CPythonChat::__GetChatSetPtr(int iID)
{
    const auto it = m_ChatSetMap.find(iID);
    return it == m_ChatSetMap.end() ? nullptr : &it->second;
}

int CPythonChat::CreateChatSet(int iID)
{
    // An id already in use keeps its settings and its list.
    m_ChatSetMap.try_emplace(iID);
    return iID;
}

// Gives a reference because the update methods write the faded alpha back through it. With a
// record per line for each of boards 0 to 2, these can fade the same line at their own pace.
CPythonChat::SColor& CPythonChat::GetLineColor(SChatLine& rLine, int iID)
{
    if (iID >= 0 && iID < CHAT_LINE_COLOR_ARRAY_MAX_NUM)
        return rLine.aColor[size_t(iID)];
    return m_kOtherBoardColor;
}

// ---- board settings ----

void CPythonChat::SetBoardState(int iID, int iState)
{
    SChatSet* pSet = __GetChatSetPtr(iID);
    if (!pSet)
        return;
    pSet->m_iBoardState = iState;
    // A view board drops faded lines from its list; the rebuild takes them from the history again.
    ArrangeShowingChat(iID);
}

void CPythonChat::SetPosition(int iID, int ix, int iy)
{
    if (SChatSet* pSet = __GetChatSetPtr(iID))
    {
        // No rebuild is needed, since __PlaceLine reads the position at every update.
        pSet->m_ix = ix;
        pSet->m_iy = iy;
    }
}

void CPythonChat::SetHeight(int iID, int iHeight)
{
    // Stored only: how many lines the list holds changes at the next ArrangeShowingChat.
    if (SChatSet* pSet = __GetChatSetPtr(iID))
        pSet->m_iHeight = iHeight;
}

void CPythonChat::SetStep(int iID, int iStep)
{
    SChatSet* pSet = __GetChatSetPtr(iID);
    if (!pSet)
        return;
    if (iStep == 0)
    {
        TraceError("CPythonChat::SetStep - board %d: a line step of 0 is refused", iID);
        return;
    }
    pSet->m_iStep = iStep;
}

void CPythonChat::ToggleChatMode(int iID, int iMode)
{
    SChatSet* pSet = __GetChatSetPtr(iID);
    if (!pSet || iMode < 0 || size_t(iMode) >= pSet->m_iMode.size())
        return;
    int& rFlag = pSet->m_iMode[size_t(iMode)];
    rFlag = rFlag == 1 ? 0 : 1;
    ArrangeShowingChat(iID);
}

void CPythonChat::EnableChatMode(int iID, int iMode)
{
    SChatSet* pSet = __GetChatSetPtr(iID);
    if (!pSet || iMode < 0 || size_t(iMode) >= pSet->m_iMode.size())
        return;
    pSet->m_iMode[size_t(iMode)] = 1;
    ArrangeShowingChat(iID);
}

void CPythonChat::DisableChatMode(int iID, int iMode)
{
    SChatSet* pSet = __GetChatSetPtr(iID);
    if (!pSet || iMode < 0 || size_t(iMode) >= pSet->m_iMode.size())
        return;
    pSet->m_iMode[size_t(iMode)] = 0;
    ArrangeShowingChat(iID);
}

void CPythonChat::SetEndPos(int iID, float fPos)
{
    SChatSet* pSet = __GetChatSetPtr(iID);
    // NaN has to be stopped here: clamp lets it through, and ArrangeShowingChat would convert it
    // to an integer, which is undefined.
    if (!pSet || std::isnan(fPos))
        return;
    fPos = std::clamp(fPos, 0.0f, 1.0f);
    if (pSet->m_fEndPos == fPos)
        return;
    pSet->m_fEndPos = fPos;
    ArrangeShowingChat(iID);
}

// Counts over the whole history, giving the same number of shown lines that ArrangeShowingChat
// scrolls through. GetVisibleLineCount instead gives the length of the board's present list.
int CPythonChat::GetLineCount(int iID) const
{
    const SChatSet* pSet = GetChatSetPtr(iID);
    if (!pSet)
        return 0;
    return int(std::count_if(m_ChatLineDeque.begin(), m_ChatLineDeque.end(),
                             [&](const SChatLine* pLine) { return IsShownType(pSet->m_iMode, pLine->iType); }));
}

int CPythonChat::GetVisibleLineCount(int iID) const
{
    const SChatSet* pSet = GetChatSetPtr(iID);
    return pSet ? int(pSet->m_ShowingChatLineList.size()) : 0;
}

int CPythonChat::GetLineStep(int iID) const
{
    const SChatSet* pSet = GetChatSetPtr(iID);
    return pSet ? pSet->m_iStep : 0;
}

// ---- colours ----

void CPythonChat::SetChatColor(int iType, int r, int g, int b)
{
    if (iType < 0 || iType >= CHAT_TYPE_MAX_NUM)
        return;
    const auto channel = [](int i) { return float(std::clamp(i, 0, 255)) / 255.0f; };
    // Reaches only lines appended from now on, as AppendChat copies the colour into the line.
    m_akColor[size_t(iType)] = {channel(r), channel(g), channel(b), 1.0f};
}

DWORD CPythonChat::GetChatColor(int iType) const
{
    if (iType < 0 || iType >= CHAT_TYPE_MAX_NUM)
        return c_dwUnknownTypeColor;
    return PackColor(m_akColor[size_t(iType)]);
}

// ---- lines ----

void CPythonChat::AppendChat(int iType, const char* c_szChat)
{
    AppendChat(iType, std::string_view(c_szChat ? c_szChat : ""));
}

void CPythonChat::AppendChat(int iType, std::string_view chat)
{
    CGraphicText* pFont = GetDefaultFont();
    if (!pFont)
    {
        TraceError("CPythonChat::AppendChat - CANNOT_FIND_DEFAULT_FONT");
        return;
    }

    // A pooled line may still hold the values of an earlier one, so every field is set again
    // below.
    SChatLine* pLine = ms_ChatLinePool.Alloc();
    pLine->iType = iType;
    pLine->strChat.assign(chat);
    pLine->Instance.SetValue(chat.data(), chat.size());
    pLine->Instance.SetTextPointer(pFont);
    pLine->Instance.Update();
    pLine->fAppendedTime = GlobalTime();
    const DWORD dwColor = GetChatColor(iType);
    const SColor kColor = {float((dwColor >> 16) & 0xFF) / 255.0f, float((dwColor >> 8) & 0xFF) / 255.0f,
                           float(dwColor & 0xFF) / 255.0f, float(dwColor >> 24) / 255.0f};
    pLine->aColor.fill(kColor);

    m_ChatLineDeque.push_back(pLine);
    // The oldest line leaves the history and all boards before any board receives the new one.
    if (m_ChatLineDeque.size() > CHAT_LINE_MAX_NUM)
        __DropOldestLine();

    for (auto& [iID, rSet] : m_ChatSetMap)
    {
        if (rSet.m_iBoardState == BOARD_STATE_EDIT)
        {
            // The new line can shift which lines belong on a scrolled board, so the selection is
            // made anew with its modes and end position.
            ArrangeShowingChat(iID);
            continue;
        }
        rSet.m_ShowingChatLineList.push_back(pLine);
        if (rSet.m_ShowingChatLineList.size() > CHAT_LINE_MAX_NUM)
            rSet.m_ShowingChatLineList.erase(rSet.m_ShowingChatLineList.begin());
    }
}

// The line goes back to the pool now, so no board may go on listing it: the pool hands it out again.
void CPythonChat::__DropOldestLine()
{
    SChatLine* pOldest = m_ChatLineDeque.front();
    m_ChatLineDeque.pop_front();
    for (auto& [iID, rSet] : m_ChatSetMap)
        std::erase(rSet.m_ShowingChatLineList, pOldest);
    __DestroyChatLine(pOldest);
}

void CPythonChat::AppendChatWithDelay(int iType, std::string_view chat, int iDelay)
{
    // The sum may wrap past 2^32. The due check takes a signed difference, so delays below 2^31 ms
    // still work: due at 0x10 with the clock at 0xFFFFFFF0 leaves 32 ms to wait. Even a delay of 0
    // waits until the clock has moved on.
    m_WaitChatList.push_back({iType, std::string(chat), CurrentMillisecond() + DWORD(iDelay)});
}

void CPythonChat::ArrangeShowingChat(int iID)
{
    SChatSet* pSet = __GetChatSetPtr(iID);
    if (!pSet)
        return;
    TChatLineList& rList = pSet->m_ShowingChatLineList;
    rList.clear();
    if (pSet->m_iStep == 0)
        return;

    // 64-bit: the scripts may set any height and step.
    const int64_t iHeight = pSet->m_iHeight;
    const int64_t iStep = pSet->m_iStep;
    int64_t n = 0;
    for (const SChatLine* pLine : m_ChatLineDeque)
        n += IsShownType(pSet->m_iMode, pLine->iType) ? 1 : 0;

    const int64_t iFit = (iHeight + iStep) / iStep;
    const int64_t iShown = std::min(n, iFit);
    int64_t iStart = iShown + int64_t(std::trunc(double(n - iShown - 1) * double(pSet->m_fEndPos)));
    // With no shown line n - 1 is -1, and the list stays empty.
    iStart = std::min(iStart, n - 1);
    if (iStart < 0)
        return;

    // Walk the shown lines newest first from the start line, gathering until the board is full.
    int64_t iIndex = n;
    int64_t h = c_iFirstLineHeight;
    for (auto it = m_ChatLineDeque.rbegin(); it != m_ChatLineDeque.rend(); ++it)
    {
        if (!IsShownType(pSet->m_iMode, (*it)->iType))
            continue;
        // iIndex numbers the shown lines only, from n - 1 for the newest down to 0, to match
        // iStart.
        if (--iIndex > iStart)
            continue;
        if (iHeight + iStep <= h)
            break;
        rList.push_back(*it);
        h += iStep;
    }
    // __PlaceLine and the fading both expect the oldest line first.
    std::reverse(rList.begin(), rList.end());
}

// ---- per frame ----

void CPythonChat::Update(int iID)
{
    SChatSet* pSet = __GetChatSetPtr(iID);
    if (!pSet)
        return;
    switch (pSet->m_iBoardState)
    {
    case BOARD_STATE_VIEW:
        UpdateViewMode(iID);
        break;
    case BOARD_STATE_EDIT:
        UpdateEditMode(iID);
        break;
    case BOARD_STATE_LOG:
        UpdateLogMode(iID);
        break;
    default:
        break;
    }
    // Runs with the update of any existing board, whatever its state, so delayed lines appear only
    // while some board is being updated.
    __UpdateWaitingChat();
}

// Entry k (from 0, oldest first) of a list of n lines sits n - k steps above the board's y.
void CPythonChat::__PlaceLine(const SChatSet& c_rSet, int iID, size_t k, size_t n, SChatLine& rLine)
{
    // With y 200, step 15 and three lines, they sit at 155, 170 and 185.
    const double dy = double(c_rSet.m_iy) - double(n - k) * double(c_rSet.m_iStep);
    rLine.Instance.SetPosition(float(c_rSet.m_ix), float(dy));
    rLine.Instance.SetColor(PackColor(GetLineColor(rLine, iID)));
    rLine.Instance.Update();
}

void CPythonChat::__PlaceLines(const SChatSet& c_rSet, int iID)
{
    const TChatLineList& c_rList = c_rSet.m_ShowingChatLineList;
    for (size_t k = 0; k < c_rList.size(); ++k)
        __PlaceLine(c_rSet, iID, k, c_rList.size(), *c_rList[k]);
}

void CPythonChat::UpdateViewMode(int iID)
{
    // Update has already found this board, so the lookup cannot give null here.
    SChatSet& rSet = *__GetChatSetPtr(iID);
    const float fNow = GlobalTime();
    TChatLineList& rList = rSet.m_ShowingChatLineList;
    const size_t uCount = rList.size();

    // Faded entries are still placed and coloured this once, then leave the list.
    size_t uKept = 0;
    for (size_t k = 0; k < uCount; ++k)
    {
        SChatLine* pLine = rList[k];
        const size_t uNewer = uCount - k;
        bool isGone = false;
        if (fNow - pLine->fAppendedTime >= c_fFadeStartSeconds || uNewer >= size_t(c_iFadeStartCount))
        {
            float& rAlpha = GetLineColor(*pLine, iID).a;
            // Takes a tenth of what is left at each update, so a line starting at alpha 1 passes
            // the 0.1 limit on the 22nd. The pace follows the number of updates, not the time.
            rAlpha -= rAlpha / 10.0f;
            isGone = rAlpha <= 0.1f;
        }
        __PlaceLine(rSet, iID, k, uCount, *pLine);
        // Compacts the list in place: uKept never passes k, so no entry is overwritten before it
        // is read.
        if (!isGone)
            rList[uKept++] = pLine;
    }
    rList.resize(uKept);
}

// Gives a filled board a soft upper edge. k is how many of the oldest lines are dimmed: five lines
// with height 60 and step 15 give 5 - 5 + 2 = 2. Their target alphas are 0 and 0.5, the rest aim
// for 1, and each update covers a tenth of the distance. While k is 0, every line simply brightens
// by 0.05 up to 1.
void CPythonChat::UpdateEditMode(int iID)
{
    SChatSet& rSet = *__GetChatSetPtr(iID);
    TChatLineList& rList = rSet.m_ShowingChatLineList;
    const int64_t n = int64_t(rList.size());
    const int64_t iStep = rSet.m_iStep != 0 ? rSet.m_iStep : 1;
    const int64_t k = std::max<int64_t>(0, n - (int64_t(rSet.m_iHeight) / iStep + 1) + 2);
    const float fInc = k > 0 ? 1.0f / float(k) : 0.0f;
    float fAcc = 0.0f;
    for (SChatLine* pLine : rList)
    {
        float& rAlpha = GetLineColor(*pLine, iID).a;
        if (k > 0)
        {
            rAlpha += (fAcc - rAlpha) / 10.0f;
            fAcc = std::min(fAcc + fInc, 1.0f);
        }
        else
        {
            rAlpha = std::min(rAlpha + 0.05f, 1.0f);
        }
    }
    __PlaceLines(rSet, iID);
}

void CPythonChat::UpdateLogMode(int iID)
{
    SChatSet& rSet = *__GetChatSetPtr(iID);
    // Only places the lines; their alpha stays as it was.
    __PlaceLines(rSet, iID);
}

void CPythonChat::__UpdateWaitingChat()
{
    const DWORD dwNow = CurrentMillisecond();
    IAbstractChat& rChat = *this;
    for (auto it = m_WaitChatList.begin(); it != m_WaitChatList.end();)
    {
        // Due before now, across the 32-bit wrap of the clock too.
        if (int32_t(it->dwAppendingTime - dwNow) < 0)
        {
            rChat.AppendChat(it->iType, it->strChat.c_str());
            // erase gives the next entry, so the walk goes on. Lines due in the same update appear
            // in the order they were queued, not by due time.
            it = m_WaitChatList.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

// Draws with the positions and colours that Update last set, so Update has to come first in a
// frame.
void CPythonChat::Render(int iID)
{
    const SChatSet* pSet = GetChatSetPtr(iID);
    if (!pSet)
        return;
    CTextBatch batch;
    for (SChatLine* pLine : pSet->m_ShowingChatLineList)
        pLine->Instance.Render();
}

// ---- ignore set ----

void CPythonChat::IgnoreCharacter(std::string_view name)
{
    // Works as a toggle: a second call with the same name stops ignoring it.
    const auto it = m_IgnoreCharacterSet.find(name);
    if (it != m_IgnoreCharacterSet.end())
        m_IgnoreCharacterSet.erase(it);
    else
        m_IgnoreCharacterSet.emplace(name);
}

bool CPythonChat::IsIgnoreCharacter(std::string_view name) const
{
    return m_IgnoreCharacterSet.find(name) != m_IgnoreCharacterSet.end();
}

// ---- whispers ----

CWhisper* CPythonChat::CreateWhisper(std::string_view name)
{
    // One conversation per name: an open one is returned as it is. The map owns it, so the pointer
    // holds only until ClearWhisper or Destroy.
    const auto it = m_WhisperMap.find(name);
    if (it != m_WhisperMap.end())
        return it->second;
    CWhisper* pWhisper = CWhisper::New();
    m_WhisperMap.emplace(std::string(name), pWhisper);
    return pWhisper;
}

void CPythonChat::AppendWhisper(int iType, std::string_view name, std::string_view chat)
{
    // A whisper from a new partner opens the conversation by itself.
    CreateWhisper(name)->AppendChat(iType, chat);
}

void CPythonChat::ClearWhisper(std::string_view name)
{
    const auto it = m_WhisperMap.find(name);
    if (it == m_WhisperMap.end())
        return;
    // The conversation goes back to its pool first, because erasing invalidates the iterator that
    // leads to it.
    CWhisper::Delete(it->second);
    m_WhisperMap.erase(it);
}

bool CPythonChat::GetWhisper(std::string_view name, CWhisper** ppWhisper) const
{
    // On a miss *ppWhisper is left untouched, so callers must test the result before using it.
    const auto it = m_WhisperMap.find(name);
    if (it == m_WhisperMap.end())
        return false;
    *ppWhisper = it->second;
    return true;
}

void CPythonChat::InitWhisper(PyObject* poInterface)
{
    // The names first: a handler may clear or open conversations while it is called.
    std::vector<std::string> names;
    names.reserve(m_WhisperMap.size());
    for (const auto& [strName, pWhisper] : m_WhisperMap)
        names.push_back(strName);
    // The "N" format takes over the string's reference instead of adding one, so nothing is
    // released here.
    for (const std::string& c_rstrName : names)
        PyCallMethod(poInterface, "MakeWhisperButton", Py_BuildValue("(N)", Py_BuildCodePageString(c_rstrName)));
}
