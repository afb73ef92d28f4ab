#pragma once
// One running dialogue script: its box, its lines and where its script stands.
#include "features/event/PythonEventManager.h"

#include <cstdint>
#include <vector>

struct CPythonEventManager::SEventSet
{
    // A closed line: its place in the box and its text.
    struct SScriptTextLine
    {
        int ixLocal = 0;
        int iyLocal = 0;
        CGraphicTextInstance* pInstance = nullptr;
    };
    // The countdown shown in the line that was current at CONFIRM_WAIT.
    struct SConfirmWait
    {
        bool isOn = false;
        CGraphicTextInstance* pInstance = nullptr;
        int64_t iEndTime = 0; // whole seconds of the system millisecond clock
    };

    virtual ~SEventSet() = default;

    int ix = 0;
    int iy = 0;
    int iWidth = 0;
    int iyLocal = 0; // where the next line starts inside the box
    bool isWaiting = false;
    int iDelay = 0;
    int iCurrentLetter = 0; // bytes in the current line
    float fColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};

    std::string strCurrentLine;
    CGraphicTextInstance* pCurrentTextLine = nullptr;
    std::vector<SScriptTextLine> ScriptTextLineList; // oldest first
    SConfirmWait kConfirmWait;

    CScriptGroup ScriptGroup;

    int iVisibleStartLine = 0;
    int iVisibleLineCount = BOX_VISIBLE_LINE_COUNT;
    int iAdjustLine = 0;       // two for every next or done button
    int iLetterSpeed = 10;     // ms per letter
    int iRestrictedCount = 30; // letters per line
    bool isTextCenterMode = false;
    bool isLock = false; // set by the fades until the script ends the event process

    CPythonWeakRef poEventHandler;
    // Changes with every registration, so a slot that was cleared and filled again is told apart.
    DWORD dwSerial = 0;
};
