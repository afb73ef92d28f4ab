#pragma once
// Splitting the program's command line into arguments: blanks separate, double quotes group, no escapes.
#include <cstddef>
#include <memory>

// The argument vector and all argument texts in one block, released with the object.
class CCommandLineArgv
{
public:
    CCommandLineArgv() = default;
    explicit CCommandLineArgv(std::unique_ptr<std::byte[]> block) : m_block(std::move(block)) {}

    // Null-terminated vector of the argument texts; null when nothing was split.
    char** Get() const { return reinterpret_cast<char**>(m_block.get()); }
    char* operator[](size_t i) const { return Get()[i]; }

private:
    std::unique_ptr<std::byte[]> m_block;
};

CCommandLineArgv CommandLineToArgv(const char* c_szCmdLine, int* piArgc);
