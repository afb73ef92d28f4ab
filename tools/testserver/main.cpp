// testserver [seconds]: an account server, a game server and a guild mark server on 127.0.0.1; it prints their ports
// and plays the default scenario (account login, one character, up to the game phase with the character and a
// monster beside it; two guild marks on page 0) with every client, printing the headers it receives; it stops by
// itself after the given seconds (60 by default).
//
// testserver --demo [--port-file F] [--record F] [--seconds N] [--stay]: the demo's server (DemoScenario.h). It
// writes "<account port> <game port>" to the port file (and prints it), records what the client sent into the record
// file, and ends once the client has entered the game and gone (0), or after N seconds (1; 120 by default). With
// --stay (a person's play) it serves on after the client has gone, so a login after a lost connection is answered,
// with no time limit: until it is stopped or the process that started it has ended (0).
//
// testserver --tour [--port-file F] [--record F] [--seconds N]: the same for the tour (TourScenario.h), with its mark
// server's port third; it exits 1 when a step of the tour is missing or incomplete.
//
// testserver [seconds] --soak [seed]: only the game server, playing the soak with every client that reaches the game
// phase (a seed replays a run; without one it is drawn and printed). It ends after the seconds or at SIGTERM or
// SIGINT with a summary line, and exits non-zero when the client left a ping unanswered or kept a connection that
// could never frame again.
//
// Every mode checks the client (ClientChecks.h): a login or credential before the cipher and a handshake answer that
// does not echo are refused, printed and recorded; with --sequence anywhere on the line, the sequence byte after
// every ciphered packet is checked too. A demo that saw a refusal ends non-zero.
#include "tools/testserver/DemoScenario.h"
#include "tools/testserver/MarkScenario.h"
#include "tools/testserver/Scenario.h"
#include "tools/testserver/Soak.h"
#include "tools/testserver/TestServer.h"
#include "tools/testserver/TourScenario.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{
// Prints what each connection received since the last call.
void Print(const char* c_szRole, testserver::CTestServer& rkServer, std::vector<size_t>* pPrinted)
{
    pPrinted->resize(rkServer.GetConnectionCount());
    for (size_t i = 0; i < rkServer.GetConnectionCount(); ++i)
    {
        const auto& c_rkReceived = rkServer.GetConnection(i).GetReceived();
        for (size_t& rPrinted = (*pPrinted)[i]; rPrinted < c_rkReceived.size(); ++rPrinted)
            std::printf("%s connection %zu: header %u, %zu bytes\n", c_szRole, i,
                        unsigned(c_rkReceived[rPrinted].header), c_rkReceived[rPrinted].bytes.size());
    }
}
// The checks every server of the run starts its connections with.
testserver::SClientChecks s_kChecks;

// Takes the flag out of the arguments; whether it was there.
bool TakeFlag(int& rArgc, char** argv, std::string_view flag)
{
    const auto end = std::remove_if(argv + 1, argv + rArgc, [flag](const char* c_szArg) { return c_szArg == flag; });
    const bool isFound = end != argv + rArgc;
    rArgc = int(end - argv);
    argv[rArgc] = nullptr;
    return isFound;
}

