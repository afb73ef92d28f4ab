// One program holds every fuzz target, so the rooms' libraries are linked with the sanitizers once rather than once
// per target. Each fuzz/<name>.cpp has its entry points renamed after it (fuzz/CMakeLists.txt), and the name the
// program was started as, fuzz_<name> (a link beside it per target), picks the one libFuzzer drives.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#define VESK_FUZZ_TARGET(name)                                                                                         \
    extern "C" int VeskFuzzOne_##name(const uint8_t* data, size_t size);                                               \
    extern "C" __attribute__((weak)) int VeskFuzzInit_##name(int* argc, char*** argv);
#include "targets.inc"
#undef VESK_FUZZ_TARGET

namespace
{
struct STarget
{
    std::string_view name;
    int (*one)(const uint8_t*, size_t);
    // Null where the target has no set-up of its own.
    int (*init)(int*, char***);
};

const STarget c_aTargets[] = {
#define VESK_FUZZ_TARGET(name) {#name, VeskFuzzOne_##name, VeskFuzzInit_##name},
#include "targets.inc"
#undef VESK_FUZZ_TARGET
};

const STarget* g_pTarget = nullptr;

const STarget* FindTarget(std::string_view program)
{
    constexpr std::string_view c_prefix = "fuzz_";
    if (!program.starts_with(c_prefix))
        return nullptr;
    program.remove_prefix(c_prefix.size());
    for (const STarget& rTarget : c_aTargets)
        if (rTarget.name == program)
            return &rTarget;
    return nullptr;
}
} // namespace

// libFuzzer calls this before it reads its own flags, and the chosen target's set-up may still change them.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    std::string_view program = *argc > 0 ? (*argv)[0] : "";
    if (const size_t slash = program.rfind('/'); slash != std::string_view::npos)
        program.remove_prefix(slash + 1);
    g_pTarget = FindTarget(program);
    if (!g_pTarget)
    {
        std::fprintf(stderr,
                     "no fuzz target named \"%.*s\": start this program as fuzz_<name>, one of:", int(program.size()),
                     program.data());
        for (const STarget& rTarget : c_aTargets)
            std::fprintf(stderr, " fuzz_%.*s", int(rTarget.name.size()), rTarget.name.data());
        std::fprintf(stderr, "\n");
        std::exit(2);
    }
    return g_pTarget->init ? g_pTarget->init(argc, argv) : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return g_pTarget->one(data, size);
}
