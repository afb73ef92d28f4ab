/*
 * Loads the game's cursor pictures, switches between them and shows or hides the pointer. In
 * hardware mode Windows draws the cursor from handles kept by cursor number, so CreateCursors has
 * to come before SetCursorNum, which refuses a number without a handle. In software mode the
 * system cursor is blank and the Python mouse handler, if set, is told of each change.
 */
#include "app/application/PythonApplication.h"
#include "foundation/python/PythonUtils.h"
#include "platform/cursor/Cursor.h"

#include <array>

namespace
{
// The cursor resource of each cursor number; attack and target share one picture, as do chair and magic.
constexpr std::array<WORD, CPythonApplication::CURSOR_SHAPE_COUNT> c_awCursorResources = {
    102, 104, 104, 109, 107, 108, 106, 105, 105, 110, 111, 112, 113, 114, 115,
};
constexpr int c_iCursorSize = 32;
} // namespace

bool CPythonApplication::CreateCursors()
{
    m_bCursorVisible = TRUE;
    m_bLiarCursorOn = false;
    // The old handles go first: emplace keeps an existing entry, so a second call would otherwise
    // lose the new handles.
    DestroyCursors();
    for (int i = 0; i < CURSOR_SHAPE_COUNT; ++i)
    {
        auto hCursor = static_cast<HCURSOR>(LoadImageA(ms_hInstance, MAKEINTRESOURCEA(c_awCursorResources[size_t(i)]),
                                                       IMAGE_CURSOR, c_iCursorSize, c_iCursorSize, LR_VGACOLOR));
        // The cursors loaded before a failure stay in the map until the next DestroyCursors.
        if (!hCursor)
            return false;
        m_CursorHandleMap.emplace(i, hCursor);
    }
    return true;
}

void CPythonApplication::DestroyCursors()
{
    // The handles were loaded without LR_SHARED, so they are this object's to destroy.
    for (const auto& [iNum, hCursor] : m_CursorHandleMap)
        DestroyCursor(hCursor);
    m_CursorHandleMap.clear();
    m_hCurrentCursor = nullptr;
}

bool CPythonApplication::IsBaseCursor(int iCursorNum)
{
    switch (iCursorNum)
    {
    case CURSOR_SHAPE_NORMAL:
    case CURSOR_SHAPE_ATTACK:
    case CURSOR_SHAPE_TARGET:
    case CURSOR_SHAPE_MAGIC:
    case CURSOR_SHAPE_BUY:
    case CURSOR_SHAPE_SELL:
        return true;
    default:
        return false;
    }
}

bool CPythonApplication::SetCursorNum(int iCursorNum)
{
    // A temporary cursor gives way to the base cursor it replaced.
    if (iCursorNum != CURSOR_SHAPE_NORMAL)
    {
        // Only a base cursor is remembered, so a chain of temporary ones still leads back to it:
        // BUY, then two temporary cursors, then NORMAL ends at BUY. From a base cursor, NORMAL is
        // taken as it is.
        if (IsBaseCursor(m_iCursorNum))
            m_iContinuousCursorNum = m_iCursorNum;
    }
    else if (!IsBaseCursor(m_iCursorNum))
    {
        iCursorNum = m_iContinuousCursorNum;
    }

    if (m_iCursorMode == CURSOR_MODE_HARDWARE)
    {
        const auto it = m_CursorHandleMap.find(iCursorNum);
        if (it == m_CursorHandleMap.end())
            return false;
        ::SetCursor(it->second);
        m_hCurrentCursor = it->second;
    }

    m_iCursorNum = iCursorNum;
    if (PyObject* poHandler = m_poMouseHandler.Get())
        PyCallMethod(poHandler, "ChangeCursor", Py_BuildValue("(i)", m_iCursorNum));
    return true;
}

void CPythonApplication::SetCursorVisible(BOOL bFlag, bool bLiarCursorOn)
{
    m_bCursorVisible = bFlag;
    m_bLiarCursorOn = bLiarCursorOn;
    if (m_iCursorMode == CURSOR_MODE_SOFTWARE)
        return;
    if (bFlag)
    {
        // ShowCursor moves a counter and the pointer shows while it is 0 or more, so the loop runs
        // until the sign is right, however many calls came before.
        while (ShowCursor(TRUE) < 0)
        {
        }
    }
    else
    {
        while (ShowCursor(FALSE) >= 0)
        {
        }
    }
}

void CPythonApplication::SetCursorMode(int iMode)
{
    switch (iMode)
    {
    case CURSOR_MODE_HARDWARE:
        m_iCursorMode = CURSOR_MODE_HARDWARE;
        ShowCursor(TRUE);
        break;
    case CURSOR_MODE_SOFTWARE:
        // The scripts draw the cursor.
        m_iCursorMode = CURSOR_MODE_SOFTWARE;
        ::SetCursor(nullptr);
        ShowCursor(FALSE);
        break;
    default:
        break;
    }
}

int CPythonApplication::GetCursorMode() const
{
    return m_iCursorMode == CURSOR_MODE_SOFTWARE ? CURSOR_MODE_SOFTWARE : CURSOR_MODE_HARDWARE;
}
