// Text layout against what it cannot avoid doing: a chat line whose glyphs are cached against converting the line
// and looking each character up in a map; a character's first rasterising against bare FreeType loading and
// rendering it.
#include "foundation/codepage/CodePage.h"
#include "graphics/device/GraphicDevice.h"
#include "graphics/text/GraphicTextInstance.h"
#include "platform/CodePage.h"
#include "platform/d3d/headless/HeadlessMachine.h"

#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <map>
#include <memory>
#include <string>

namespace
{
struct SDevice
{
    SDevice()
    {
        platform::d3d::HeadlessMachine().Reset();
        platform::d3d::HeadlessMachine().recorder.SetKeeping(false);
        device.Create(nullptr, 800, 600, true);
        SetDefaultCodePage(1252);
    }
    ~SDevice()
    {
        device.Destroy();
        platform::d3d::HeadlessMachine().Reset();
    }
    CGraphicDevice device;
};

// 100 visible characters: a name in colour, a link and plain words.
std::string ChatLine(char cVariant)
{
    std::string line = "|cFFFFC000[Trader]|r says: |cFF00FF00|Hitem:1042:0|h[Sword of the North]|h|r for sale, ";
    line += "cheap price, whisper me now ";
    line += cVariant;
    while (line.size() < 150)
        line += " ok";
    return line;
}

void BM_TextUpdate_CachedChatLine(benchmark::State& state)
{
    SDevice device;
    CGraphicText font("dejavu sans:12.fnt");
    CGraphicTextInstance instance;
    instance.SetTextPointer(&font);
    const std::string lines[2] = {ChatLine('a'), ChatLine('b')};
    for (const std::string& line : lines)
    {
        instance.SetValueString(line);
        instance.Update();
    }
    size_t i = 0;
    for (auto _ : state)
    {
        instance.SetValueString(lines[++i & 1]);
        instance.Update();
        benchmark::DoNotOptimize(instance.GetGlyphs().data());
    }
    state.counters["glyphs"] = double(instance.GetGlyphs().size());
}
BENCHMARK(BM_TextUpdate_CachedChatLine);

// The yardstick: the same line through iconv and one map look-up per character.
void BM_TextUpdate_Yardstick_IconvAndMap(benchmark::State& state)
{
    std::map<std::pair<WORD, char16_t>, int> glyphs;
    for (int c = 0; c < 256; ++c)
        glyphs[{1252, char16_t(c)}] = c;
    const std::string lines[2] = {ChatLine('a'), ChatLine('b')};
    std::u16string wide;
    size_t i = 0;
    for (auto _ : state)
    {
        platform::MultiByteToUTF16(1252, lines[++i & 1], wide);
        int sum = 0;
        for (char16_t wch : wide)
            if (auto it = glyphs.find({1252, wch}); it != glyphs.end())
                sum += it->second;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_TextUpdate_Yardstick_IconvAndMap);

// Each iteration asks for a Hangul-page character the cache has not seen (fontconfig picks a CJK face for the
// missing "gulim"); the cache starts over when the range runs out.
void BM_FirstGlyph_FontTexture(benchmark::State& state)
{
    SDevice device;
    auto font = std::make_unique<CGraphicFontTexture>();
    font->Create("gulim", 16, false);
    char16_t wch = 0x4E00;
    for (auto _ : state)
    {
        if (wch == 0x5E00)
        {
            state.PauseTiming();
            font->Create("gulim", 16, false);
            wch = 0x4E00;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(font->GetCharacterInfo(949, wch++));
    }
}
BENCHMARK(BM_FirstGlyph_FontTexture);

// The yardstick: the same characters loaded and rendered by FreeType alone, from the file fontconfig picks.
void BM_FirstGlyph_Yardstick_FreeType(benchmark::State& state)
{
    FcInit();
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("gulim:lang=ko"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* path = nullptr;
    int index = 0;
    if (!match || FcPatternGetString(match, FC_FILE, 0, &path) != FcResultMatch)
    {
        state.SkipWithError("no font");
        return;
    }
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Init_FreeType(&library);
    FT_New_Face(library, reinterpret_cast<const char*>(path), index, &face);
    FT_Set_Pixel_Sizes(face, 0, 16);
    char16_t wch = 0x4E00;
    for (auto _ : state)
    {
        if (wch == 0x5E00)
            wch = 0x4E00;
        FT_Load_Char(face, wch++, FT_LOAD_RENDER);
        benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    FcPatternDestroy(match);
    FcPatternDestroy(pattern);
}
BENCHMARK(BM_FirstGlyph_Yardstick_FreeType);
} // namespace
