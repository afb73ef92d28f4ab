/*
 * When VESK_SCREENSHOT_PASSES is exactly "1", turns on the device's draw tags and registers a
 * counter that tags the draws with the frame pass being entered. With any other value it changes
 * nothing and still reports success.
 */
#include "app/demo/ScreenShotPasses.h"

#include "foundation/log/Debug.h"
#include "graphics/state/FramePass.h"
#include "platform/d3d/D3DDrawTags.h"

#include <cstdlib>
#include <cstring>

namespace demo
{
namespace
{
// Hands each pass the frame enters to the device as the tag of the draws that follow.
class CPassTagger final : public IFramePassCounter
{
public:
    void SetDevice(IDirect3DDevice8* pDevice) { m_pDevice = pDevice; }
    void OnFramePass(EFramePass ePass) override { platform::d3d::SetDrawTag(m_pDevice, BYTE(ePass)); }

private:
    // Held without a reference of its own, so the device has to outlive the tagging.
    IDirect3DDevice8* m_pDevice = nullptr;
};

CPassTagger s_kTagger;
} // namespace

bool RecordScreenShotPassesIfAsked(IDirect3DDevice8* pDevice)
{
    const char* c_szAsked = std::getenv("VESK_SCREENSHOT_PASSES");
    if (!c_szAsked || std::strcmp(c_szAsked, "1") != 0)
        return true;
    if (!platform::d3d::EnableDrawTags(pDevice, true))
    {
        TraceError("VESK_SCREENSHOT_PASSES: this graphics device keeps no record of the passes");
        return false;
    }
    // Set before the counter is registered, so that no pass reaches the tagger without a device.
    s_kTagger.SetDevice(pDevice);
    SetFramePassCounter(&s_kTagger);
    return true;
}
} // namespace demo
