// Module wndMgr: the functions of slot and grid slot windows.
#include "foundation/log/Debug.h"
#include "foundation/python/PythonUtils.h"
#include "foundation/python/ScriptHandles.h"
#include "graphics/image/GraphicImage.h"
#include "ui/module/ScriptArgs.h"
#include "ui/module/SlotWindowModuleFunctions.h"
#include "ui/module/WindowArgument.h"
#include "ui/slot/GridSlotWindow.h"
#include "ui/window/WindowManager.h"

using UI::CGridSlotWindow;
using UI::CSlotWindow;
using UI::CWindow;
using ui::script::ReadArgsFrom;

namespace
{
// Gives the interface scripts their operations on slot and grid slot windows. Most functions go
// through WithSlotWindow, which finds the window named by item 0, checks its kind with
// GetKindArgument, reads the remaining items into the caller's locals and then runs a body;
// CallWithSlot and CallWithFlag shorten this for operations that take just a slot number or a
// flag. A few functions read their arguments themselves, because they have optional items or log a
// window of the wrong kind. No state is kept here: it belongs to the windows.
template <typename T>
T* GetKindArgument(PyObject* poArgs)
{
    CWindow* pWindow = nullptr;
    if (!GetWindowArgument(poArgs, 0, &pWindow) || !pWindow->CheckType(T::Type()))
        return nullptr;
    // The CheckType test above is what makes this unchecked cast valid, so the two must name the
    // same T.
    return static_cast<T*>(pWindow);
}

// Reads the slot window and the values after it, then runs the body; None when any read or the kind check fails.
template <typename F, typename... T>
PyObject* WithSlotWindow(PyObject* poArgs, F fnBody, T*... pValues)
{
    // The kind is settled before any further item is read. With no pValues, ReadArgsFrom returns
    // true at once and the window alone is enough.
    CSlotWindow* pWindow = GetKindArgument<CSlotWindow>(poArgs);
    if (!pWindow || !ReadArgsFrom(poArgs, 1, pValues...))
        return Py_BuildException();
    return fnBody(pWindow);
}

// (window, slot number): calls the operation.
PyObject* CallWithSlot(PyObject* poArgs, void (CSlotWindow::*pfnOperation)(int32_t))
{
    // The operation comes in as a member pointer, so a function that only forwards a slot number
    // is one line. For LockSlot(w, 4), item 1 sets iSlotNumber to 4 and the body calls LockSlot(4)
    // on the window. An operation with another signature needs WithSlotWindow and its own body.
    int iSlotNumber = 0;
    return WithSlotWindow(
        poArgs,
        [&](CSlotWindow* pWindow)
        {
            (pWindow->*pfnOperation)(iSlotNumber);
            return Py_BuildNone();
        },
        &iSlotNumber);
}

// (window, flag)
PyObject* CallWithFlag(PyObject* poArgs, void (CSlotWindow::*pfnOperation)(bool))
{
    // Scripts send the flag as an integer; 0 is false and any other number is true.
    int iFlag = 0;
    return WithSlotWindow(
        poArgs,
        [&](CSlotWindow* pWindow)
        {
            (pWindow->*pfnOperation)(iFlag != 0);
            return Py_BuildNone();
        },
        &iFlag);
}

// The new window's handle; 0 for an unknown layer.
template <typename T>
PyObject* RegisterSlotKind(PyObject* poArgs)
{
    // Item 0 is the script object that becomes the window's handler and item 1 the name of the
    // layer. There is no window yet, so neither helper above applies.
    PyObject* poHandler = nullptr;
    std::string strLayer;
    if (!PyTuple_GetObject(poArgs, 0, &poHandler) || !PyTuple_GetString(poArgs, 1, &strLayer))
        return Py_BuildException();
    CWindow* pWindow = UI::CWindowManager::Instance().RegisterWidget<T>(poHandler, strLayer.c_str());
    // RegisterWidget gives null when it made no window. The script then gets 0 and can test for
    // it.
    return PyLong_FromUnsignedLong(pWindow ? pWindow->GetHandle() : 0);
}

// The optional colour of SetSlot: absent gives white; anything but a tuple of four numbers fails.
bool ReadSlotColour(PyObject* poArgs, int iPos, D3DXCOLOR* pColour)
{
    *pColour = D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f);
    PyObject* poColour = nullptr;
    // White was already stored, so a missing item counts as success and leaves that default in
    // place.
    if (!PyTuple_GetObject(poArgs, iPos, &poColour))
        return true;
    // An item that is present must have the right shape. Falling back to white here would hide a
    // wrong call, so false makes wndMgrSetSlot leave the slot alone.
    if (!PyTuple_Check(poColour) || PyTuple_Size(poColour) != 4)
        return false;
    // The components are collected here first, in the order red, green, blue, alpha, so a tuple
    // whose third item is unreadable does not leave a half-changed colour.
    float afColour[4];
    for (int i = 0; i < 4; ++i)
        if (!PyTuple_GetFloat(poColour, i, &afColour[i]))
            return false;
    *pColour = D3DXCOLOR(afColour[0], afColour[1], afColour[2], afColour[3]);
    return true;
}
} // namespace

