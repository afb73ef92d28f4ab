/*
 * Declares the C++ functions behind the script calls of wndMgr, so that the method table can take
 * their addresses. They share the signature Python requires for METH_VARARGS functions: the module
 * object, then the argument tuple, with a new result object returned. The first group works
 * through the single CWindowManager instance, with one exception that sets a static flag of
 * CWindow. A script gets a window's handle from wndMgrRegister and hands it back to name that
 * window, as wndMgrDestroy shows.
 */
#pragma once
// The functions of module wndMgr, by group; the method table in WindowModule.cpp lists them in their fixed order.
// Each reads its arguments in order and answers None, with nothing pending, when one cannot be read.
#include "foundation/python/PythonApi.h"

// The window manager as a whole.
PyObject* wndMgrSetMouseHandler(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetScreenSize(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrGetScreenWidth(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrGetScreenHeight(PyObject* poSelf, PyObject* poArgs);
// Takes five arguments, and the icon is attached only when all of them can be read.
PyObject* wndMgrAttachIcon(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrDeattachIcon(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetAttachingFlag(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrGetAspect(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrOnceIgnoreMouseLeftButtonUpEvent(PyObject* poSelf, PyObject* poArgs);
// The result is either a window handle or None, so the two cases need separate handling in
// scripts.
PyObject* wndMgrRegister(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrDestroy(PyObject* poSelf, PyObject* poArgs);
// Stands in this group, apart from wndMgrLock, because it reads no window argument and leaves the
// choice of window to the manager.
PyObject* wndMgrUnlock(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrGetMousePosition(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrIsDragging(PyObject* poSelf, PyObject* poArgs);
// The exception in this group: it calls CWindow directly and needs no manager instance.
PyObject* wndMgrSetOutlineFlag(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrShowOverInWindowName(PyObject* poSelf, PyObject* poArgs);

// Any window.
PyObject* wndMgrAddFlag(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrIsRTL(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetName(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrGetName(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetTop(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrShow(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrHide(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrIsShow(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetParent(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetPickAlways(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrIsFocus(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetFocus(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrKillFocus(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrLock(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetWindowSize(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetWindowPosition(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrGetWindowWidth(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrGetWindowHeight(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrGetWindowLocalPosition(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrGetWindowGlobalPosition(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrGetWindowRect(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetWindowHorizontalAlign(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetWindowVerticalAlign(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrGetChildCount(PyObject* poSelf, PyObject* poArgs);
// Entered twice in the method table, as IsPickedWindow and as IsIn.
PyObject* wndMgrIsPickedWindow(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrGetMouseLocalPosition(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetLimitBias(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrUpdateRect(PyObject* poSelf, PyObject* poArgs);
