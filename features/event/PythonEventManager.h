#pragma once
// Plays quest and NPC dialogue scripts: each registered script runs in an event set, a text box that types its text
// out letter by letter, wraps and colours it, and at the script's commands calls its window (the handler), the
// quest interface window, the camera and the atlas. Sets are addressed by index (their slot).
//
// Handlers may call back in (clear sets, destroy everything, register more): the engine works by index and checks
// the slot again after every call, sets cleared during a call go back to the pool once the outermost call returns,
// and a destroy asked for during a call happens then too.
#include "foundation/base/FunctionRef.h"
#include "foundation/base/Pool.h"
#include "foundation/base/Singleton.h"
#include "foundation/python/PythonApi.h"
#include "foundation/python/PythonWeakRef.h"
#include "foundation/text/ScriptGroup.h"
#include "graphics/text/GraphicTextInstance.h"
#include "platform/Types.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

class CPythonEventManager : public CSingleton<CPythonEventManager>
{
public:
    struct SEventSet;

    enum
    {
        BOX_VISIBLE_LINE_COUNT = 5,
    };
    enum EButtonType
    {
        BUTTON_TYPE_NEXT,
        BUTTON_TYPE_DONE,
        BUTTON_TYPE_CANCEL,
    };
    enum EEventType
    {
        EVENT_TYPE_LETTER,
        EVENT_TYPE_COLOR,
        EVENT_TYPE_DELAY,
        EVENT_TYPE_ENTER,
        EVENT_TYPE_WAIT,
        EVENT_TYPE_CLEAR,
        EVENT_TYPE_QUESTION,
        EVENT_TYPE_NEXT,
        EVENT_TYPE_DONE,
        EVENT_TYPE_LEFT_IMAGE,
        EVENT_TYPE_TOP_IMAGE,
        EVENT_TYPE_BACKGROUND_IMAGE,
        EVENT_TYPE_IMAGE,
        EVENT_TYPE_ADD_MAP_SIGNAL,
        EVENT_TYPE_CLEAR_MAP_SIGNAL,
        EVENT_TYPE_SET_MESSAGE_POSITION,
        EVENT_TYPE_ADJUST_MESSAGE_POSITION,
        EVENT_TYPE_SET_CENTER_MAP_POSITION,
        EVENT_TYPE_QUEST_BUTTON,
        EVENT_TYPE_QUEST_BUTTON_CLOSE,
        EVENT_TYPE_SLEEP,
        EVENT_TYPE_SET_CAMERA,
        EVENT_TYPE_BLEND_CAMERA,
        EVENT_TYPE_RESTORE_CAMERA,
        EVENT_TYPE_FADE_OUT,
        EVENT_TYPE_FADE_IN,
        EVENT_TYPE_WHITE_OUT,
        EVENT_TYPE_WHITE_IN,
        EVENT_TYPE_CLEAR_TEXT,
        EVENT_TYPE_TEXT_HORIZONTAL_ALIGN_CENTER,
        EVENT_TYPE_TITLE_IMAGE,
        EVENT_TYPE_RUN_CINEMA,
        EVENT_TYPE_DUNGEON_RESULT,
        EVENT_TYPE_ITEM_NAME,
        EVENT_TYPE_MONSTER_NAME,
        EVENT_TYPE_COLOR256,
        EVENT_TYPE_WINDOW_SIZE,
        EVENT_TYPE_INPUT,
        EVENT_TYPE_CONFIRM_WAIT,
        EVENT_TYPE_END_CONFIRM_WAIT,
        EVENT_TYPE_INSERT_IMAGE,
        EVENT_TYPE_SELECT_ITEM,
        EVENT_TYPE_COUNT,
    };

    CPythonEventManager();
    ~CPythonEventManager() override;
    CPythonEventManager(const CPythonEventManager&) = delete;
    CPythonEventManager& operator=(const CPythonEventManager&) = delete;

    // The set's index, or -1 when the file cannot be read or the script is refused.
    int RegisterEventSet(const char* c_szFileName);
    // The same for a text; a text that starts with [RUN_CINEMA value;file] registers that file instead.
    int RegisterEventSetFromString(std::string_view script);
    void ClearEventSet(int iIndex);

