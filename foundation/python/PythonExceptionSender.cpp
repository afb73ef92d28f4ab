/*
 * Keeps one process-wide pointer to the current error collector, null until set and never deleted
 * here.
 */
#include "foundation/python/PythonExceptionSender.h"

namespace
{
IPythonExceptionSender* g_pkExceptionSender = nullptr;
}

void SetExceptionSender(IPythonExceptionSender* pkExceptionSender)
{
    g_pkExceptionSender = pkExceptionSender;
}

IPythonExceptionSender* GetExceptionSender()
{
    return g_pkExceptionSender;
}
