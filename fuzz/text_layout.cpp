// Text-instance layout over arbitrary tagged bytes: the first bytes pick the default code page and the switches,
// the rest is the text (colour, link and code-page tags included), laid out, measured and drawn headless.
#include "foundation/codepage/CodePage.h"
#include "graphics/device/GraphicDevice.h"
#include "graphics/text/GraphicTextInstance.h"
#include "platform/FontFamilies.h"
#include "platform/d3d/headless/HeadlessMachine.h"
#include "platform/gdi/FixedMetricsRasterizer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
constexpr UINT c_auCodePages[] = {949, 1252, 1256, 1258, 65001, 932, 936, 950, 1251, 874};

struct SLayoutWorld
{
    SLayoutWorld()
    {
        rasterizer.m_missing = {U'\x7f', U'~'};
        rasterizer.m_advances[U'W'] = 20;
        platform::gdi::SetFontRasterizer(&rasterizer);
        // Code-page switches ask for installed faces; a fixed list keeps fontconfig out of the run.
        platform::SetFontFamilyList(std::vector<std::string>{"fuzz"});
        platform::d3d::HeadlessMachine().recorder.SetKeeping(false);
        device.Create(nullptr, 800, 600, true);
        font.AddReference();
    }
    platform::gdi::CFixedMetricsRasterizer rasterizer;
    CGraphicDevice device;
    CGraphicText font{"fuzz:12.fnt"};
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SLayoutWorld world;
    if (size < 2)
        return 0;
    SetDefaultCodePage(c_auCodePages[data[0] % std::size(c_auCodePages)]);
    const uint8_t flags = data[1];

    CGraphicTextInstance instance;
    instance.SetTextPointer(&world.font);
    instance.SetSecret(flags & 1);
    instance.SetMultiLine(flags & 2);
    instance.SetOutline(flags & 4);
    if (flags & 8)
        instance.ShowCursor();
    instance.SetLimitWidth(float(flags >> 4) * 16.0f);
    instance.SetHorizontalAlign(1 + (flags & 3));
    instance.SetVerticalAlign(0x10 * (1 + ((flags >> 2) & 3)));
    instance.SetValue(reinterpret_cast<const char*>(data + 2), size - 2);
    instance.Update();

    instance.SetPosition(100.0f, 100.0f);
    CGraphicTextInstance::SetHyperlinkCursor(100 + flags, 104);
    const RECT clip = {0, 90, 800, 600};
    instance.Render((flags & 0x80) ? &clip : nullptr);
    char link[64];
    CGraphicTextInstance::GetHyperlink(link, sizeof(link));

    instance.GetLineCount();
    float x = 0, y = 0;
    instance.GetCharacterPosition(int(flags) - 8, &x, &y);
    instance.PixelPositionToCharacterPosition(int(flags) * 3);
    instance.SetColor(0xFF00FF00);
    return 0;
}