PyObject* wndMgrRegisterSlotWindow(PyObject* poSelf, PyObject* poArgs)
{
    return RegisterSlotKind<CSlotWindow>(poArgs);
}

// Differs from wndMgrRegisterSlotWindow only in the type given to the template, which decides the
// class of window that RegisterWidget makes.
PyObject* wndMgrRegisterGridSlotWindow(PyObject* poSelf, PyObject* poArgs)
{
    return RegisterSlotKind<CGridSlotWindow>(poArgs);
}

// Takes the slot number, then the position and the size, all as integers and all required; if one
// is missing no slot is added.
PyObject* wndMgrAppendSlot(PyObject* poSelf, PyObject* poArgs)
{
    int iSlotNumber = 0;
    int ix = 0;
    int iy = 0;
    int iWidth = 0;
    int iHeight = 0;
    return WithSlotWindow(
        poArgs,
        [&](CSlotWindow* pWindow)
        {
            pWindow->AppendSlot(iSlotNumber, ix, iy, iWidth, iHeight);
            return Py_BuildNone();
        },
        &iSlotNumber, &ix, &iy, &iWidth, &iHeight);
}

// Lays out a grid: first slot number, columns and rows, then the cell size and the gaps,
// horizontal before vertical. It reads its arguments itself so that a window of the wrong kind can
// be logged, which WithSlotWindow would pass over in silence.
PyObject* wndMgrArrangeSlot(PyObject* poSelf, PyObject* poArgs)
{
    CWindow* pWindow = nullptr;
    int iStartNumber = 0;
    DWORD dwColumns = 0;
    DWORD dwRows = 0;
    int iCellWidth = 0;
    int iCellHeight = 0;
    int iHorizontalGap = 0;
    int iVerticalGap = 0;
    if (!GetWindowArgument(poArgs, 0, &pWindow) ||
        !ReadArgsFrom(poArgs, 1, &iStartNumber, &dwColumns, &dwRows, &iCellWidth, &iCellHeight, &iHorizontalGap,
                      &iVerticalGap))
        return Py_BuildException();
    // Checked after all items were read, so the log line appears only for a call whose arguments
    // were otherwise complete. The cast below relies on this test.
    if (!pWindow->CheckType(CGridSlotWindow::Type()))
    {
        TraceError("wndMgr.ArrangeSlot : not a grid window");
        return Py_BuildException();
    }
    static_cast<CGridSlotWindow*>(pWindow)->ArrangeSlot(iStartNumber, dwColumns, dwRows, iCellWidth, iCellHeight,
                                                        iHorizontalGap, iVerticalGap);
    return Py_BuildNone();
}

PyObject* wndMgrClearSlot(PyObject* poSelf, PyObject* poArgs)
{
    return CallWithSlot(poArgs, &CSlotWindow::ClearSlot);
}

