// Module wndMgr: the scripts' whole interface to the window toolkit.
#include "foundation/python/PythonModules.h"
#include "ui/module/UIModules.h"
#include "ui/module/WindowModuleFunctions.h"

namespace
{
// Each row ties a script name to its C++ function. METH_VARARGS makes Python pass the arguments as
// one tuple, which is why the functions read them by position; changing the flag of a row would
// break its function. IsPickedWindow and IsIn share one function, so a change to it shows under
// both names. Python keeps pointers into this array after registration, so it must have static
// storage. The row of nulls has to stay last, because Python finds the end of the table by it.
PyMethodDef s_methods[] = {
    {"SetMouseHandler", wndMgrSetMouseHandler, METH_VARARGS, nullptr},
    {"SetScreenSize", wndMgrSetScreenSize, METH_VARARGS, nullptr},
    {"GetScreenWidth", wndMgrGetScreenWidth, METH_VARARGS, nullptr},
    {"GetScreenHeight", wndMgrGetScreenHeight, METH_VARARGS, nullptr},
    {"AttachIcon", wndMgrAttachIcon, METH_VARARGS, nullptr},
    {"DeattachIcon", wndMgrDeattachIcon, METH_VARARGS, nullptr},
    {"SetAttachingFlag", wndMgrSetAttachingFlag, METH_VARARGS, nullptr},
    {"GetAspect", wndMgrGetAspect, METH_VARARGS, nullptr},
    {"OnceIgnoreMouseLeftButtonUpEvent", wndMgrOnceIgnoreMouseLeftButtonUpEvent, METH_VARARGS, nullptr},
    {"Register", wndMgrRegister, METH_VARARGS, nullptr},
    {"Destroy", wndMgrDestroy, METH_VARARGS, nullptr},
    {"AddFlag", wndMgrAddFlag, METH_VARARGS, nullptr},
    {"IsRTL", wndMgrIsRTL, METH_VARARGS, nullptr},
    {"SetName", wndMgrSetName, METH_VARARGS, nullptr},
    {"GetName", wndMgrGetName, METH_VARARGS, nullptr},
    {"SetTop", wndMgrSetTop, METH_VARARGS, nullptr},
    {"Show", wndMgrShow, METH_VARARGS, nullptr},
    {"Hide", wndMgrHide, METH_VARARGS, nullptr},
    {"IsShow", wndMgrIsShow, METH_VARARGS, nullptr},
    {"SetParent", wndMgrSetParent, METH_VARARGS, nullptr},
    {"SetPickAlways", wndMgrSetPickAlways, METH_VARARGS, nullptr},
    {"IsFocus", wndMgrIsFocus, METH_VARARGS, nullptr},
    {"SetFocus", wndMgrSetFocus, METH_VARARGS, nullptr},
    {"KillFocus", wndMgrKillFocus, METH_VARARGS, nullptr},
    {"Lock", wndMgrLock, METH_VARARGS, nullptr},
    {"Unlock", wndMgrUnlock, METH_VARARGS, nullptr},
    {"SetWindowSize", wndMgrSetWindowSize, METH_VARARGS, nullptr},
    {"SetWindowPosition", wndMgrSetWindowPosition, METH_VARARGS, nullptr},
    {"GetWindowWidth", wndMgrGetWindowWidth, METH_VARARGS, nullptr},
    {"GetWindowHeight", wndMgrGetWindowHeight, METH_VARARGS, nullptr},
    {"GetWindowLocalPosition", wndMgrGetWindowLocalPosition, METH_VARARGS, nullptr},
    {"GetWindowGlobalPosition", wndMgrGetWindowGlobalPosition, METH_VARARGS, nullptr},
    {"GetWindowRect", wndMgrGetWindowRect, METH_VARARGS, nullptr},
    {"SetWindowHorizontalAlign", wndMgrSetWindowHorizontalAlign, METH_VARARGS, nullptr},
    {"SetWindowVerticalAlign", wndMgrSetWindowVerticalAlign, METH_VARARGS, nullptr},
    {"GetChildCount", wndMgrGetChildCount, METH_VARARGS, nullptr},
    {"IsPickedWindow", wndMgrIsPickedWindow, METH_VARARGS, nullptr},
    {"IsIn", wndMgrIsPickedWindow, METH_VARARGS, nullptr},
    {"GetMouseLocalPosition", wndMgrGetMouseLocalPosition, METH_VARARGS, nullptr},
    {"GetMousePosition", wndMgrGetMousePosition, METH_VARARGS, nullptr},
    {"IsDragging", wndMgrIsDragging, METH_VARARGS, nullptr},
    {"SetLimitBias", wndMgrSetLimitBias, METH_VARARGS, nullptr},
    {"UpdateRect", wndMgrUpdateRect, METH_VARARGS, nullptr},
    {"SetColor", wndMgrSetColor, METH_VARARGS, nullptr},
    {"SetOutlineFlag", wndMgrSetOutlineFlag, METH_VARARGS, nullptr},
    {"ShowOverInWindowName", wndMgrShowOverInWindowName, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Scripts see these as plain integers. The text alignments use separate bits, 1 to 3 across and 16
// to 48 down, so one number can hold both: 2 | 32 is 34. The window alignments count from 0 in
// both directions and cannot be combined that way. The two families are not interchangeable:
// HORIZONTAL_ALIGN_RIGHT is 2, which among the text values means centre. Unlike s_methods, this
// table has no closing null row.
constexpr SPythonIntConstant c_akConstants[] = {
    {"SLOT_STYLE_NONE", 0},
    {"SLOT_STYLE_PICK_UP", 1},
    {"SLOT_STYLE_SELECT", 2},
    {"TEXT_HORIZONTAL_ALIGN_LEFT", 1},
    {"TEXT_HORIZONTAL_ALIGN_RIGHT", 3},
    {"TEXT_HORIZONTAL_ALIGN_CENTER", 2},
    {"TEXT_VERTICAL_ALIGN_TOP", 16},
    {"TEXT_VERTICAL_ALIGN_BOTTOM", 48},
    {"TEXT_VERTICAL_ALIGN_CENTER", 32},
    {"HORIZONTAL_ALIGN_LEFT", 0},
    {"HORIZONTAL_ALIGN_CENTER", 1},
    {"HORIZONTAL_ALIGN_RIGHT", 2},
    {"VERTICAL_ALIGN_TOP", 0},
    {"VERTICAL_ALIGN_CENTER", 1},
    {"VERTICAL_ALIGN_BOTTOM", 2},
    {"RENDERING_MODE_MODULATE", 3},
};
} // namespace

// This stands outside the unnamed namespace so that other sources can link to it, while both
// tables stay private to this one. The result of the registration is passed on to the caller.
bool initwndMgr()
{
    return python::RegisterModule({"wndMgr", s_methods, c_akConstants});
}
