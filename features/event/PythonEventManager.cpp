/*
 * Keeps dialogue sets in a slot vector and governs their lifetime. A script is parsed into a
 * pooled set, reset and stored in the first empty slot, whose position is the index that other
 * code passes back in. Each reset also gives the set a new serial, by which code that has called
 * into Python tells whether the slot still holds the same set. Calls to the handler and the
 * interface window go through __CallObject, which counts nesting: while the count is above zero,
 * cleared sets are parked and the pools stay up, and the outermost call finishes that work on
 * return.
 */
#include "features/event/PythonEventManager.h"

#include "features/event/EventSet.h"
#include "features/shop/PrivateShopSender.h"
#include "foundation/base/Path.h"
#include "foundation/base/Saturate.h"
#include "foundation/file/MappedFile.h"
#include "foundation/log/Debug.h"
#include "foundation/pack/VeskPackManager.h"
#include "foundation/python/PythonUtils.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace
{
// The position of a name is its id, so the order has to follow EEventType exactly even where the
// spellings differ: "ITEM" stands at 33, the value of EVENT_TYPE_ITEM_NAME. A surplus name does
// not compile, but a missing one leaves a null pointer at the end, which the constructor would
// turn into a std::string.
constexpr std::array<const char*, CPythonEventManager::EVENT_TYPE_COUNT> c_aszEventTypeNames = {
    "LETTER",       "COLOR",       "DELAY",          "ENTER",          "WAIT",
    "CLEAR",        "QUESTION",    "NEXT",           "DONE",           "LEFTIMAGE",
    "TOPIMAGE",     "BGIMAGE",     "IMAGE",          "ADDMAPSIGNAL",   "CLEARMAPSIGNAL",
    "SETMSGPOS",    "ADJMSGPOS",   "SETCMAPPOS",     "QUESTBUTTON",    "QUESTBUTTON_CLOSE",
    "SLEEP",        "SET_CAMERA",  "BLEND_CAMERA",   "RESTORE_CAMERA", "FADE_OUT",
    "FADE_IN",      "WHITE_OUT",   "WHITE_IN",       "CLEAR_TEXT",     "TEXT_HORIZONTAL_ALIGN_CENTER",
    "TITLE_IMAGE",  "RUN_CINEMA",  "DUNGEON_RESULT", "ITEM",           "MOB",
    "COLOR256",     "WINDOW_SIZE", "INPUT",          "CONFIRM_WAIT",   "END_CONFIRM_WAIT",
    "INSERT_IMAGE", "SELECT_ITEM",
};

// "남은 시간 : %d초" in code page 949.
constexpr const char* c_szDefaultLeftTimeFormat = "\xB3\xB2\xC0\xBA \xBD\xC3\xB0\xA3 : %d\xC3\xCA";

// Takes off one leading slash, so that "/RUN_CINEMA" and "RUN_CINEMA" compare equal. The result
// points into the caller's text and must not outlive it.
std::string_view WithoutClosingSlash(std::string_view name)
{
    if (!name.empty() && name.front() == '/')
        name.remove_prefix(1);
    return name;
}
} // namespace

CPythonEventManager::CPythonEventManager() : m_strLeftTimeFormat(c_szDefaultLeftTimeFormat)
{
    for (size_t i = 0; i < c_aszEventTypeNames.size(); ++i)
        m_EventTypeMap.emplace(c_aszEventTypeNames[i], int(i));
}

CPythonEventManager::~CPythonEventManager()
{
    // With the count at zero, Destroy takes its immediate branch. Otherwise it would only park the
    // sets for a returning call, and this object would be gone before that.
    m_iCallDepth = 0;
    Destroy();
}

int CPythonEventManager::GetCommandId(const std::string& c_rstrName) const
{
    const auto it = m_EventTypeMap.find(c_rstrName);
    return it == m_EventTypeMap.end() ? -1 : it->second;
}

