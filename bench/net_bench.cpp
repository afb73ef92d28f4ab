/*
 * Times the session cipher, the client's half of a key agreement and an enciphered echo over
 * loopback. The two cipher benchmarks work on equal 64 KiB buffers and draw their key material
 * from the same AgreedValueWithEncoder bytes, so the gap between them is what the session wrapper
 * adds to bare Crypto++. A static initialiser registers those two in pairs, one pair for each
 * cipher id, while the other two use the macro.
 */
#include "foundation/net/NetworkCipher.h"
#include "foundation/settings/NetValues.h"
#include "tests/support/NetClient.h"
#include "tests/support/RandomBytes.h"
#include "tools/testpeer/TestPeer.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace
{
constexpr size_t kBlock = 64 * 1024;

// An agreed value whose second cipher, the client's encoder, is that of the given id.
std::vector<uint8_t> AgreedValueWithEncoder(uint8_t id)
{
    const auto table = chosen::GetSessionCipherTable();
    auto a = testsupport::RandomBytes(256, 11);
    a[0] = 2;
    a[1] = 3;
    a[2] = 0;
    // The byte is the position of id in the table, not id itself: an id found at index 5 gives 5.
    a[3] = uint8_t(std::find(table.begin(), table.end(), id) - table.begin());
    return a;
}

// The session cipher in place, as the stream runs it over its send buffer.
void BM_SessionCipher(benchmark::State& state, uint8_t id)
{
    CNetworkCipher cipher;
    if (!cipher.SetUpFromAgreedValue(true, AgreedValueWithEncoder(id)))
    {
        state.SkipWithError("cipher set-up failed");
        return;
    }
    auto data = testsupport::RandomBytes(kBlock, 1);
    for (auto _ : state)
    {
        // The buffer is enciphered in place, so a pass takes the previous pass's output as its
        // input.
        cipher.Encrypt(data.data(), data.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kBlock));
}

// The yardstick: Crypto++'s counter mode of the same cipher, key and counter block.
void BM_BareCounterMode(benchmark::State& state, uint8_t id)
{
    const auto a = AgreedValueWithEncoder(id);
    const size_t block = testpeer::GetCipherBlockSize(id);
    // The key starts at byte 16 and the counter block ends 16 bytes before the end: a 16-byte
    // block starts at byte 224, an 8-byte one at 232.
    const auto cipher = testpeer::MakeCounterModeCipher(id, &a[16], &a[256 - 16 - block]);
    auto data = testsupport::RandomBytes(kBlock, 1);
    for (auto _ : state)
    {
        cipher->ProcessData(data.data(), data.data(), data.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kBlock));
}

// Names are known only at run time, so a lambda registers the pairs during static initialisation,
// before the benchmarks are run.
const bool c_registered = []
{
    for (uint8_t id = 0; id < chosen::SESSION_CIPHER_COUNT; ++id)
    {
        // CreateBlockCipher is given the table index from byte 3, not the id.
        const std::string name = CreateBlockCipher(AgreedValueWithEncoder(id)[3])->GetAlgorithmName();
        benchmark::RegisterBenchmark(("BM_SessionCipher/" + name).c_str(), BM_SessionCipher, id);
        benchmark::RegisterBenchmark(("BM_BareCounterMode/" + name).c_str(), BM_BareCounterMode, id);
    }
    return true;
}();

// One connection's key agreement on the client side: group validation, two key pairs, the agreement.
void BM_KeyAgreement(benchmark::State& state)
{
    CNetworkCipher server;
    uint8_t serverData[256];
    // The length goes in as the buffer's capacity and is passed on below as the length of the
    // server's data.
    size_t serverLength = sizeof(serverData);
    if (server.Prepare(serverData, &serverLength) == 0)
    {
        state.SkipWithError("server prepare failed");
        return;
    }
    for (auto _ : state)
    {
        // A new client each pass keeps its key generation inside the measurement; the server's
        // data is made once and reused.
        CNetworkCipher client;
        uint8_t data[256];
        size_t length = sizeof(data);
        const size_t agreed = client.Prepare(data, &length);
        benchmark::DoNotOptimize(client.Activate(true, agreed, serverData, serverLength));
    }
}
BENCHMARK(BM_KeyAgreement)->Unit(benchmark::kMillisecond);

// 64 KiB out and back through Process over loopback with ciphers on; the peer echoes.
void BM_LoopbackProcess(benchmark::State& state)
{
    testpeer::Server server;
    if (!server.Listen())
    {
        state.SkipWithError("listen failed");
        return;
    }
    server.Serve(
        [](testpeer::Connection& c)
        {
            if (!c.RunKeyAgreement() || !c.SendAgreementDone())
                return false;
            c.StartDeciphering();
            while (c.Echo(kBlock))
            {
            }
            return true;
        });

    testsupport::NetClient client(int(kBlock) * 2, int(kBlock) * 2);
    if (!client.ConnectToHost("127.0.0.1", server.GetPort()) ||
        !client.PumpUntil([&] { return client.IsSecurityMode() || (!client.IsOnline() && !client.events.empty()); }) ||
        !client.IsSecurityMode())
    {
        state.SkipWithError("handshake failed");
        return;
    }
    auto data = testsupport::RandomBytes(kBlock, 2);
    for (auto _ : state)
    {
        client.Send(int(kBlock), data.data());
        client.PumpUntil([&] { return client.HasEnoughRecvData(int(kBlock)); });
        client.Recv(int(kBlock), data.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kBlock * 2));
    // The handler stays in its loop until Echo returns false, so the client must disconnect before
    // Wait or the wait would not end.
    client.Disconnect();
    server.Wait();
}
BENCHMARK(BM_LoopbackProcess);
} // namespace