// The demo's or the tour's server until the client has been in the game and gone (with --stay: until the process
// that started it has ended).
template <typename TServer>
int RunVisit(int argc, char** argv, const char* c_szMode, TServer& server)
{
    std::string strPortFile, strRecordFile;
    int iSeconds = 120;
    // The server sees a lost connection as the client gone: a person's play logs in again after one.
    const bool c_isStaying = TakeFlag(argc, argv, "--stay");
    for (int i = 1; i < argc; ++i)
    {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--port-file") == 0 && hasValue)
            strPortFile = argv[++i];
        else if (std::strcmp(argv[i], "--record") == 0 && hasValue)
            strRecordFile = argv[++i];
        else if (std::strcmp(argv[i], "--seconds") == 0 && hasValue)
            iSeconds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], c_szMode) != 0)
        {
            std::fprintf(stderr, "testserver: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    server.SetChecks(s_kChecks);
    if (!server.Listen())
    {
        std::fprintf(stderr, "testserver: cannot listen on 127.0.0.1\n");
        return 1;
    }
    if (!strRecordFile.empty() && !server.OpenRecordFile(strRecordFile))
    {
        std::fprintf(stderr, "testserver: cannot write %s\n", strRecordFile.c_str());
        return 1;
    }
    // Appended piece by piece: a literal put before a temporary string misleads g++'s overlap warning (-Wrestrict).
    std::string strPorts = std::to_string(server.GetAccountPort());
    strPorts.append(" ").append(std::to_string(server.GetGamePort()));
    if constexpr (requires { server.GetMarkPort(); })
        strPorts.append(" ").append(std::to_string(server.GetMarkPort()));
    if (!strPortFile.empty())
    {
        // Written whole under another name first, so a reader never sees half of it.
        const std::string strPartial = strPortFile + ".partial";
        std::ofstream(strPartial) << strPorts << "\n";
        std::rename(strPartial.c_str(), strPortFile.c_str());
    }
    std::printf("testserver: %s, account and game ports %s\n", c_szMode + 2, strPorts.c_str());
    std::fflush(stdout);

    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(iSeconds);
    // Staying, it is never left behind: a parent that ended without stopping it leaves it to another process.
    const pid_t c_parent = getppid();
    while (c_isStaying ? getppid() == c_parent : !server.IsOver())
    {
        if (!c_isStaying && std::chrono::steady_clock::now() > end)
        {
            std::fprintf(stderr, "testserver: the %s did not end within %d s\n", c_szMode + 2, iSeconds);
            return 1;
        }
        server.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::printf(c_isStaying ? "testserver: the %s's starter has gone\n" : "testserver: the %s client has gone\n",
                c_szMode + 2);
    return server.GetRefusalCount() == 0 ? 0 : 1;
}

int RunDemo(int argc, char** argv)
{
    testserver::CDemoServer server;
    return RunVisit(argc, argv, "--demo", server);
}

int RunTour(int argc, char** argv)
{
    testserver::CTourServer server;
    const int iStatus = RunVisit(argc, argv, "--tour", server);
    if (iStatus != 0)
        return iStatus;
    if (!server.IsComplete())
    {
        std::fprintf(stderr, "testserver: the tour is incomplete (see the record)\n");
        return 1;
    }
    return 0;
}

// The soak's login: the main character (the demo's player race) at the middle of the demo map; the soak's own
// records bring everything else.
testserver::SGameScenario SoakScenario(uint16_t wGamePort)
{
    testserver::SGameScenario kGame;
    kGame.wGamePort = wGamePort;
    kGame.lx = 12800;
    kGame.ly = 12800;
    kGame.enterScript = {
        testserver::MakeCharacterAdd({.dwVID = kGame.dwMainVID, .lx = kGame.lx, .ly = kGame.ly, .byType = 6}),
        testserver::MakeCharacterInfo({.dwVID = kGame.dwMainVID, .strName = kGame.strCharacter, .byEmpire = 1}),
    };
    return kGame;
}

volatile std::sig_atomic_t s_isStopAsked = 0;

void AskToStop(int)
{
    s_isStopAsked = 1;
}

int Soak(int iSeconds, uint32_t dwSeed)
{
    std::signal(SIGTERM, AskToStop);
    std::signal(SIGINT, AskToStop);
    testserver::CTestServer game(testserver::ERole::Game);
    game.SetChecks(s_kChecks);
    if (!game.Listen())
    {
        std::fprintf(stderr, "testserver: cannot listen on 127.0.0.1\n");
        return 1;
    }
    testserver::CSoakServer kSoak(game, dwSeed, SoakScenario(game.GetPort()));
    kSoak.SetVerbose(true);
    std::printf("testserver: soak seed %u, game 127.0.0.1:%u, for %d s\n", unsigned(dwSeed), unsigned(game.GetPort()),
                iSeconds);
    std::fflush(stdout);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(iSeconds);
    while (std::chrono::steady_clock::now() < end && !s_isStopAsked)
    {
        kSoak.Step();
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const testserver::SSoakStatistics& c_rkStatistics = kSoak.GetStatistics();
    std::printf("soak: seed %u, %d connections in the game, %d disconnects (%d by the server), %d records (%d "
                "hostile), %d pings unanswered, %d drops missed\n",
                unsigned(dwSeed), c_rkStatistics.iConnections, c_rkStatistics.iDisconnects, c_rkStatistics.iServerDrops,
                c_rkStatistics.iRecords, c_rkStatistics.iHostile, c_rkStatistics.iPingsUnanswered,
                c_rkStatistics.iDropsMissed);
    return c_rkStatistics.iPingsUnanswered == 0 && c_rkStatistics.iDropsMissed == 0 && game.GetRefusals().empty() ? 0
                                                                                                                  : 1;
}
} // namespace

int main(int argc, char** argv)
{
    s_kChecks.isSequence = TakeFlag(argc, argv, "--sequence");
    if (argc > 1 && std::strcmp(argv[1], "--demo") == 0)
        return RunDemo(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--tour") == 0)
        return RunTour(argc, argv);
    const int iSeconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    if (argc > 2 && std::string_view(argv[2]) == "--soak")
    {
        const uint32_t dwSeed = argc > 3 ? uint32_t(std::strtoul(argv[3], nullptr, 10)) : std::random_device()();
        return Soak(iSeconds, dwSeed);
    }

    testserver::CTestServer account(testserver::ERole::Account);
    testserver::CTestServer game(testserver::ERole::Game);
    testserver::CTestServer mark(testserver::ERole::Mark);
    for (testserver::CTestServer* pServer : {&account, &game, &mark})
        pServer->SetChecks(s_kChecks);
    if (!account.Listen() || !game.Listen() || !mark.Listen())
    {
        std::fprintf(stderr, "testserver: cannot listen on 127.0.0.1\n");
        return 1;
    }
    account.SetOnAccept([](testserver::CServerConnection& rkConn) { testserver::PlayAccountLogin(rkConn); });
    testserver::SGameScenario kGame;
    kGame.wGamePort = game.GetPort();
    kGame.enterScript = {
        testserver::MakeCharacterAdd(
            {.dwVID = kGame.dwMainVID, .lx = kGame.lx, .ly = kGame.ly, .byType = 6, .wRace = 2}),
        testserver::MakeCharacterInfo(
            {.dwVID = kGame.dwMainVID, .strName = kGame.strCharacter, .byEmpire = 1, .dwGuildID = 42, .dwLevel = 15}),
        testserver::MakeCharacterAdd({.dwVID = 2001, .lx = kGame.lx + 500, .ly = kGame.ly, .byType = 0, .wRace = 101}),
    };
    game.SetOnAccept([kGame](testserver::CServerConnection& rkConn) { testserver::PlayGameLogin(rkConn, kGame); });
    // Guild 42 (the character's) has mark 1: a red cell beside guild 7's blue one.
    testserver::SMarkScenario kMarks;
    kMarks.marks = {{7, 0}, {42, 1}};
    std::vector<uint8_t>& rBlock = kMarks.blocks[{0, 0}];
    rBlock.assign(testserver::c_markBlockBytes, 0);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 32; ++x)
        {
            uint8_t* p = &rBlock[size_t(y * 64 + x) * 4];
            p[x < 16 ? 0 : 2] = 0xFF;
            p[3] = 0xFF;
        }
    mark.SetOnAccept([kMarks](testserver::CServerConnection& rkConn) { testserver::PlayMarkServer(rkConn, kMarks); });
    std::printf("testserver: account 127.0.0.1:%u, game 127.0.0.1:%u, mark 127.0.0.1:%u, for %d s\n",
                unsigned(account.GetPort()), unsigned(game.GetPort()), unsigned(mark.GetPort()), iSeconds);
    std::fflush(stdout);

    std::vector<size_t> printedAccount, printedGame, printedMark;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(iSeconds);
    while (std::chrono::steady_clock::now() < end)
    {
        account.Pump();
        game.Pump();
        mark.Pump();
        Print("account", account, &printedAccount);
        Print("game", game, &printedGame);
        Print("mark", mark, &printedMark);
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}
