#pragma once
// A game stream driven without a socket (bytes pushed into its receive buffer, queued answers read back) inside a
// running interpreter, with script objects that record every callback into the list "calls".
#include "foundation/python/PythonModules.h"
#include "protocol/module/NetModule.h"
#include "protocol/stream/PythonNetworkStream.h"
#include "tests/foundation/PythonFixture.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace testsupport
{
class TestStream : public CPythonNetworkStream
{
public:
    using CNetworkStream::GetPendingSendData;
    using CPythonNetworkStream::__SetComboSkillFlag;
    using CPythonNetworkStream::__SetRefreshFlag;
    using CPythonNetworkStream::OnProcess;
    using CPythonNetworkStream::RecvHandshakeOKPacket;
    using CPythonNetworkStream::RecvHandshakePacket;

    bool Feed(const std::vector<uint8_t>& c_rBytes) { return PushRecvData(c_rBytes.data(), int(c_rBytes.size())); }
    std::vector<uint8_t> Sent() const
    {
        const auto data = GetPendingSendData();
        return {data.begin(), data.end()};
    }
};

// Header 251: agreed value length, public data length, 256 bytes of data.
inline std::vector<uint8_t> KeyAgreement(uint16_t wAgreedLength, uint16_t wDataLength, uint8_t bFill)
{
    std::vector<uint8_t> packet(261, bFill);
    packet[0] = 251;
    packet[1] = uint8_t(wAgreedLength & 0xFF);
    packet[2] = uint8_t(wAgreedLength >> 8);
    packet[3] = uint8_t(wDataLength & 0xFF);
    packet[4] = uint8_t(wDataLength >> 8);
    return packet;
}

class ProtocolTest : public PythonTest
{
protected:
    // Module net, registered once for the process.
    static void RegisterNetModule()
    {
        if (!python::IsModuleRegistered("net"))
            initnet();
    }

    void SetUp() override
    {
        PythonTest::SetUp();
        OpenLogFile(true);
        Exec("calls = []\n"
             "class Recorder:\n"
             "    def __init__(self, name): self.name = name\n"
             "    def __getattr__(self, method):\n"
             "        if method.startswith('__'): raise AttributeError(method)\n"
             "        return lambda *args: calls.append((self.name, method) + args)\n"
             "handler = Recorder('handler')\n"
             "login = Recorder('login')\n"
             "other = Recorder('other')\n");
        stream = std::make_unique<TestStream>();
        stream->SetHandler(Object("handler"));
        stream->SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_LOGIN, Object("login"));
    }
    void TearDown() override
    {
        stream.reset();
        PythonTest::TearDown();
    }

    void Exec(const char* c_szCode)
    {
        python::PyObjectPtr po(
            PyRun_String(c_szCode, Py_file_input, launcher.GetMainDictionary(), launcher.GetMainDictionary()));
        if (!po)
        {
            PyErr_Print();
            ADD_FAILURE() << "cannot run " << c_szCode;
        }
    }
    // A borrowed reference to a global of the main module.
    PyObject* Object(const char* c_szName) { return PyDict_GetItemString(launcher.GetMainDictionary(), c_szName); }
    std::string Calls() { return EvalText("repr(calls)"); }

    // Feeds the bytes and runs frames until all are read.
    void Run(const std::vector<uint8_t>& c_rBytes)
    {
        ASSERT_TRUE(stream->Feed(c_rBytes));
        for (int i = 0; i < 10 && stream->GetRecvBufferSize() > 0; ++i)
            stream->OnProcess();
        EXPECT_EQ(stream->GetRecvBufferSize(), 0);
    }
    // One frame over the bytes; all of them are read.
    void Receive(const std::vector<uint8_t>& c_rBytes)
    {
        ASSERT_TRUE(stream->Feed(c_rBytes));
        stream->OnProcess();
        EXPECT_EQ(stream->GetRecvBufferSize(), 0);
    }
    // The pongs (254) queued so far.
    size_t Pongs() const
    {
        const std::vector<uint8_t> c_abSent = stream->Sent();
        return size_t(std::count(c_abSent.begin(), c_abSent.end(), uint8_t(254)));
    }
    // The packet, then a ping (44), in one frame: exactly one pong comes back when the packet was read exactly, and
    // the stream stays in the game phase.
    void ExpectReadExactly(const std::vector<uint8_t>& c_rPacket)
    {
        const size_t c_uPongsBefore = Pongs();
        std::vector<uint8_t> bytes = c_rPacket;
        bytes.push_back(44);
        Receive(bytes);
        EXPECT_EQ(Pongs() - c_uPongsBefore, 1u);
        EXPECT_EQ(stream->GetPhaseName(), "Game");
    }
    // What the call queued behind the bytes already waiting.
    std::vector<uint8_t> SentBy(const std::function<bool(CPythonNetworkStream&)>& c_rfnSend, bool* pisOK = nullptr)
    {
        const size_t c_uBefore = stream->Sent().size();
        const bool c_isOK = c_rfnSend(*stream);
        if (pisOK)
            *pisOK = c_isOK;
        const std::vector<uint8_t> c_abSent = stream->Sent();
        return std::vector<uint8_t>(c_abSent.begin() + std::ptrdiff_t(c_uBefore), c_abSent.end());
    }
    std::vector<uint8_t> SentBy(const std::function<void()>& c_rfnSend)
    {
        return SentBy(
            [&](CPythonNetworkStream&)
            {
                c_rfnSend();
                return true;
            });
    }
    void ClearCalls() { Exec("calls.clear()"); }
    // A game window that records its calls as 'game'.
    void RecordGameWindow()
    {
        Exec("game = Recorder('game')\n");
        stream->SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_GAME, Object("game"));
    }

    // How often the text occurs in the informational log, or in the error log.
    int CountLog(const std::string& c_rText) { return Count(syserr.LogText(), c_rText); }
    int CountErrors(const std::string& c_rText) { return Count(syserr.Text(), c_rText); }
    static int Count(const std::string& c_rLog, const std::string& c_rText)
    {
        int n = 0;
        for (size_t pos = c_rLog.find(c_rText); pos != std::string::npos; pos = c_rLog.find(c_rText, pos + 1))
            ++n;
        return n;
    }

    std::unique_ptr<TestStream> stream;
};
} // namespace testsupport
