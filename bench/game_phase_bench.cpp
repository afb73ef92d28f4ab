// 64 KiB of actor move packets (header 3, 24 bytes) through the game phase's frames, its framing and dispatch table
// and the move receiver, against a bare loop that takes the same records out of a plain stream buffer, decodes them
// and hands them to a network actor manager holding the same actors.
#include "characters/network/NetworkActorManager.h"
#include "foundation/net/NetworkStream.h"
#include "protocol/packet/WireFields.h"
#include "protocol/stream/PythonNetworkStream.h"

#include <array>
#include <benchmark/benchmark.h>
#include <vector>

namespace
{
constexpr size_t c_uMoveSize = 24;
constexpr size_t c_uMoves = 64 * 1024 / c_uMoveSize;
constexpr DWORD c_dwActors = 16;

void StoreLong(uint8_t* p, LONG l)
{
    StoreLE32(p, DWORD(l));
}

// Moves of actors 1 to 16 walking along x, in turn.
std::vector<uint8_t> MovePackets()
{
    std::vector<uint8_t> bytes(c_uMoves * c_uMoveSize);
    for (size_t i = 0; i < c_uMoves; ++i)
    {
        uint8_t* p = &bytes[i * c_uMoveSize];
        p[0] = 3;
        p[1] = 1;               // move
        p[2] = 0;               // argument
        p[3] = uint8_t(i % 72); // rotation / 5
        StoreLE32(p + 4, DWORD(1 + i % c_dwActors));
        StoreLong(p + 8, LONG(1000 + i));
        StoreLong(p + 12, LONG(2000));
        StoreLE32(p + 16, DWORD(5000 + i)); // server time
        StoreLE32(p + 20, 300);             // duration
    }
    return bytes;
}

void AppendActors(CNetworkActorManager& rkActors)
{
    for (DWORD dwVID = 1; dwVID <= c_dwActors; ++dwVID)
    {
        SNetworkActorData kData;
        kData.m_dwVID = dwVID;
        kData.m_dwRace = 101;
        kData.SetPosition(1000, 2000);
        rkActors.AppendActor(kData);
    }
}

class BenchStream : public CPythonNetworkStream
{
public:
    BenchStream()
    {
        SetGamePhase();
        AppendActors(GetNetworkActorManager());
    }
    using CPythonNetworkStream::OnProcess;
    bool Feed(const std::vector<uint8_t>& c_rBytes) { return PushRecvData(c_rBytes.data(), int(c_rBytes.size())); }
};

// The yardstick: the same buffer, read record by record with no framing table, no frames and no dispatch.
class BareStream : public CNetworkStream
{
public:
    BareStream() { SetRecvBufferSize(CPythonNetworkStream::RECV_BUFFER_SIZE); }
    bool Feed(const std::vector<uint8_t>& c_rBytes) { return PushRecvData(c_rBytes.data(), int(c_rBytes.size())); }
    bool DecodeOne(CNetworkActorManager& rkActors)
    {
        std::array<uint8_t, c_uMoveSize> record;
        if (!Recv(int(record.size()), record.data()))
            return false;
        const uint8_t* p = record.data();
        SNetworkMoveActorData kMove;
        kMove.m_dwFunc = p[1];
        kMove.m_dwArg = p[2];
        kMove.m_fRot = float(p[3]) * 5.0f;
        kMove.m_dwVID = LoadLE32(p + 4);
        kMove.m_lPosX = LONG(LoadLE32(p + 8));
        kMove.m_lPosY = LONG(LoadLE32(p + 12));
        kMove.m_dwTime = LoadLE32(p + 16);
        kMove.m_dwDuration = LoadLE32(p + 20);
        rkActors.MoveActor(kMove);
        return true;
    }
};

void BM_GamePhaseMoves(benchmark::State& state)
{
    const std::vector<uint8_t> c_bytes = MovePackets();
    BenchStream stream;
    for (auto _ : state)
    {
        if (!stream.Feed(c_bytes))
        {
            state.SkipWithError("feed refused");
            return;
        }
        // Frames until the backlog is read: the first drains it below 8,192 bytes, the rest take three each.
        while (stream.GetRecvBufferSize() > 0)
            stream.OnProcess();
    }
    benchmark::DoNotOptimize(stream.GetNetworkActorManager().FindActor(1));
    state.SetItemsProcessed(int64_t(state.iterations() * c_uMoves));
    state.SetBytesProcessed(int64_t(state.iterations() * c_bytes.size()));
}

void BM_BareMoveDecode(benchmark::State& state)
{
    const std::vector<uint8_t> c_bytes = MovePackets();
    BareStream stream;
    CNetworkActorManager kActors;
    AppendActors(kActors);
    for (auto _ : state)
    {
        if (!stream.Feed(c_bytes))
        {
            state.SkipWithError("feed refused");
            return;
        }
        while (stream.DecodeOne(kActors))
        {
        }
    }
    benchmark::DoNotOptimize(kActors.FindActor(1));
    state.SetItemsProcessed(int64_t(state.iterations() * c_uMoves));
    state.SetBytesProcessed(int64_t(state.iterations() * c_bytes.size()));
}

BENCHMARK(BM_GamePhaseMoves)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareMoveDecode)->Unit(benchmark::kMicrosecond);
} // namespace