// Needs nothing but the window, so no values follow the body and only item 0 is read.
PyObject* wndMgrClearAllSlot(PyObject* poSelf, PyObject* poArgs)
{
    return WithSlotWindow(poArgs,
                          [](CSlotWindow* pWindow)
                          {
                              pWindow->ClearAllSlot();
                              return Py_BuildNone();
                          });
}

// The answer goes back as the integer 1 or 0, as in the other yes-or-no functions here.
PyObject* wndMgrHasSlot(PyObject* poSelf, PyObject* poArgs)
{
    int iSlotNumber = 0;
    return WithSlotWindow(
        poArgs, [&](CSlotWindow* pWindow) { return Py_BuildValue("i", pWindow->HasSlot(iSlotNumber) ? 1 : 0); },
        &iSlotNumber);
}

// Fills one slot with an item, its size in cells, an image and an optional colour. Everything is
// read and resolved before SetSlot is called, so a call that fails on the way leaves the window
// unchanged.
PyObject* wndMgrSetSlot(PyObject* poSelf, PyObject* poArgs)
{
    int iSlotNumber = 0;
    DWORD dwItemIndex = 0;
    int iWidth = 0;
    int iHeight = 0;
    DWORD dwImageHandle = 0;
    D3DXCOLOR colour;
    CSlotWindow* pWindow = GetKindArgument<CSlotWindow>(poArgs);
    // Item 0 is the window and the five values take items 1 to 5, which puts the optional colour
    // at item 6. Adding a value to this list moves the colour, so its position has to change too.
    if (!pWindow || !ReadArgsFrom(poArgs, 1, &iSlotNumber, &dwItemIndex, &iWidth, &iHeight, &dwImageHandle) ||
        !ReadSlotColour(poArgs, 6, &colour))
        return Py_BuildException();
    CGraphicImage* pImage = nullptr;
    // A handle of 0 asks for a slot without an image and passes null on. Any other handle must
    // name a CGraphicImage, or the whole call fails.
    if (dwImageHandle != 0)
    {
        pImage = python::ResolveScriptHandle<CGraphicImage>(dwImageHandle);
        if (!pImage)
            return Py_BuildException();
    }
    // Width and height are narrowed to 8 bits: 2 stays 2, while 256 would become 0.
    pWindow->SetSlot(iSlotNumber, dwItemIndex, BYTE(iWidth), BYTE(iHeight), pImage, colour);
    return Py_BuildNone();
}

// Takes the slot number, the cool time and, if given, the time already elapsed.
PyObject* wndMgrSetSlotCoolTime(PyObject* poSelf, PyObject* poArgs)
{
    int iSlotNumber = 0;
    float fCoolTime = 0.0f;
    CSlotWindow* pWindow = GetKindArgument<CSlotWindow>(poArgs);
    if (!pWindow || !ReadArgsFrom(poArgs, 1, &iSlotNumber, &fCoolTime))
        return Py_BuildException();
    float fElapsedTime = 0.0f;
    // The tuple's size tells an absent item from a bad one. (w, 5, 10.0) has three items, so the
    // elapsed time stays 0; (w, 5, 10.0, 2.5) has four and sets it to 2.5. A fourth item that is
    // not a number fails the call.
    if (PyTuple_Size(poArgs) > 3 && !PyTuple_GetFloat(poArgs, 3, &fElapsedTime))
        return Py_BuildException();
    pWindow->SetSlotCoolTime(iSlotNumber, fCoolTime, fElapsedTime);
    return Py_BuildNone();
}

PyObject* wndMgrSetToggleSlot(PyObject* poSelf, PyObject* poArgs)
{
    return Py_BuildNone();
}

// From here on the pattern repeats: the member pointer names the operation, and the helper has
// already checked the window's kind when it is called.
PyObject* wndMgrActivateAcceSlot(PyObject* poSelf, PyObject* poArgs)
{
    return CallWithSlot(poArgs, &CSlotWindow::ActivateAcceSlot);
}

PyObject* wndMgrDeactivateAcceSlot(PyObject* poSelf, PyObject* poArgs)
{
    return CallWithSlot(poArgs, &CSlotWindow::DeactivateAcceSlot);
}

