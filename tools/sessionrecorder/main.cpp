// sessionrecorder <folder>: writes each recorded game session into the folder as one file of the server's records,
// the seeds of the game session fuzz target (fuzz/corpus/game_session).
#include "tools/testserver/GameSession.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: sessionrecorder <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (const testserver::SGameSession& c_rkSession : testserver::MakeGameSessions())
    {
        const std::vector<uint8_t> bytes = testserver::Concatenate(c_rkSession.packets);
        std::ofstream file(folder / c_rkSession.strName, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!file)
        {
            std::fprintf(stderr, "sessionrecorder: cannot write %s\n", (folder / c_rkSession.strName).c_str());
            return 1;
        }
    }
    return 0;
}