// The quiet lookup: an index outside the slots and an emptied slot both give null, so callers can
// treat a stale index as nothing to do. __GetSetToChange is the variant that logs.
CPythonEventManager::SEventSet* CPythonEventManager::__GetSet(int iIndex) const
{
    if (iIndex < 0 || size_t(iIndex) >= m_EventSetVector.size())
        return nullptr;
    return m_EventSetVector[size_t(iIndex)];
}

CPythonEventManager::SEventSet* CPythonEventManager::__GetSetToChange(int iIndex, const char* c_szOperation) const
{
    if (iIndex < 0 || size_t(iIndex) >= m_EventSetVector.size())
    {
        TraceError("CPythonEventManager::%s iIndex=%d is out of range (%zu slots)", c_szOperation, iIndex,
                   m_EventSetVector.size());
        return nullptr;
    }
    SEventSet* pSet = m_EventSetVector[size_t(iIndex)];
    if (!pSet)
        TraceError("CPythonEventManager::%s m_EventSetVector[iIndex=%d]==NULL", c_szOperation, iIndex);
    return pSet;
}

const CPythonEventManager::SEventSet* CPythonEventManager::GetEventSetPtr(int iIndex) const
{
    return __GetSet(iIndex);
}

// The serial is compared because an address proves nothing: a set given back to the pool may be
// handed out again for another script, and __ResetEventSet numbers it anew.
bool CPythonEventManager::__IsSameSet(int iIndex, DWORD dwSerial) const
{
    const SEventSet* pSet = __GetSet(iIndex);
    return pSet && pSet->dwSerial == dwSerial;
}

int CPythonEventManager::RegisterEventSet(const char* c_szFileName)
{
    CVeskPackManager* pPackManager = CVeskPackManager::InstancePtr();
    if (!c_szFileName || !pPackManager)
        return -1;
    CMappedFile file;
    const void* pvData = nullptr;
    if (!pPackManager->Get(file, c_szFileName, &pvData) || !pvData)
        return -1;
    // The length comes from the file, so the script needs no terminating null.
    const std::string_view script(static_cast<const char*>(pvData), file.Size());

    SEventSet* pSet = m_EventSetPool.Alloc();
    if (!pSet)
        return -1;
    if (!pSet->ScriptGroup.Create(script))
    {
        // The set has no slot yet, so a refused script must give it back here; nothing else refers
        // to it.
        __ReleaseEventSet(pSet);
        return -1;
    }
    return __StoreEventSet(pSet);
}

int CPythonEventManager::RegisterEventSetFromString(std::string_view script)
{
    SEventSet* pSet = m_EventSetPool.Alloc();
    if (!pSet)
        return -1;
    if (!pSet->ScriptGroup.Create(script))
    {
        __ReleaseEventSet(pSet);
        return -1;
    }

    CScriptGroup::SCmd kFirst;
    if (pSet->ScriptGroup.ReadCmd(kFirst) && WithoutClosingSlash(kFirst.name) == "RUN_CINEMA")
    {
        // The set built for the text goes back first, because RegisterEventSet allocates its own
        // for the file.
        __ReleaseEventSet(pSet);
        std::string strScene;
        // The first argument named value wins; later ones are not looked at.
        for (const CScriptGroup::SArgument& c_rkArgument : kFirst.argList)
            if (c_rkArgument.strName == "value")
            {
                strScene = c_rkArgument.strValue;
                break;
            }
        // The scene name comes from the server: it must stay inside the client's folder.
        if (!IsInsideClientFolder(strScene))
        {
            TraceError("CPythonEventManager::RegisterEventSetFromString - RUN_CINEMA scene \"%s\" leaves the client "
                       "folder",
                       strScene.c_str());
            return -1;
        }
        return RegisterEventSet(strScene.c_str());
    }
    return __StoreEventSet(pSet);
}

