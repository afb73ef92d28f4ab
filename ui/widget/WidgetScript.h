#pragma once
// Calls of script methods that are not window events ("CallEvent", "ShowToolTip", ...), with the empty argument
// tuple; the answer is ignored and a missing method is no error.
#include "ui/window/WindowHandler.h"

namespace UI
{
void CallHandlerMethod(const CWindowHandler& c_rkHandler, const char* c_szMethod);
}
