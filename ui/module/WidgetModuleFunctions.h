#pragma once
// The functions of module wndMgr that make and drive the widget kinds; the method table in WindowModule.cpp lists
// them in their fixed order. A wrong window kind is a failed read: None, nothing pending.
#include "foundation/python/PythonApi.h"

// Factories: (script object, layer name), the new window's handle (0 for an unknown layer).
PyObject* wndMgrRegisterTextLine(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrRegisterMarkBox(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrRegisterImageBox(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrRegisterExpandedImageBox(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrRegisterAniImageBox(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrRegisterButton(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrRegisterRadioButton(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrRegisterToggleButton(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrRegisterDragButton(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrRegisterBox(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrRegisterBar(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrRegisterLine(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrRegisterBar3D(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrRegisterNumberLine(PyObject* poSelf, PyObject* poArgs);

// One colour for boxes, bars and lines; three for a 3D bar.
PyObject* wndMgrSetColor(PyObject* poSelf, PyObject* poArgs);

// Text lines.
PyObject* wndMgrSetMax(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetHorizontalAlign(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetVerticalAlign(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetSecret(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetOutline(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetFeather(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetMultiLine(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetText(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetFontName(PyObject* poSelf, PyObject* poArgs);
// (window, packed colour) or (window, r, g, b) as floats from 0 to 1; any other count does nothing.
PyObject* wndMgrSetFontColor(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetLimitWidth(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrGetText(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrGetTextSize(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrShowCursor(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrHideCursor(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrGetCursorPosition(PyObject* poSelf, PyObject* poArgs);

// Number lines.
PyObject* wndMgrSetNumber(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetNumberHorizontalAlignCenter(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetNumberHorizontalAlignRight(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetPath(PyObject* poSelf, PyObject* poArgs);

// Mark boxes.
PyObject* wndMgrMarkBox_SetImage(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrMarkBox_SetImageFilename(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrMarkBox_Load(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrMarkBox_SetIndex(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrMarkBox_SetScale(PyObject* poSelf, PyObject* poArgs);

// Image boxes (SetDiffuseColor also serves mark boxes).
PyObject* wndMgrLoadImage(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetDiffuseColor(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrGetWidth(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrGetHeight(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetScale(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetOrigin(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetRotation(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetRenderingRect(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetRenderingMode(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetDelay(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrAppendImage(PyObject* poSelf, PyObject* poArgs);

// Buttons.
PyObject* wndMgrSetUpVisual(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetOverVisual(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetDownVisual(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetDisableVisual(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrGetUpVisualFileName(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrGetOverVisualFileName(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrGetDownVisualFileName(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrFlash(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrEnable(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrDisable(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrDown(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetUp(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrIsDown(PyObject* poSelf, PyObject* poArgs);
PyObject* wndMgrSetRestrictMovementArea(PyObject* poSelf, PyObject* poArgs);
