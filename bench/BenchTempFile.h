#pragma once
// A text written once into a file of the temporary folder, removed at exit: for readers that take a file name.
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace benchsupport
{
class CTempFile
{
public:
    CTempFile(const std::string& text, const char* c_szExtension)
        : m_name((std::filesystem::temp_directory_path() / ("vesk-bench-" + std::to_string(getpid()) + c_szExtension))
                     .string())
    {
        FILE* fp = std::fopen(m_name.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), fp);
        std::fclose(fp);
    }
    ~CTempFile() { std::remove(m_name.c_str()); }
    CTempFile(const CTempFile&) = delete;
    CTempFile& operator=(const CTempFile&) = delete;

    const char* Name() const { return m_name.c_str(); }

private:
    std::string m_name;
};
} // namespace benchsupport
