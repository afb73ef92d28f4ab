/*
 * Asks one server for the state of several channels and reports the results to a script object.
 * Channels are added first; Request then connects to the first channel's address and sends one
 * byte, and repeated calls of Update drive the stream until the answer is whole. Reading the
 * answer ends with Initialize, which drops the channels and the connection, so the next query must
 * add its channels again.
 */
#include "protocol/serverstate/ServerStateChecker.h"

#include "foundation/python/PythonUtils.h"
#include "protocol/packet/PacketHeaders.h"
#include "protocol/packet/WireFields.h"

namespace
{
// The head is the header byte and a 32-bit record count.
constexpr int c_answerHeadSize = 5;
// A record is a 16-bit port and a state byte. With the 1024-byte buffer, the limit below is (1024
// - 5) / 3 = 339 records.
constexpr int c_recordSize = 3;
// The most records a whole answer can carry in the receive buffer.
constexpr int64_t c_maxRecords = (CServerStateChecker::BUFFER_SIZE - c_answerHeadSize) / c_recordSize;
} // namespace

void CServerStateChecker::Create(PyObject* poWnd)
{
    // None is stored as null, which makes __Notify skip the call.
    m_poWnd.Set(poWnd == Py_None ? nullptr : poWnd);
}

void CServerStateChecker::AddChannel(UINT uServerIndex, const char* c_szAddr, UINT uPort)
{
    m_lstChannel.push_back({uServerIndex, c_szAddr ? c_szAddr : "", uPort});
}

void CServerStateChecker::Initialize()
{
    m_lstChannel.clear();
    m_kStream.Disconnect();
}

void CServerStateChecker::__Notify(UINT uServerIndex, BYTE byState)
{
    if (PyObject* poWnd = m_poWnd.Get())
        PyCallMethod(poWnd, "NotifyChannelState", Py_BuildValue("(ii)", int(uServerIndex), int(byState)));
}

void CServerStateChecker::__NotifyAll(BYTE byState)
{
    for (const SChannel& c_rkChannel : m_lstChannel)
        __Notify(c_rkChannel.uServerIndex, byState);
}

void CServerStateChecker::Request()
{
    if (m_lstChannel.empty())
        return;
    const SChannel& c_rkFirst = m_lstChannel.front();
    if (!m_kStream.ConnectToHost(c_rkFirst.strAddr.c_str(), int(c_rkFirst.uPort), CONNECT_LIMIT_SECONDS))
    {
        // A failed connection reports state 0 for every channel but keeps the list, so Request can
        // be called again.
        __NotifyAll(0);
        return;
    }
    // Bytes left from an earlier connection would otherwise be taken for the start of this answer.
    m_kStream.ClearRecvBuffer();
    m_kStream.SetRecvBufferSize(BUFFER_SIZE);
    m_kStream.SetSendBufferSize(BUFFER_SIZE);
    const BYTE bRequest = HEADER_CG_STATE_REQUEST;
    if (!m_kStream.Send(1, &bRequest))
    {
        // The report must come before Initialize, which empties the list it walks.
        __NotifyAll(0);
        Initialize();
    }
}

void CServerStateChecker::Update()
{
    m_kStream.Process();
    ReadAnswer();
}

void CServerStateChecker::ReadAnswer()
{
    BYTE bHeader;
    if (!m_kStream.Peek(1, &bHeader))
        return;
    if (bHeader != HEADER_ANSWER)
    {
        // One foreign byte is dropped per call, so three stray bytes take three calls before the
        // header is seen.
        m_kStream.SkipRecvData(1);
        return;
    }
    // The answer is read once it is whole, so one that arrives in pieces is not lost.
    BYTE abHead[c_answerHeadSize];
    if (!m_kStream.Peek(c_answerHeadSize, abHead))
        return;
    // The count is read as signed, so a negative one passes the limit test and is treated as no
    // records below.
    const int64_t count = int32_t(LoadLE32(&abHead[1]));
    if (count > c_maxRecords)
    {
        // It could never be buffered whole.
        Initialize();
        return;
    }
    const int64_t records = count > 0 ? count : 0;
    // Two records need 5 + 2 * 3 = 11 bytes; until then everything stays buffered for the next
    // Update.
    if (!m_kStream.HasEnoughRecvData(int(c_answerHeadSize + records * c_recordSize)))
        return;

    m_kStream.SkipRecvData(c_answerHeadSize);
    for (int64_t i = 0; i < records; ++i)
    {
        BYTE abRecord[c_recordSize];
        m_kStream.Recv(c_recordSize, abRecord);
        // The key is the channel's port; ports are compared as the unsigned 16 bits they are.
        const WORD wKey = LoadLE16(abRecord);
        for (const SChannel& c_rkChannel : m_lstChannel)
        {
            if (c_rkChannel.uPort != wKey)
                continue;
            // The first channel with this port gets the state and the search stops. A record whose
            // port matches no channel is ignored.
            __Notify(c_rkChannel.uServerIndex, abRecord[2]);
            break;
        }
    }
    Initialize();
}
