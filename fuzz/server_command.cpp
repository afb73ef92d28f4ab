// Arbitrary server command lines run by the game stream: the splitter, the numbers, every built-in command, with two
// characters, the local player and the effect manager present.
#include "characters/instance/InstanceBase.h"
#include "characters/player/PythonPlayer.h"
#include "effects/manager/EffectManager.h"
#include "fuzz/support/FuzzNetStream.h"
#include "fuzz/support/QuietStderr.h"
#include "platform/window/Window.h"
#include "protocol/stream/ServerCommandWords.h"
#include "tests/characters/FakeCharacterLayers.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
struct SCommandWorld
{
    SCommandWorld()
    {
        for (DWORD dwVID : {1u, 2u})
        {
            CInstanceBase* pkInst = CInstanceBase::New();
            pkInst->SetVirtualID(dwVID);
            characters.instances[dwVID] = pkInst;
        }
    }
    chartest::CFakeCharacterManager characters;
    CPythonPlayer player;
    CEffectManager effects;
    fuzzsupport::FuzzNetStream stream;
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SCommandWorld* s_pWorld = new SCommandWorld;
    // A line ends at its first zero, as a chat text does.
    const std::string line(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> words;
    if (SplitServerCommand(line, &words))
    {
        for (std::string_view word : words)
        {
            if (word.data() < line.data() || word.data() + word.size() > line.data() + line.size())
                __builtin_trap();
            ServerCommandInteger(word);
            ServerCommandNumber(word);
        }
    }
    s_pWorld->stream.ServerCommand(line.c_str());
    s_pWorld->effects.DeleteAllInstances();
    // "quit" posts to the queue: keep it from growing.
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
    }
    return 0;
}
