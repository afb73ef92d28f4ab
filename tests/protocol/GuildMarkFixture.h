#pragma once
// The guild mark manager and both mark connections beside a game stream, a mark server on 127.0.0.1, and a count of
// the character refreshes that end a download.
#include "foundation/guildmark/GuildMarkManager.h"
#include "platform/Clock.h"
#include "protocol/guildmark/GuildMarkDownloader.h"
#include "protocol/guildmark/GuildMarkUploader.h"
#include "protocol/packet/WireFields.h"
#include "protocol/seams/ProtocolSeams.h"
#include "tests/protocol/ProtocolFixture.h"
#include "tools/testserver/MarkScenario.h"
#include "tools/testserver/TestServer.h"

#include <functional>
#include <memory>

namespace testsupport
{
class TestDownloader : public CGuildMarkDownloader
{
public:
    bool Feed(const std::vector<uint8_t>& c_rBytes) { return PushRecvData(c_rBytes.data(), int(c_rBytes.size())); }
    void EnterConnected() { OnConnectSuccess(); }
};

class TestUploader : public CGuildMarkUploader
{
public:
    using CNetworkStream::GetPendingSendData;
};

class MarkStream : public TestStream
{
public:
    using CPythonNetworkStream::__DownloadSymbol;
    using CPythonNetworkStream::SetGuildID;
};

class GuildMarkTest : public ProtocolTest, public ICharacterManagerSeam
{
protected:
    void SetUp() override
    {
        ProtocolTest::SetUp();
        platform::SetTimeSource([this] { return dwNow; });
        CharacterManagerSeam::Install(this);
        manager = std::make_unique<CGuildMarkManager>();
        downloader = std::make_unique<TestDownloader>();
        uploader = std::make_unique<TestUploader>();
        // The game stream is a single instance: the fixture's is replaced by one that opens the mark operations.
        stream.reset();
        auto pMarkStream = std::make_unique<MarkStream>();
        markStream = pMarkStream.get();
        stream = std::move(pMarkStream);
        stream->SetHandler(Object("handler"));
        ASSERT_TRUE(server.Listen());
        ASSERT_TRUE(address.Set("127.0.0.1", server.GetPort()));
        markStream->SetMarkServer("127.0.0.1", server.GetPort());
    }
    void TearDown() override
    {
        stream.reset();
        uploader.reset();
        downloader.reset();
        manager.reset();
        CharacterManagerSeam::Install(nullptr);
        platform::SetTimeSource({});
        ProtocolTest::TearDown();
    }

    void RefreshAllGuildMark() override { ++refreshes; }

    void Pump()
    {
        uploader->Process();
        downloader->Process();
        server.Pump();
    }
    bool PumpUntil(const std::function<bool()>& fnDone)
    {
        return testserver::PumpUntil([this] { Pump(); }, fnDone);
    }
    // The server plays the scenario on every connection.
    void Play(const testserver::SMarkScenario& c_rkScenario)
    {
        server.SetOnAccept([c_rkScenario](testserver::CServerConnection& rkConn)
                           { testserver::PlayMarkServer(rkConn, c_rkScenario); });
    }

    DWORD dwNow = 500000;
    int refreshes = 0;
    testserver::CTestServer server{testserver::ERole::Mark};
    CNetworkAddress address;
    std::unique_ptr<CGuildMarkManager> manager;
    std::unique_ptr<TestDownloader> downloader;
    std::unique_ptr<TestUploader> uploader;
    MarkStream* markStream = nullptr; // the fixture's stream
};
} // namespace testsupport
