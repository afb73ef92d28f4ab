/*
 * Declares entry points that share the Python C API signature for functions called with an
 * argument tuple: poSelf, then poArgs, giving back an object. Scripts reach them through handles,
 * so a window is registered first and its handle then goes to the slot functions. The parameter
 * lists do not tell what a function expects, since the arguments are unpacked from poArgs at run
 * time and the compiler cannot check them. The names stand in the global scope together with those
 * of WidgetModuleFunctions.h, so a new one must differ from the names in both headers.
 */
#pragma once
// The functions of module wndMgr that make and drive slot and grid slot windows. A slot function given a window of
// another kind answers None and does nothing.
#include "foundation/python/PythonApi.h"

// These two come first in any use, because the functions below need a window that already exists.
PyObject* wndMgrRegisterSlotWindow(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrRegisterGridSlotWindow(PyObject* poSelf, PyObject* poArgs);

PyObject* wndMgrAppendSlot(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrArrangeSlot(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrClearSlot(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrClearAllSlot(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrHasSlot(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetSlot(PyObject* poSelf, PyObject* poArgs);
// This name and the next are separate functions of one type, so exchanging them wherever their
// addresses are taken still compiles; check the script name beside each.
PyObject* wndMgrSetSlotCount(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetSlotCountNew(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetSlotCoolTime(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetToggleSlot(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrActivateAcceSlot(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrDeactivateAcceSlot(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrActivateSlot(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrDeactivateSlot(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrEnableSlot(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrDisableSlot(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrShowSlotBaseImage(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrHideSlotBaseImage(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetSlotType(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetSlotStyle(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetSlotBaseImage(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetCoverButton(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrEnableCoverButton(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrDisableCoverButton(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrIsDisableCoverButton(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetAlwaysRenderCoverButton(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrAppendSlotButton(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrAppendRequirementSignImage(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrShowSlotButton(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrHideAllSlotButton(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrShowRequirementSign(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrHideRequirementSign(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrRefreshSlot(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetUseMode(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetUsableItem(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSelectSlot(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrClearSelected(PyObject* poSelf, PyObject* poArgs);
// The slot functions that answer a question have the same C++ type as those that change something;
// only the object they return differs.
PyObject* wndMgrGetSelectedSlotCount(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrGetSelectedSlotNumber(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrIsSelectedSlot(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrGetSlotCount(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrLockSlot(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrUnlockSlot(PyObject* poSelf, PyObject* poArgs);
