#pragma once
// The soak: once a connection is in the game phase, seeded traffic that mixes valid game records (characters coming,
// moving and going, chat, ground items, point changes) with hostile ones (cut short, lengths below their head or at
// the receive buffer's limit, unknown headers, counts past the packet, indexes and VIDs out of range, unterminated
// and over-long texts, bursts and floods, hostile dialogue scripts, random bytes behind a valid header), and now and
// then a disconnect. The same seed gives the same traffic.
#include "tools/testserver/GamePackets.h"
#include "tools/testserver/Scenario.h"
#include "tools/testserver/TestServer.h"

#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace testserver
{
// What the client is to make of a soak record.
enum class ESoakEffect
{
    InStep,     // read (or refused) whole: the stream stays in step and the next ping is answered
    ClientDrop, // can never frame: the client ends the connection
    ServerDrop, // cut short: the server closes the connection behind it
};

struct SSoakRecord
{
    TPacket bytes;
    bool isHostile = false;
    ESoakEffect eEffect = ESoakEffect::InStep;
    const char* c_szKind = ""; // for the log
};

class CSoakTraffic
{
public:
    CSoakTraffic(uint32_t dwSeed, uint32_t dwMainVID, int32_t lx, int32_t ly);

    // A new connection: nothing the client knew is there any more.
    void Restart();
    // The next burst: a few records of one kind; a flood or a burst of one VID comes whole.
    std::vector<SSoakRecord> Next();

    std::mt19937& Random() { return m_random; }

private:
    std::vector<SSoakRecord> Valid();
    std::vector<SSoakRecord> Hostile(int iKind);

    int Uniform(int iMin, int iMax) { return std::uniform_int_distribution<int>(iMin, iMax)(m_random); }
    uint32_t AnyU32() { return uint32_t(m_random()); }
    std::vector<uint8_t> RandomBytes(size_t uSize);
    uint32_t NewVID();
    uint32_t LiveVID();
    uint32_t HostileVID();
    std::string Text(size_t uSize);

    std::mt19937 m_random;
    uint32_t m_dwMainVID;
    int32_t m_lx, m_ly;
    uint32_t m_dwNextVID = 100;
    std::set<uint32_t> m_kLiveVIDs, m_kGroundVIDs;
};

struct SSoakStatistics
{
    int iConnections = 0;     // that reached the game phase
    int iDisconnects = 0;     // game connections ended, by either side
    int iServerDrops = 0;     // of them, closed by the server
    int iHostile = 0;         // hostile records sent
    int iRecords = 0;         // records sent in all
    int iPingsUnanswered = 0; // pings never answered: the client went quiet, or left and logged in again
    int iDropsMissed = 0;     // records that can never frame that the client kept its connection after
};

// Drives the soak on a server of the game role: every accepted connection plays the game login, and once in the game
// phase gets one burst per Step, a ping behind every hostile record, and a disconnect every so many bursts.
class CSoakServer
{
public:
    CSoakServer(CTestServer& rkServer, uint32_t dwSeed, const SGameScenario& c_rkScenario);
    ~CSoakServer();
    CSoakServer(const CSoakServer&) = delete;
    CSoakServer& operator=(const CSoakServer&) = delete;

    // One burst for each connection in the game phase that is not waiting for a pong; then the server's pump.
    void Step();
    const SSoakStatistics& GetStatistics() const { return m_kStatistics; }
    // Log lines ("soak: ...") for each connection event; off by default.
    void SetVerbose(bool isVerbose) { m_isVerbose = isVerbose; }
    // Bursts between the server's own disconnects, drawn between these bounds.
    void SetDisconnectEvery(int iMin, int iMax)
    {
        m_iDisconnectMin = iMin;
        m_iDisconnectMax = iMax;
    }

private:
    struct SSession;
    void Accept(CServerConnection& rkConnection);
    void StepSession(SSession& rkSession);
    void End(SSession& rkSession, const char* c_szWhy);

    CTestServer& m_rkServer;
    CSoakTraffic m_kTraffic;
    SGameScenario m_kScenario;
    std::vector<std::unique_ptr<SSession>> m_kSessions;
    SSoakStatistics m_kStatistics;
    bool m_isVerbose = false;
    bool m_isLeftWithPing = false; // the last connection the client ended had a ping out
    int m_iDisconnectMin = 150, m_iDisconnectMax = 600;
};
} // namespace testserver
