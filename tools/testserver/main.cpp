// testserver [game|account] [seconds]: listens on 127.0.0.1, prints its port, plays the opening with every client
// that connects and prints the headers it receives; it stops by itself after the given seconds (60 by default).
#include "tools/testserver/Scenario.h"
#include "tools/testserver/TestServer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    const bool isAccount = argc > 1 && std::strcmp(argv[1], "account") == 0;
    const int iSeconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;

    testserver::CTestServer server(isAccount ? testserver::ERole::Account : testserver::ERole::Game);
    if (!server.Listen())
    {
        std::fprintf(stderr, "testserver: cannot listen on 127.0.0.1\n");
        return 1;
    }
    server.SetOnAccept([](testserver::CServerConnection& rkConnection) { testserver::PlayOpening(rkConnection); });
    std::printf("testserver: %s role on 127.0.0.1:%u for %d s\n", isAccount ? "account" : "game",
                unsigned(server.GetPort()), iSeconds);
    std::fflush(stdout);

    std::vector<size_t> printed; // per connection
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(iSeconds);
    while (std::chrono::steady_clock::now() < end)
    {
        server.Pump();
        for (size_t i = 0; i < server.GetConnectionCount(); ++i)
        {
            printed.resize(server.GetConnectionCount());
            const auto& c_rkReceived = server.GetConnection(i).GetReceived();
            for (; printed[i] < c_rkReceived.size(); ++printed[i])
                std::printf("connection %zu: header %u, %zu bytes\n", i, unsigned(c_rkReceived[printed[i]].header),
                            c_rkReceived[printed[i]].bytes.size());
        }
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}
