#pragma once
// Targets whose code logs every refusal to stderr would flood the fuzzer's log. libFuzzer's -close_fd_mask=2 keeps
// its own reports (and the sanitizer's) on the original stderr and silences the target's.
#include <string>
#include <vector>

namespace fuzzsupport
{
inline void SilenceTargetStderr(int* argc, char*** argv)
{
    static std::vector<char*> args;
    static std::string flag = "-close_fd_mask=2";
    args.assign(*argv, *argv + *argc);
    args.push_back(flag.data());
    args.push_back(nullptr);
    *argc = int(args.size() - 1);
    *argv = args.data();
}
} // namespace fuzzsupport
