// Arbitrary bytes from a guild mark server in the downloader's receive buffer while it is connected: the index list,
// block batches that are saved into the pages, symbol files, and every other header, whole or split.
#include "foundation/guildmark/GuildMarkManager.h"
#include "foundation/lzo/LZObject.h"
#include "fuzz/support/QuietStderr.h"
#include "fuzz/support/ScratchWorkingFolder.h"
#include "protocol/guildmark/GuildMarkDownloader.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace
{
class FuzzDownloader final : public CGuildMarkDownloader
{
public:
    bool Feed(const uint8_t* data, size_t size) { return PushRecvData(data, int(size)); }
    void Start() { OnConnectSuccess(); }
};

std::filesystem::path s_folder;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    static CLZO s_lzo;
    s_folder = fuzzsupport::MakeScratchFolder("guild-mark-download");
    fuzzsupport::CWorkingFolderScope kScope(s_folder);
    static CGuildMarkManager s_manager;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::CWorkingFolderScope kScope(s_folder);
    {
        FuzzDownloader downloader;
        downloader.Start();
        const size_t half = size / 2;
        for (const auto& [from, count] : {std::pair{size_t(0), half}, std::pair{half, size - half}})
        {
            if (!downloader.Feed(data + from, count))
                break;
            for (int i = 0; i < 64 && downloader.GetRecvBufferSize() > 0 &&
                            downloader.GetState() == CGuildMarkDownloader::STATE_LOGIN;
                 ++i)
                downloader.Process();
        }
    }
    // Symbol files would pile up from run to run.
    std::error_code ec;
    std::filesystem::remove_all("mark/10", ec);
    return 0;
}
