// Server command lines.
#include "foundation/log/Debug.h"
#include "protocol/stream/PythonNetworkStream.h"

void CPythonNetworkStream::ServerCommand(const char* c_szCommand)
{
    Tracenf("CPythonNetworkStream::ServerCommand - not run yet: %s", c_szCommand ? c_szCommand : "");
}
