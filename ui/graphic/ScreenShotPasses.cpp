/*
 * Saves the device's per-pixel draw tags as a file next to a screenshot. The tags and their size
 * are read from the device first, so nothing is created when there are none. A text header that
 * names the passes then goes out ahead of the raw tag bytes.
 */
#include "ui/graphic/ScreenShotPasses.h"
#include "ui/graphic/ScreenShotScene.h"

#include "foundation/log/Debug.h"
#include "graphics/state/FramePass.h"
#include "platform/d3d/D3DDrawTags.h"

#include <cstdio>
#include <vector>

bool WriteScreenShotPasses(IDirect3DDevice8* pDevice, const std::string& c_rstrShotPath)
{
    std::vector<BYTE> tags;
    UINT uWidth = 0, uHeight = 0;
    if (!platform::d3d::ReadDrawTags(pDevice, &tags, &uWidth, &uHeight))
        return false;
    const std::string strPath = GetBesideScreenShotPath(c_rstrShotPath, ".passes");
    // Binary mode matters: in text mode Windows would turn each tag byte of value 10 into two
    // bytes.
    FILE* fp = std::fopen(strPath.c_str(), "wb");
    if (!fp)
    {
        TraceError("Cannot write the screenshot's passes: %s", strPath.c_str());
        return false;
    }
    std::fprintf(fp, "VESK passes 1\nsize %u %u\n", uWidth, uHeight);
    for (size_t uPass = 0; uPass < c_uFramePassCount; ++uPass)
        std::fprintf(fp, "pass %zu %s\n", uPass, GetFramePassName(EFramePass(uPass)));
    std::fprintf(fp, "pass %u none\npixels\n", unsigned(platform::d3d::c_byUntagged));
    const bool bWritten = std::fwrite(tags.data(), 1, tags.size(), fp) == tags.size();
    // fclose is tested first, so the file is closed even after a short write, and a failed flush
    // of buffered bytes counts as an error too.
    if (std::fclose(fp) != 0 || !bWritten)
    {
        TraceError("Cannot write the screenshot's passes: %s", strPath.c_str());
        return false;
    }
    return true;
}
