#pragma once
// Asks one server for the state of a list of channels over a connection of its own (one request byte, one answer)
// and reports each answer to a script object.
#include "foundation/base/Singleton.h"
#include "foundation/net/NetworkStream.h"
#include "foundation/python/PythonObjectRef.h"
#include "platform/Types.h"

#include <string>
#include <vector>

class CServerStateChecker : public CSingleton<CServerStateChecker>
{
public:
    enum
    {
        BUFFER_SIZE = 1024,
        CONNECT_LIMIT_SECONDS = 3,
        HEADER_ANSWER = 210,
    };

    struct SChannel
    {
        UINT uServerIndex = 0;
        std::string strAddr;
        UINT uPort = 0;
    };

    CServerStateChecker() = default;
    ~CServerStateChecker() override = default;

    void Create(PyObject* poWnd);
    void AddChannel(UINT uServerIndex, const char* c_szAddr, UINT uPort);
    void Initialize();
    void Request();
    void Update();

    const std::vector<SChannel>& GetChannels() const { return m_lstChannel; }
    // Bytes as if the server had sent them, then the answer is read as Update reads it. For tests and fuzzing.
    bool PushAnswerBytes(const void* c_pvData, int size) { return m_kStream.PushRecvData(c_pvData, size); }
    void ReadAnswer();
    bool IsOnline() const { return m_kStream.IsOnline(); }
    // Drops the handler; runs before the interpreter stops.
    void ClearHandler() { m_poWnd.Clear(); }

private:
    void __NotifyAll(BYTE byState);
    void __Notify(UINT uServerIndex, BYTE byState);

    CPythonObjectRef m_poWnd;
    std::vector<SChannel> m_lstChannel;
    class CStateStream : public CNetworkStream
    {
    public:
        using CNetworkStream::PushRecvData;
    };

    CStateStream m_kStream;
};

bool initServerStateChecker();