// Takes over the set and returns its index, or gives it back to the pool and returns -1. Filling
// the lowest gap leaves the other indices as they are: with slots A, null, C the new set gets 1,
// and with all three taken it is appended as 3.
int CPythonEventManager::__StoreEventSet(SEventSet* pSet)
{
    pSet->poEventHandler.Clear();
    // Nulled before the reset, because __ClearLines in there gives back whatever this pointer
    // holds.
    pSet->pCurrentTextLine = nullptr;
    __ResetEventSet(pSet);

    for (size_t i = 0; i < m_EventSetVector.size(); ++i)
        if (!m_EventSetVector[i])
        {
            m_EventSetVector[i] = pSet;
            return int(i);
        }
    // Indices are handed out as int, so the vector must not grow past what an int can number.
    if (m_EventSetVector.size() >= size_t(std::numeric_limits<int>::max()))
    {
        __ReleaseEventSet(pSet);
        return -1;
    }
    m_EventSetVector.push_back(pSet);
    return int(m_EventSetVector.size() - 1);
}

void CPythonEventManager::__ResetEventSet(SEventSet* pSet)
{
    pSet->ix = 0;
    pSet->iy = 0;
    pSet->iWidth = 0;
    pSet->iyLocal = 0;
    pSet->isWaiting = false;
    pSet->iDelay = 0;
    pSet->iCurrentLetter = 0;
    pSet->fColor[0] = pSet->fColor[1] = pSet->fColor[2] = pSet->fColor[3] = 1.0f;
    pSet->strCurrentLine.clear();
    __ClearLines(pSet);
    pSet->kConfirmWait = {};
    pSet->iVisibleStartLine = 0;
    pSet->iVisibleLineCount = BOX_VISIBLE_LINE_COUNT;
    pSet->iAdjustLine = 0;
    pSet->iLetterSpeed = 10;
    pSet->iRestrictedCount = 30;
    pSet->isTextCenterMode = false;
    pSet->isLock = false;
    pSet->dwSerial = ++m_dwNextSerial;
    // Has to come after __ClearLines, which would otherwise give the new line straight back to the
    // pool.
    __StartCurrentLine(pSet, false);
}

// Gives every text instance of the set back to the pool; a confirm wait showing one of them forgets it.
void CPythonEventManager::__ClearLines(SEventSet* pSet)
{
    const auto Give = [&](CGraphicTextInstance* pInstance)
    {
        if (!pInstance)
            return;
        // The confirm wait only borrows the pointer. Left in place, it would refer to an instance
        // the pool may already have handed to another line.
        if (pSet->kConfirmWait.pInstance == pInstance)
            pSet->kConfirmWait.pInstance = nullptr;
        pInstance->Destroy();
        m_ScriptTextLinePool.Free(pInstance);
    };
    for (const SEventSet::SScriptTextLine& c_rkLine : pSet->ScriptTextLineList)
        Give(c_rkLine.pInstance);
    // With the list empty and the current line null, a second call finds nothing to give back, so
    // no instance is freed twice.
    pSet->ScriptTextLineList.clear();
    Give(pSet->pCurrentTextLine);
    pSet->pCurrentTextLine = nullptr;
}

// The slot vector is not touched here, so the caller must already have taken the set out of its
// slot, or never have stored it.
void CPythonEventManager::__ReleaseEventSet(SEventSet* pSet)
{
    __ClearLines(pSet);
    pSet->strCurrentLine.clear();
    pSet->iCurrentLetter = 0;
    pSet->kConfirmWait = {};
    pSet->poEventHandler.Clear();
    pSet->ScriptGroup.Create({});
    m_EventSetPool.Free(pSet);
}

void CPythonEventManager::ClearEventSet(int iIndex)
{
    SEventSet* pSet = __GetSet(iIndex);
    if (!pSet)
        return;
    // The slot is emptied at once, even during a call. Lookups by index then miss the set,
    // __IsSameSet answers false, and the same callback can already fill the slot again.
    m_EventSetVector[size_t(iIndex)] = nullptr;
    // During a callback the set may be the one running a command: it goes back once the call returns.
    if (m_iCallDepth > 0)
        m_deferredReleases.push_back(pSet);
    else
        __ReleaseEventSet(pSet);
}