    void SetRestrictedCount(int iIndex, int iCount);
    void SetEventHandler(int iIndex, PyObject* poHandler);
    void SetEventSetWidth(int iIndex, int iWidth);
    int GetEventSetLocalYPosition(int iIndex) const;
    void AddEventSetLocalYPosition(int iIndex, int iAmount);
    // x 0 centres the line; any other x puts the middle of the text at x - 20 from the box's left edge.
    void InsertText(int iIndex, std::string_view text, int ix);

    // Once a frame for every shown set: places its lines and runs its script for the frame's elapsed time.
    void UpdateEventSet(int iIndex, int ix, int iy);
    void RenderEventSet(int iIndex);

    void Skip(int iIndex);
    bool IsWait(int iIndex) const;
    void EndEventProcess(int iIndex);
    // Checks the index's range only: an answer goes out for an empty slot too.
    void SelectAnswer(int iIndex, int iAnswer);

    void SetVisibleStartLine(int iIndex, int iLine);
    int GetVisibleStartLine(int iIndex) const;
    // Always shows 30 lines: the quest script receiver relies on it.
    void SetVisibleLineCount(int iIndex, int iCount);
    int GetLineCount(int iIndex) const;

    void SetInterfaceWindow(PyObject* poInterface);
    // Formatted with the remaining seconds of a confirm wait (one d or i conversion; anything else is text).
    void SetLeftTimeString(std::string_view format);
    const std::string& GetLeftTimeString() const { return m_strLeftTimeFormat; }

    void Destroy();

    // The set in the slot, or null. For tests and tools.
    const SEventSet* GetEventSetPtr(int iIndex) const;
    // The command's id, or -1 when the name is not a command.
    int GetCommandId(const std::string& c_rstrName) const;

private:
    using FBuildArgs = TFunctionRef<PyObject*()>;

    SEventSet* __GetSet(int iIndex) const;
    // The set of the slot for a setter that logs why there is none: an index outside the slots, or an empty slot.
    SEventSet* __GetSetToChange(int iIndex, const char* c_szOperation) const;
    // Whether the slot still holds the set that had this serial.
    bool __IsSameSet(int iIndex, DWORD dwSerial) const;
    int __StoreEventSet(SEventSet* pSet);
    void __ResetEventSet(SEventSet* pSet);
    void __ReleaseEventSet(SEventSet* pSet);
    void __ClearLines(SEventSet* pSet);
    void __DestroyPools();

    // Calls the set's handler; false when the set is gone afterwards.
    bool __CallHandler(int iIndex, DWORD dwSerial, const char* c_szMethod, FBuildArgs fnBuildArgs);
    void __CallInterface(const char* c_szMethod, FBuildArgs fnBuildArgs);
    void __CallObject(const CPythonWeakRef& c_rkObject, const char* c_szMethod, FBuildArgs fnBuildArgs);

    // One command of the set's script; false when the set is gone afterwards.
    bool __ProcessEventSet(int iIndex);
    bool __ProcessCommand(int iIndex, int iCommand, bool isClosing, const CScriptGroup::SCmd& c_rkCommand);
    void __AppendToCurrentLine(SEventSet* pSet, const std::string& c_rstrText);
    void __EndConfirmWaits();

    void __RefreshLinePosition(SEventSet* pSet);
    // Closes the current line and starts a new one.
    void __InsertLine(SEventSet* pSet, bool isCenter = false, int iXOffset = 0);
    void __StartCurrentLine(SEventSet* pSet, bool isCenter);

    std::map<std::string, int, std::less<>> m_EventTypeMap;
    std::vector<SEventSet*> m_EventSetVector;
    CDynamicPool<SEventSet> m_EventSetPool;
    CDynamicPool<CGraphicTextInstance> m_ScriptTextLinePool;
    CPythonWeakRef m_poInterfaceWindow;
    std::string m_strLeftTimeFormat;

    DWORD m_dwNextSerial = 0;
    int m_iCallDepth = 0;
    std::vector<SEventSet*> m_deferredReleases;
    bool m_isDestroyPending = false;
};