PyObject* wndMgrActivateSlot(PyObject* poSelf, PyObject* poArgs)
{
    return CallWithSlot(poArgs, &CSlotWindow::ActivateSlot);
}

PyObject* wndMgrDeactivateSlot(PyObject* poSelf, PyObject* poArgs)
{
    return CallWithSlot(poArgs, &CSlotWindow::DeactivateSlot);
}

PyObject* wndMgrEnableSlot(PyObject* poSelf, PyObject* poArgs)
{
    return CallWithSlot(poArgs, &CSlotWindow::EnableSlot);
}

PyObject* wndMgrDisableSlot(PyObject* poSelf, PyObject* poArgs)
{
    return CallWithSlot(poArgs, &CSlotWindow::DisableSlot);
}

PyObject* wndMgrShowSlotBaseImage(PyObject* poSelf, PyObject* poArgs)
{
    return CallWithSlot(poArgs, &CSlotWindow::ShowSlotBaseImage);
}

PyObject* wndMgrHideSlotBaseImage(PyObject* poSelf, PyObject* poArgs)
{
    return CallWithSlot(poArgs, &CSlotWindow::HideSlotBaseImage);
}

// The type belongs to the window as a whole, so no slot number is read; wndMgrSetSlotStyle works
// in the same way.
PyObject* wndMgrSetSlotType(PyObject* poSelf, PyObject* poArgs)
{
    DWORD dwType = 0;
    return WithSlotWindow(
        poArgs,
        [&](CSlotWindow* pWindow)
        {
            pWindow->SetSlotType(dwType);
            return Py_BuildNone();
        },
        &dwType);
}

PyObject* wndMgrSetSlotStyle(PyObject* poSelf, PyObject* poArgs)
{
    DWORD dwStyle = 0;
    return WithSlotWindow(
        poArgs,
        [&](CSlotWindow* pWindow)
        {
            pWindow->SetSlotStyle(dwStyle);
            return Py_BuildNone();
        },
        &dwStyle);
}

// Sets the base image by file name with a colour of four floats, none of them optional. As in
// wndMgrArrangeSlot, the arguments are read by hand so that a window of the wrong kind leaves a
// log line.
PyObject* wndMgrSetSlotBaseImage(PyObject* poSelf, PyObject* poArgs)
{
    CWindow* pWindow = nullptr;
    std::string strFileName;
    float fr = 0.0f;
    float fg = 0.0f;
    float fb = 0.0f;
    float fa = 0.0f;
    if (!GetWindowArgument(poArgs, 0, &pWindow) || !ReadArgsFrom(poArgs, 1, &strFileName, &fr, &fg, &fb, &fa))
        return Py_BuildException();
    // The cast below depends on this test, because GetWindowArgument accepts windows of other
    // kinds too.
    if (!pWindow->CheckType(CSlotWindow::Type()))
    {
        TraceError("wndMgr.ArrangeSlot : not a slot window");
        return Py_BuildException();
    }
    static_cast<CSlotWindow*>(pWindow)->SetSlotBaseImage(strFileName.c_str(), fr, fg, fb, fa);
    return Py_BuildNone();
}

PyObject* wndMgrRefreshSlot(PyObject* poSelf, PyObject* poArgs)
{
    return WithSlotWindow(poArgs,
                          [](CSlotWindow* pWindow)
                          {
                              pWindow->RefreshSlot();
                              return Py_BuildNone();
                          });
}

// Reads a flag and no slot number, so it goes through CallWithFlag and applies to the window.
PyObject* wndMgrSetUseMode(PyObject* poSelf, PyObject* poArgs)
{
    return CallWithFlag(poArgs, &CSlotWindow::SetUseMode);
}

PyObject* wndMgrSetUsableItem(PyObject* poSelf, PyObject* poArgs)
{
    return CallWithFlag(poArgs, &CSlotWindow::SetUsableItem);
}

PyObject* wndMgrSelectSlot(PyObject* poSelf, PyObject* poArgs)
{
    return CallWithSlot(poArgs, &CSlotWindow::SelectSlot);
}

