// Adding a chat line with a full history and two view boards, against what it cannot avoid: setting and laying out
// the same text in a text instance of a ready set of 300.
#include "features/chat/PythonChat.h"
#include "foundation/codepage/CodePage.h"
#include "graphics/device/GraphicDevice.h"
#include "graphics/font/DefaultFont.h"
#include "graphics/text/GraphicTextInstance.h"
#include "platform/CodePage.h"
#include "platform/d3d/headless/HeadlessMachine.h"

#include <array>
#include <benchmark/benchmark.h>
#include <memory>
#include <string>

namespace
{
constexpr const char* c_szFontName = "dejavu sans:12";

// A headless device and the font as the default font.
struct SChatWorld : IDefaultFontSource
{
    SChatWorld()
    {
        platform::d3d::HeadlessMachine().Reset();
        platform::d3d::HeadlessMachine().recorder.SetKeeping(false);
        device.Create(nullptr, 800, 600, true);
        SetDefaultCodePage(1252);
        font.AddReference();
        default_font::Reset();
        SetDefaultFontName(c_szFontName);
    }
    ~SChatWorld() override
    {
        default_font::Reset();
        font.Release();
        device.Destroy();
        platform::d3d::HeadlessMachine().Reset();
    }
    CGraphicText* GetFontResource(const char*) override { return &font; }
    void AddReference(CGraphicText*) override {}
    void Release(CGraphicText*) override {}

    CGraphicDevice device;
    CGraphicText font{(std::string(c_szFontName) + ".fnt").c_str()};
};

// 80 visible characters: a name in colour and plain words.
std::string ChatLine(char cVariant)
{
    std::string line = "|cFFFFC000[Trader]|r says: selling a sword of the north, cheap, whisper me ";
    line += cVariant;
    while (line.size() < 100)
        line += " ok";
    return line;
}

void BM_AppendChat_FullHistoryTwoViewBoards(benchmark::State& state)
{
    SChatWorld world;
    const std::array<std::string, 2> lines = {ChatLine('a'), ChatLine('b')};
    {
        CPythonChat chat;
        chat.CreateChatSet(0);
        chat.CreateChatSet(1);
        for (int i = 0; i < 2 * CPythonChat::CHAT_LINE_MAX_NUM; ++i)
            chat.AppendChat(CPythonChat::CHAT_TYPE_TALKING, lines[size_t(i) & 1].c_str());
        size_t i = 0;
        for (auto _ : state)
            chat.AppendChat(CPythonChat::CHAT_TYPE_TALKING, lines[++i & 1].c_str());
        state.counters["visible"] = double(chat.GetVisibleLineCount(0));
    }
}
BENCHMARK(BM_AppendChat_FullHistoryTwoViewBoards);

// The yardstick: the same text set and laid out in the next of 300 ready text instances.
void BM_AppendChat_Yardstick_TextInstanceSet(benchmark::State& state)
{
    SChatWorld world;
    const std::array<std::string, 2> lines = {ChatLine('a'), ChatLine('b')};
    auto instances = std::make_unique<std::array<CGraphicTextInstance, CPythonChat::CHAT_LINE_MAX_NUM>>();
    size_t i = 0;
    for (auto _ : state)
    {
        CGraphicTextInstance& rInstance = (*instances)[++i % instances->size()];
        rInstance.Destroy();
        rInstance.SetValueString(lines[i & 1]);
        rInstance.SetTextPointer(&world.font);
        rInstance.Update();
        benchmark::DoNotOptimize(rInstance.GetGlyphs().data());
    }
    instances.reset();
}
BENCHMARK(BM_AppendChat_Yardstick_TextInstanceSet);
} // namespace
