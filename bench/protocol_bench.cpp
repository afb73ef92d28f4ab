// Framing and dispatch of buffered pings by the game stream's handshake phase, against a bare loop that peeks a
// header, looks its size up in the same header table, skips the packet and queues the pong.
#include "protocol/packet/MainPacketHeaderMap.h"
#include "protocol/stream/PythonNetworkStream.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace
{
constexpr int kPings = 10000;

class BenchStream : public CPythonNetworkStream
{
public:
    BenchStream()
    {
        SetSendBufferSize(kPings * 2);
        SetHandShakePhase();
    }
    using CNetworkStream::GetPendingSendData;
    using CPythonNetworkStream::OnProcess;
    bool Feed(const std::vector<uint8_t>& c_rBytes) { return PushRecvData(c_rBytes.data(), int(c_rBytes.size())); }
};

class BareStream : public CNetworkStream
{
public:
    BareStream()
    {
        SetRecvBufferSize(65536);
        SetSendBufferSize(kPings * 2);
    }
    bool Feed(const std::vector<uint8_t>& c_rBytes) { return PushRecvData(c_rBytes.data(), int(c_rBytes.size())); }
    int Step()
    {
        uint8_t header = 0;
        CNetworkPacketHeaderMap::TPacketType kType;
        if (!Peek(1, &header) || !m_headers.Get(header, &kType) || !SkipRecvData(kType.iPacketSize))
            return 0;
        const uint8_t pong = 254;
        return Send(1, &pong) ? 1 : 0;
    }
    using CNetworkStream::GetPendingSendData;

private:
    CMainPacketHeaderMap m_headers; // the same table the stream frames by
};

// Frames and answers the buffered pings, one step each, on a fresh stream per iteration.
template <typename TStream, typename FStep>
void RunPings(benchmark::State& state, FStep fnStep)
{
    const std::vector<uint8_t> pings(kPings, 44);
    for (auto _ : state)
    {
        state.PauseTiming();
        TStream stream;
        stream.Feed(pings);
        state.ResumeTiming();
        for (int i = 0; i < kPings; ++i)
            fnStep(stream);
        benchmark::DoNotOptimize(stream.GetPendingSendData().size());
    }
    state.SetItemsProcessed(state.iterations() * kPings);
}

void BM_GameStreamPings(benchmark::State& state)
{
    RunPings<BenchStream>(state, [](BenchStream& rkStream) { rkStream.OnProcess(); });
}

void BM_BarePeekAndSkip(benchmark::State& state)
{
    RunPings<BareStream>(state, [](BareStream& rkStream) { rkStream.Step(); });
}

BENCHMARK(BM_GameStreamPings)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BarePeekAndSkip)->Unit(benchmark::kMicrosecond);
} // namespace
