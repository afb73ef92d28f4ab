#pragma once
// What the application makes of the graphic device's creation result.
#include "platform/Types.h"

struct SCreateDeviceResult
{
    bool isSuccess;
    // The script's runtime error and the error line; null on success.
    const char* c_szScriptError;
    const char* c_szTraceLine;
    // A device without hardware transform and lighting: models stay at their most detailed level.
    bool isMinLODMode;
};

SCreateDeviceResult InterpretCreateDeviceResult(UINT uResult);
