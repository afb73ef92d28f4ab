#pragma once
// Readers that take file names get each input through a scratch folder of the process (in memory where the host
// allows), which a pack manager uses as its data root. Files are rewritten for every run.
#include "foundation/pack/VeskPackManager.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzzsupport
{
class CScratchFolder
{
public:
    CScratchFolder()
    {
        const std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        m_root = base + "/vesk-fuzz-" + std::to_string(getpid());
        std::filesystem::create_directories(m_root);
        m_packManager.SetDataRoot(m_root);
    }

    // Writes the bytes under the relative name; folders are made as needed.
    void Write(const std::string& name, const uint8_t* data, size_t size)
    {
        const std::filesystem::path path = std::filesystem::path(m_root) / name;
        std::filesystem::create_directories(path.parent_path());
        FILE* fp = std::fopen(path.c_str(), "wb");
        if (!fp)
            std::abort();
        std::fwrite(data, 1, size, fp);
        std::fclose(fp);
    }

    // The fuzzer may end the process without destructors: the files go after each run.
    void Clear()
    {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(m_root, ec))
            std::filesystem::remove_all(entry.path(), ec);
    }

private:
    std::string m_root;
    CVeskPackManager m_packManager;
};
} // namespace fuzzsupport