PyObject* wndMgrClearSelected(PyObject* poSelf, PyObject* poArgs)
{
    return WithSlotWindow(poArgs,
                          [](CSlotWindow* pWindow)
                          {
                              pWindow->ClearSelected();
                              return Py_BuildNone();
                          });
}

// The count is a size_t, so it is converted with PyLong_FromSize_t; the "i" format used elsewhere
// expects an int.
PyObject* wndMgrGetSelectedSlotCount(PyObject* poSelf, PyObject* poArgs)
{
    return WithSlotWindow(poArgs,
                          [](CSlotWindow* pWindow) { return PyLong_FromSize_t(pWindow->GetSelectedSlotCount()); });
}

// Takes an index into the selection, not a slot number, and returns the number of the slot
// selected there.
PyObject* wndMgrGetSelectedSlotNumber(PyObject* poSelf, PyObject* poArgs)
{
    int iIndex = 0;
    return WithSlotWindow(
        poArgs,
        [&](CSlotWindow* pWindow)
        {
            // A negative index is answered with -1 here, because the cast to size_t would turn it
            // into a huge positive one.
            const int32_t iNumber = iIndex < 0 ? -1 : pWindow->GetSelectedSlotNumber(size_t(iIndex));
            return Py_BuildValue("i", iNumber);
        },
        &iIndex);
}

PyObject* wndMgrIsSelectedSlot(PyObject* poSelf, PyObject* poArgs)
{
    int iSlotNumber = 0;
    return WithSlotWindow(
        poArgs, [&](CSlotWindow* pWindow) { return Py_BuildValue("i", pWindow->IsSelectedSlot(iSlotNumber) ? 1 : 0); },
        &iSlotNumber);
}

PyObject* wndMgrGetSlotCount(PyObject* poSelf, PyObject* poArgs)
{
    return WithSlotWindow(poArgs, [](CSlotWindow* pWindow) { return PyLong_FromSize_t(pWindow->GetSlotCount()); });
}

PyObject* wndMgrLockSlot(PyObject* poSelf, PyObject* poArgs)
{
    return CallWithSlot(poArgs, &CSlotWindow::LockSlot);
}

PyObject* wndMgrUnlockSlot(PyObject* poSelf, PyObject* poArgs)
{
    return CallWithSlot(poArgs, &CSlotWindow::UnlockSlot);
}

// Two integers follow the window, the slot number and then the count, so CallWithSlot does not fit
// and the body is written out.
PyObject* wndMgrSetSlotCount(PyObject* poSelf, PyObject* poArgs)
{
    int iSlotNumber = 0;
    int iCount = 0;
    return WithSlotWindow(
        poArgs,
        [&](CSlotWindow* pWindow)
        {
            pWindow->SetSlotCount(iSlotNumber, iCount);
            return Py_BuildNone();
        },
        &iSlotNumber, &iCount);
}

// Like wndMgrSetSlotCount, but with a kind between the slot number and the count; a script that
// leaves it out fails on the third value.
PyObject* wndMgrSetSlotCountNew(PyObject* poSelf, PyObject* poArgs)
{
    int iSlotNumber = 0;
    int iKind = 0;
    int iCount = 0;
    return WithSlotWindow(
        poArgs,
        [&](CSlotWindow* pWindow)
        {
            pWindow->SetSlotCountNew(iSlotNumber, iKind, iCount);
            return Py_BuildNone();
        },
        &iSlotNumber, &iKind, &iCount);
}

// Gives a slot a cover button. Item 1 is the slot number, items 2 to 5 are the images for up,
// over, down and disabled, and items 6 and 7 say whether the left and the right mouse button work.
// All eight items, counting the window, are needed, and the order of the pointers at the end must
// match the order in which scripts pass them.
PyObject* wndMgrSetCoverButton(PyObject* poSelf, PyObject* poArgs)
{
    int iSlotNumber = 0;
    std::string strUp;
    std::string strOver;
    std::string strDown;
    std::string strDisable;
    int iLeftButtonEnable = 0;
    int iRightButtonEnable = 0;
    return WithSlotWindow(
        poArgs,
        [&](CSlotWindow* pWindow)
        {
            pWindow->SetCoverButton(iSlotNumber, strUp.c_str(), strOver.c_str(), strDown.c_str(), strDisable.c_str(),
                                    iLeftButtonEnable != 0, iRightButtonEnable != 0);
            return Py_BuildNone();
        },
        &iSlotNumber, &strUp, &strOver, &strDown, &strDisable, &iLeftButtonEnable, &iRightButtonEnable);
}