void CPythonEventManager::Destroy()
{
    std::vector<SEventSet*> sets;
    // After the swap there are no slots, so each old index is out of range at once, even when the
    // sets themselves have to wait for a call to return.
    sets.swap(m_EventSetVector);
    if (m_iCallDepth > 0)
    {
        for (SEventSet* pSet : sets)
            if (pSet)
                m_deferredReleases.push_back(pSet);
        m_isDestroyPending = true;
        return;
    }
    // Sets can still be parked here when the destructor has forced the call depth to zero.
    for (SEventSet* pSet : m_deferredReleases)
        __ReleaseEventSet(pSet);
    m_deferredReleases.clear();
    for (SEventSet* pSet : sets)
        if (pSet)
            __ReleaseEventSet(pSet);
    // Comes last, since releasing the sets still hands objects back to both pools.
    __DestroyPools();
}

void CPythonEventManager::__DestroyPools()
{
    m_isDestroyPending = false;
    m_EventSetPool.Destroy();
    m_ScriptTextLinePool.Destroy();
}

// Arguments come from a builder, not a ready tuple, so nothing is built when the object no longer
// exists.
void CPythonEventManager::__CallObject(const CPythonWeakRef& c_rkObject, const char* c_szMethod, FBuildArgs fnBuildArgs)
{
    python::PyObjectPtr object(c_rkObject.GetObject());
    if (!object)
        return;
    PyObject* poArgs = fnBuildArgs();
    if (!poArgs)
    {
        // The failure goes no further than this function, so the pending Python error is cleared;
        // it would otherwise surface in some unrelated later call.
        PyErr_Clear();
        return;
    }
    ++m_iCallDepth;
    PyCallMethod(object.get(), c_szMethod, poArgs);
    // Only the outermost call goes on from here. If a handler triggers a second call, the depth is
    // 2; the inner return brings it to 1 and leaves, the outer one brings it to 0 and releases the
    // parked sets.
    if (--m_iCallDepth > 0)
        return;
    std::vector<SEventSet*> releases;
    releases.swap(m_deferredReleases);
    // Must precede the pending destroy below, which takes down the pools these sets return to.
    for (SEventSet* pSet : releases)
        __ReleaseEventSet(pSet);
    if (!m_isDestroyPending)
        return;
    m_isDestroyPending = false;
    // Sets registered after the destroy, during the same call, keep the pools alive until the next one.
    if (std::all_of(m_EventSetVector.begin(), m_EventSetVector.end(), [](const SEventSet* p) { return !p; }))
        __DestroyPools();
}

bool CPythonEventManager::__CallHandler(int iIndex, DWORD dwSerial, const char* c_szMethod, FBuildArgs fnBuildArgs)
{
    const SEventSet* pSet = __GetSet(iIndex);
    // False here means that no call was made, because the set had gone before it.
    if (!pSet || pSet->dwSerial != dwSerial)
        return false;
    __CallObject(pSet->poEventHandler, c_szMethod, fnBuildArgs);
    // pSet may be dangling by now, as the outermost call releases the sets cleared during it. The
    // slot is therefore looked up again, and callers holding a set pointer have to fetch it anew
    // too.
    return __IsSameSet(iIndex, dwSerial);
}

void CPythonEventManager::__CallInterface(const char* c_szMethod, FBuildArgs fnBuildArgs)
{
    __CallObject(m_poInterfaceWindow, c_szMethod, fnBuildArgs);
}

void CPythonEventManager::SetRestrictedCount(int iIndex, int iCount)
{
    SEventSet* pSet = __GetSetToChange(iIndex, "SetRestrictedCount");
    if (!pSet)
        return;
    pSet->iRestrictedCount = iCount;
}

