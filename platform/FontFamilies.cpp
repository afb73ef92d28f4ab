/*
 * Lists the font families that cover a character set. The set is turned into a language tag,
 * fontconfig is asked for the fonts supporting that language, and their family names are gathered
 * without repeats. A list put in through SetFontFamilyList takes precedence and is returned whole,
 * without looking at the character set or calling fontconfig.
 */
#include "platform/FontFamilies.h"

#include "platform/Charsets.h"

#include <algorithm>
#include <fontconfig/fontconfig.h>
#include <memory>

namespace
{
// An engaged but empty list still counts as fixed and answers with no families; only std::nullopt
// lets a query reach fontconfig.
std::optional<std::vector<std::string>>& FixedList()
{
    static std::optional<std::vector<std::string>> list;
    return list;
}

} // namespace

namespace platform
{
const char* LanguageOfCharset(BYTE charset)
{
    // Where a set serves several languages, one stands for them all: "pl" for EASTEUROPE_CHARSET,
    // "lt" for BALTIC_CHARSET.
    switch (charset)
    {
    case SHIFTJIS_CHARSET:
        return "ja";
    case HANGUL_CHARSET:
        return "ko";
    case GB2312_CHARSET:
        return "zh-cn";
    case CHINESEBIG5_CHARSET:
        return "zh-tw";
    case GREEK_CHARSET:
        return "el";
    case TURKISH_CHARSET:
        return "tr";
    case VIETNAMESE_CHARSET:
        return "vi";
    case HEBREW_CHARSET:
        return "he";
    case ARABIC_CHARSET:
        return "ar";
    case BALTIC_CHARSET:
        return "lt";
    case RUSSIAN_CHARSET:
        return "ru";
    case THAI_CHARSET:
        return "th";
    case EASTEUROPE_CHARSET:
        return "pl";
    default:
        return nullptr;
    }
}
} // namespace platform

namespace
{
struct PatternDeleter
{
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct ObjectSetDeleter
{
    void operator()(FcObjectSet* p) const { FcObjectSetDestroy(p); }
};
struct FontSetDeleter
{
    void operator()(FcFontSet* p) const { FcFontSetDestroy(p); }
};
} // namespace

namespace platform
{
std::vector<std::string> EnumFontFamilyNames(BYTE charset)
{
    if (FixedList())
        return *FixedList();

    std::vector<std::string> names;
    if (!FcInit())
        return names;
    std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
    std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(FcObjectSetBuild(FC_FAMILY, nullptr));
    if (!pattern || !objects)
        return names;
    // Without a language the pattern stays empty and matches every font.
    if (const char* language = LanguageOfCharset(charset))
        FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(language));
    std::unique_ptr<FcFontSet, FontSetDeleter> fonts(FcFontList(nullptr, pattern.get(), objects.get()));
    if (!fonts)
        return names;
    for (int i = 0; i < fonts->nfont; ++i)
    {
        FcChar8* family = nullptr;
        // A family may carry several names (one per language); each is a face the font answers to.
        for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n)
        {
            // The string belongs to the pattern, so it is copied before the font set is freed.
            // Fonts named {A, B} and {A} give A, B, in the order first met.
            std::string name(reinterpret_cast<const char*>(family));
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(std::move(name));
        }
    }
    return names;
}

void SetFontFamilyList(std::optional<std::vector<std::string>> names)
{
    FixedList() = std::move(names);
}
} // namespace platform