PyObject* wndMgrEnableCoverButton(PyObject* poSelf, PyObject* poArgs)
{
    return CallWithSlot(poArgs, &CSlotWindow::EnableCoverButton);
}

PyObject* wndMgrDisableCoverButton(PyObject* poSelf, PyObject* poArgs)
{
    return CallWithSlot(poArgs, &CSlotWindow::DisableCoverButton);
}

// Returns 1 when the slot's cover button is disabled and 0 otherwise, so the sense is the reverse
// of an enabled test.
PyObject* wndMgrIsDisableCoverButton(PyObject* poSelf, PyObject* poArgs)
{
    int iSlotNumber = 0;
    return WithSlotWindow(
        poArgs,
        [&](CSlotWindow* pWindow) { return Py_BuildValue("i", pWindow->IsDisableCoverButton(iSlotNumber) ? 1 : 0); },
        &iSlotNumber);
}

// Combines a slot number with a flag, which neither CallWithSlot nor CallWithFlag covers.
PyObject* wndMgrSetAlwaysRenderCoverButton(PyObject* poSelf, PyObject* poArgs)
{
    int iSlotNumber = 0;
    int iFlag = 0;
    return WithSlotWindow(
        poArgs,
        [&](CSlotWindow* pWindow)
        {
            pWindow->SetAlwaysRenderCoverButton(iSlotNumber, iFlag != 0);
            return Py_BuildNone();
        },
        &iSlotNumber, &iFlag);
}

// The three images, for up, over and down, are given for the window without a slot number;
// wndMgrShowSlotButton then takes the slot.
PyObject* wndMgrAppendSlotButton(PyObject* poSelf, PyObject* poArgs)
{
    std::string strUp;
    std::string strOver;
    std::string strDown;
    return WithSlotWindow(
        poArgs,
        [&](CSlotWindow* pWindow)
        {
            pWindow->AppendSlotButton(strUp.c_str(), strOver.c_str(), strDown.c_str());
            return Py_BuildNone();
        },
        &strUp, &strOver, &strDown);
}

// Takes a file name and no slot number: the image is set for the window, and the two requirement
// sign functions at the end choose the slot.
PyObject* wndMgrAppendRequirementSignImage(PyObject* poSelf, PyObject* poArgs)
{
    std::string strFileName;
    return WithSlotWindow(
        poArgs,
        [&](CSlotWindow* pWindow)
        {
            pWindow->AppendRequirementSignImage(strFileName.c_str());
            return Py_BuildNone();
        },
        &strFileName);
}

PyObject* wndMgrShowSlotButton(PyObject* poSelf, PyObject* poArgs)
{
    return CallWithSlot(poArgs, &CSlotWindow::ShowSlotButton);
}

// The counterpart of wndMgrShowSlotButton, but it takes no slot number and acts on the buttons of
// the whole window.
PyObject* wndMgrHideAllSlotButton(PyObject* poSelf, PyObject* poArgs)
{
    return WithSlotWindow(poArgs,
                          [](CSlotWindow* pWindow)
                          {
                              pWindow->HideAllSlotButton();
                              return Py_BuildNone();
                          });
}

PyObject* wndMgrShowRequirementSign(PyObject* poSelf, PyObject* poArgs)
{
    return CallWithSlot(poArgs, &CSlotWindow::ShowRequirementSign);
}

// Undoes wndMgrShowRequirementSign for one slot, so a script passes the same slot number to both.
PyObject* wndMgrHideRequirementSign(PyObject* poSelf, PyObject* poArgs)
{
    return CallWithSlot(poArgs, &CSlotWindow::HideRequirementSign);
}
