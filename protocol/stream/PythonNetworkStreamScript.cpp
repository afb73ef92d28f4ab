// The connection controls the scripts drive: buffer sizes, the game server connection and its end.
#include "foundation/log/Debug.h"
#include "protocol/stream/PythonNetworkStream.h"

namespace
{
// A size the scripts may ask for: 0 to c_iMaxScriptBufferSize.
bool IsScriptBufferSize(int iSize, const char* c_szWhich)
{
    if (iSize >= 0 && iSize <= CPythonNetworkStream::c_iMaxScriptBufferSize)
        return true;
    TraceError("CPythonNetworkStream::SetTCP%sBufferSize(%d) - outside 0 to %d, the buffer is kept", c_szWhich, iSize,
               CPythonNetworkStream::c_iMaxScriptBufferSize);
    return false;
}
} // namespace

void CPythonNetworkStream::SetTCPRecvBufferSize(int iSize)
{
    if (IsScriptBufferSize(iSize, "Recv"))
        SetRecvBufferSize(iSize);
}

void CPythonNetworkStream::SetTCPSendBufferSize(int iSize)
{
    if (IsScriptBufferSize(iSize, "Send"))
        SetSendBufferSize(iSize);
}

bool CPythonNetworkStream::ConnectTCP(const char* c_szAddr, int iPort)
{
    return ConnectToHost(c_szAddr, iPort, CONNECT_LIMIT_SECONDS);
}

void CPythonNetworkStream::DisconnectFromScript()
{
    SetOffLinePhase();
    __Disconnect();
}