void CPythonEventManager::SetEventHandler(int iIndex, PyObject* poHandler)
{
    SEventSet* pSet = __GetSetToChange(iIndex, "SetEventHandler");
    if (!pSet)
        return;
    if (!pSet->poEventHandler.Set(poHandler))
        TraceError("CPythonEventManager::SetEventHandler - the handler cannot be weakly referenced");
}

void CPythonEventManager::SetEventSetWidth(int iIndex, int iWidth)
{
    if (SEventSet* pSet = __GetSet(iIndex))
        pSet->iWidth = iWidth;
}

int CPythonEventManager::GetEventSetLocalYPosition(int iIndex) const
{
    const SEventSet* pSet = __GetSet(iIndex);
    return pSet ? pSet->iyLocal : 0;
}

void CPythonEventManager::AddEventSetLocalYPosition(int iIndex, int iAmount)
{
    if (SEventSet* pSet = __GetSet(iIndex))
        pSet->iyLocal = SaturateAdd(pSet->iyLocal, iAmount);
}

// A waiting set is let go with its delay back at zero; a running one gets -1000 in place of
// whatever delay was left. Two skips in a row on a waiting set thus take first one branch, then
// the other.
void CPythonEventManager::Skip(int iIndex)
{
    SEventSet* pSet = __GetSet(iIndex);
    if (!pSet)
        return;
    if (pSet->isWaiting)
    {
        pSet->isWaiting = false;
        pSet->iDelay = 0;
    }
    else
        pSet->iDelay = -1000;
}

bool CPythonEventManager::IsWait(int iIndex) const
{
    const SEventSet* pSet = __GetSet(iIndex);
    return pSet && pSet->isWaiting;
}

void CPythonEventManager::EndEventProcess(int iIndex)
{
    if (SEventSet* pSet = __GetSet(iIndex))
        pSet->isLock = false;
}

void CPythonEventManager::SelectAnswer(int iIndex, int iAnswer)
{
    if (iIndex < 0 || size_t(iIndex) >= m_EventSetVector.size())
        return;
    // The index only decides whether to send: the packet call carries the answer alone. Without a
    // sender object the answer is dropped.
    if (IPrivateShopSender* pSender = IPrivateShopSender::InstancePtr())
        pSender->SendScriptAnswerPacket(iAnswer);
}

void CPythonEventManager::SetVisibleStartLine(int iIndex, int iLine)
{
    SEventSet* pSet = __GetSet(iIndex);
    if (!pSet)
        return;
    // Unsigned: a negative line is far above the count.
    if (size_t(unsigned(iLine)) > pSet->ScriptTextLineList.size())
        return;
    // A line equal to the count is accepted, which starts the view just past the last closed line.
    // With 4 closed lines, 0 to 4 are taken, while 5 and -1 leave the old start in place.
    pSet->iVisibleStartLine = iLine;
}

int CPythonEventManager::GetVisibleStartLine(int iIndex) const
{
    const SEventSet* pSet = __GetSet(iIndex);
    return pSet ? pSet->iVisibleStartLine : 0;
}

void CPythonEventManager::SetVisibleLineCount(int iIndex, int /*iCount*/)
{
    if (SEventSet* pSet = __GetSet(iIndex))
        pSet->iVisibleLineCount = 30;
}

int CPythonEventManager::GetLineCount(int iIndex) const
{
    const SEventSet* pSet = __GetSet(iIndex);
    if (!pSet)
        return 0;
    // Counts closed lines only, not the one still being typed. Seven closed lines and one next
    // button, which adds two, give 9. The sum is made in 64 bits so that it cannot overflow before
    // it is narrowed.
    return SaturateInt<int>(int64_t(pSet->ScriptTextLineList.size()) + pSet->iAdjustLine);
}

void CPythonEventManager::SetInterfaceWindow(PyObject* poInterface)
{
    if (!m_poInterfaceWindow.Set(poInterface))
        TraceError("CPythonEventManager::SetInterfaceWindow - the window cannot be weakly referenced");
}

void CPythonEventManager::SetLeftTimeString(std::string_view format)
{
    m_strLeftTimeFormat = format;
}
