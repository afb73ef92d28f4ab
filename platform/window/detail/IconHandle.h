#pragma once
// What an icon or cursor handle points at in the headless backend: the resource it came from.
#include "platform/Types.h"

struct HICON__
{
    WORD id;
};
