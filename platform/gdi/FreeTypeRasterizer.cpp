// GDI fonts on FreeType: fontconfig picks the file for a face name, character set, weight and slant, and for a
// character the file lacks another that has it; the size follows GDI's rule (a positive height is the cell height:
// Windows ascent plus descent).
#include "platform/FontFamilies.h"
#include "platform/gdi/FontRasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <cmath>
#include <fontconfig/fontconfig.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace
{
// Cell height in pixels for a LOGFONT whose lfHeight is 0.
constexpr LONG kDefaultCellHeight = 16;

// A font file picked by fontconfig, with the styles it lacks. The two synth flags tell Load to
// slant or thicken the outline itself, because the match was upright or too light for the request.
struct SFontFile
{
    std::string path;
    int index = 0;
    bool synthItalic = false;
    bool synthBold = false;
};

// Owns the one FT_Library and the mutex that goes with it. FreeType needs the opening and closing
// of faces on a shared library to be serialised, so FT_New_Face and FT_Done_Face run under this
// mutex. Get returns null when initialisation failed, and callers check for that before opening a
// face.
class CFreeTypeLibrary
{
public:
    CFreeTypeLibrary() { m_ok = FT_Init_FreeType(&m_library) == 0; }
    ~CFreeTypeLibrary()
    {
        if (m_ok)
            FT_Done_FreeType(m_library);
    }
    FT_Library Get() const { return m_ok ? m_library : nullptr; }
    std::mutex& Mutex() { return m_mutex; }

private:
    FT_Library m_library = nullptr;
    bool m_ok = false;
    std::mutex m_mutex;
};

CFreeTypeLibrary& Library()
{
    // Built on first use, so a program that opens no FreeType font does not initialise the
    // library.
    static CFreeTypeLibrary library;
    return library;
}

// fontconfig is asked once per (face, character set, weight, italic).
bool ResolveFontFile(const std::string& face, BYTE charset, bool bold, bool italic, SFontFile& file)
{
    using Key = std::tuple<std::string, BYTE, bool, bool>;
    static std::map<Key, SFontFile> resolved;
    static std::mutex mutex;
    // Held for the whole match, so two threads asking for the same key do not both run it. Only
    // successes are stored; a failed request goes to fontconfig again next time.
    std::lock_guard lock(mutex);
    const Key key{face, charset, bold, italic};
    if (auto it = resolved.find(key); it != resolved.end())
    {
        file = it->second;
        return true;
    }
    if (!FcInit())
        return false;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    // Without a name the family is left out, and fontconfig's defaults choose the face.
    if (!face.empty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
    if (const char* language = platform::LanguageOfCharset(charset))
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must come before FcFontMatch: the first applies the user's configuration
    // rules, the second fills in properties still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return false;
    // The string belongs to match, so it is copied into file.path before match is destroyed.
    FcChar8* path = nullptr;
    // These defaults stand when the matched pattern does not give a value.
    int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    const bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch;
    if (found)
    {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        file.path = reinterpret_cast<const char*>(path);
        file.index = index;
        // Only an upright match is slanted; an oblique or italic file already has the slant.
        file.synthItalic = italic && slant == FC_SLANT_ROMAN;
        // For a bold request, a match at regular weight (80) is below demibold (180) and gets
        // thickened, while a bold file (200) is used as it is.
        file.synthBold = bold && weight < FC_WEIGHT_DEMIBOLD;
        resolved[key] = file;
    }
    FcPatternDestroy(match);
    return found;
}

// The file of a font that has the character, for a face that lacks it: fontconfig's best match for the character
// at the weight and slant, as the desktop links fonts. Asked once per (character, weight, italic); false when no
// installed font has it.
bool ResolveFallbackFile(char32_t ch, bool bold, bool italic, SFontFile& file)
{
    using Key = std::tuple<char32_t, bool, bool>;
    static std::map<Key, std::optional<SFontFile>> resolved;
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    const Key key{ch, bold, italic};
    if (auto it = resolved.find(key); it != resolved.end())
    {
        if (it->second)
            file = *it->second;
        return it->second.has_value();
    }
    // The empty entry goes in before the search, so each failing return below leaves a remembered
    // "none". The reference stays valid because map nodes do not move.
    std::optional<SFontFile>& rFound = resolved[key];
    if (!FcInit())
        return false;
    // Owning pointers free the fontconfig objects on each early return.
    std::unique_ptr<FcCharSet, decltype(&FcCharSetDestroy)> charset(FcCharSetCreate(), &FcCharSetDestroy);
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), &FcPatternDestroy);
    if (!charset || !pattern || !FcCharSetAddChar(charset.get(), FcChar32(ch)))
        return false;
    // No family or language is added: covering the character is what counts, then weight and
    // slant.
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, charset.get());
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> match(FcFontMatch(nullptr, pattern.get(), &result),
                                                                  &FcPatternDestroy);
    // The best match may still lack the character when no font has it.
    FcCharSet* pCovered = nullptr;
    FcChar8* path = nullptr;
    if (!match || FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &pCovered) != FcResultMatch ||
        !FcCharSetHasChar(pCovered, FcChar32(ch)) ||
        FcPatternGetString(match.get(), FC_FILE, 0, &path) != FcResultMatch)
        return false;
    int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);
    FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match.get(), FC_SLANT, 0, &slant);
    // Copies the path out of match, which owns the string and is freed on return.
    rFound = SFontFile{reinterpret_cast<const char*>(path), index, italic && slant == FC_SLANT_ROMAN,
                       bold && weight < FC_WEIGHT_DEMIBOLD};
    file = *rFound;
    return true;
}

// One opened face at one size, with a cache of rendered glyphs and the fallback faces opened so
// far. Both public glyph calls go through Find, which calls Load on a miss, and Load turns to
// FindFallback when the face lacks the character. No lock guards the caches or the glyph slot, so
// one instance must not be used by two threads at once.
class CFreeTypeFace final : public platform::gdi::IFontFace
{
public:
    // Takes ownership of the FT_Face, which the destructor closes. OpenFace calls this while
    // holding the library mutex, so nothing here may lock it again.
    CFreeTypeFace(FT_Face face, const SFontFile& file, const LOGFONTA& logFont) : m_face(face), m_file(file)
    {
        m_mono = logFont.lfQuality == NONANTIALIASED_QUALITY;
        // The same threshold as in OpenFace, so fallback files are sought at the weight the main
        // file was.
        m_bold = logFont.lfWeight >= 600;
        m_italic = logFont.lfItalic != 0;
        const double upem = face->units_per_EM ? face->units_per_EM : 2048;
        // FreeType gives the descender as a negative number below the baseline; the sums here need
        // a positive depth.
        double winAscent = face->ascender, winDescent = -face->descender;
        // GDI takes its cell from the OS/2 Windows metrics. FreeType marks a missing table with
        // version 0xFFFF, and then the ascender and descender above remain.
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF)
        {
            winAscent = os2->usWinAscent;
            winDescent = os2->usWinDescent;
        }
        // Both branches below need a usable height, and the first divides by the sum; a font with
        // none gets an ascent of one em and no descent.
        if (winAscent + winDescent <= 0)
            winAscent = upem, winDescent = 0;

        double em;
        if (logFont.lfHeight >= 0)
        {
            // The cell height fixes the em. With 1000 units per em, ascent 900, descent 300 and
            // height 24, the em is 24 * 1000 / 1200 = 20 pixels and the ascent 900 * 24 / 1200 =
            // 18.
            const LONG cell = logFont.lfHeight ? logFont.lfHeight : kDefaultCellHeight;
            em = cell * upem / (winAscent + winDescent);
            m_ascent = int(std::lround(winAscent * cell / (winAscent + winDescent)));
            // Taken as the remainder, not rounded on its own, so that ascent plus descent is
            // exactly the requested cell: 24 - 18 = 6.
            m_descent = cell - m_ascent;
        }
        else
        {
            // A negative height is the em itself, and the cell follows from it. Rounding up keeps
            // the cell from cutting off part of a pixel: an ascent of 905 units at 20 pixels and
            // 1000 per em is 18.1, which becomes 19.
            em = -double(logFont.lfHeight);
            m_ascent = int(std::ceil(winAscent * em / upem));
            m_descent = int(std::ceil(winDescent * em / upem));
        }
        // FreeType sizes are 26.6 fixed point, so an em of 20 pixels is stored as 1280.
        m_em = FT_F26Dot6(std::lround(em * 64.0));
        // At 72 dpi a point is a pixel, and a width of 0 means the same as the height. After a
        // failure the ascent and descent can still be read, but Find refuses each character.
        m_sizeOk = FT_Set_Char_Size(face, 0, m_em, 72, 72) == 0;
    }
    ~CFreeTypeFace() override
    {
        // Closing a face changes the library's list of faces, so it needs the same lock as opening
        // one.
        std::lock_guard lock(Library().Mutex());
        for (auto& [source, fallback] : m_fallbacks)
            if (fallback.face)
                FT_Done_Face(fallback.face);
        FT_Done_Face(m_face);
    }

    int GetAscent() const override { return m_ascent; }
    int GetDescent() const override { return m_descent; }

    bool GetABCWidths(char32_t ch, ABCFLOAT& abc) override
    {
        const SGlyph* glyph = Find(ch);
        if (!glyph)
            return false;
        abc = glyph->abc;
        return true;
    }

    bool RenderGlyph(char32_t ch, platform::gdi::SGlyphBitmap& bitmap) override
    {
        const SGlyph* glyph = Find(ch);
        if (!glyph)
            return false;
        bitmap = glyph->bitmap;
        return true;
    }

private:
    // What one load yields: the widths for measuring and the pixels for drawing, kept together so
    // that they agree.
    struct SGlyph
    {
        ABCFLOAT abc{};
        platform::gdi::SGlyphBitmap bitmap;
    };

    // Glyphs are loaded once: measuring and drawing a character come in pairs.
    const SGlyph* Find(char32_t ch)
    {
        // Only successful loads are cached; a character that failed is tried again on the next
        // call. The returned pointer stays valid for the life of the face, since entries are not
        // removed and unordered_map does not move them when it grows.
        if (auto it = m_glyphs.find(ch); it != m_glyphs.end())
            return &it->second;
        SGlyph glyph;
        if (!m_sizeOk || !Load(ch, glyph))
            return nullptr;
        return &m_glyphs.emplace(ch, std::move(glyph)).first->second;
    }

    // A face opened for characters the main one lacks, with its own synth flags, since its file
    // may have a real italic or bold where the main one does not.
    struct SFallback
    {
        FT_Face face = nullptr; // null: the file could not be opened at the size
        SFontFile file;
    };

    // A character this face lacks comes from a face that has it, opened at the same size; null when none has it.
    const SFallback* FindFallback(char32_t ch)
    {
        SFontFile file;
        if (!ResolveFallbackFile(ch, m_bold, m_italic, file))
            return nullptr;
        // Keyed by file and index, not by character, so all characters found in one file share one
        // open face.
        const auto source = std::make_pair(file.path, file.index);
        auto it = m_fallbacks.find(source);
        if (it == m_fallbacks.end())
        {
            // A failed open is stored too, with a null face, so the file is not tried again for
            // each character.
            SFallback fallback{nullptr, file};
            std::lock_guard lock(Library().Mutex());
            // The size is set only after a successful open; a face that refuses the size is closed
            // at once, which leaves null in the entry.
            if (Library().Get() && FT_New_Face(Library().Get(), file.path.c_str(), file.index, &fallback.face) == 0 &&
                FT_Set_Char_Size(fallback.face, 0, m_em, 72, 72) != 0)
            {
                FT_Done_Face(fallback.face);
                fallback.face = nullptr;
            }
            it = m_fallbacks.emplace(source, fallback).first;
        }
        return it->second.face ? &it->second : nullptr;
    }

    // Picks the face, loads and styles the outline, renders it and copies the result out of
    // FreeType's slot. The order matters: slanting and thickening work on the outline and must
    // precede FT_Render_Glyph.
    bool Load(char32_t ch, SGlyph& glyph)
    {
        FT_Face face = m_face;
        const SFontFile* pFile = &m_file;
        FT_UInt index = FT_Get_Char_Index(m_face, FT_ULong(ch)); // 0: the face's missing-glyph box
        if (index == 0)
        {
            // If no fallback has the character, index stays 0 in the main face, so the
            // missing-glyph box is measured and drawn instead of the call failing.
            const SFallback* pFallback = FindFallback(ch);
            const FT_UInt fallbackIndex = pFallback ? FT_Get_Char_Index(pFallback->face, FT_ULong(ch)) : 0;
            if (fallbackIndex != 0)
            {
                face = pFallback->face;
                pFile = &pFallback->file;
                index = fallbackIndex;
            }
        }
        // The hinting target has to suit the render mode below, or black-and-white glyphs would be
        // hinted for grey ones.
        const FT_Int32 target = m_mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL;
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | target) != 0)
            return false;
        FT_GlyphSlot slot = face->glyph;
        if (pFile->synthItalic)
            FT_GlyphSlot_Oblique(slot);
        if (pFile->synthBold)
            FT_GlyphSlot_Embolden(slot);
        if (FT_Render_Glyph(slot, m_mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
            return false;

        // The slot is overwritten by the next load on this face, so the pixels are copied.
        const FT_Bitmap& source = slot->bitmap;
        auto& bitmap = glyph.bitmap;
        bitmap.iLeft = slot->bitmap_left;
        bitmap.iTop = slot->bitmap_top;
        bitmap.iWidth = int(source.width);
        bitmap.iRows = int(source.rows);
        bitmap.coverage.assign(size_t(bitmap.iWidth) * size_t(bitmap.iRows), 0);
        for (int row = 0; row < bitmap.iRows; ++row)
        {
            // Rows are pitch bytes apart, which can be more than the pixels need.
            const unsigned char* line = source.buffer + std::ptrdiff_t(row) * source.pitch;
            for (int col = 0; col < bitmap.iWidth; ++col)
            {
                const bool mono = source.pixel_mode == FT_PIXEL_MODE_MONO;
                // Mono rows hold eight pixels a byte, leftmost in the high bit: column 10 is byte
                // 1, shifted right by 5. Bits become 0 or 255 so that drawing treats both modes
                // alike.
                const uint8_t value = mono ? ((line[col >> 3] >> (7 - (col & 7))) & 1 ? 255 : 0) : line[col];
                bitmap.coverage[size_t(row) * size_t(bitmap.iWidth) + size_t(col)] = value;
            }
        }

        // Rounds 26.6 to whole pixels: 530 (8.28) gives 562 >> 6 = 8, and 550 (8.59) gives 582 >>
        // 6 = 9.
        const float advance = float((slot->advance.x + 32) >> 6);
        // A blank glyph such as the space keeps A and B at 0, and C becomes its whole advance.
        if (bitmap.iWidth > 0)
        {
            glyph.abc.abcfA = float(bitmap.iLeft);
            glyph.abc.abcfB = float(bitmap.iWidth);
        }
        // C is what remains, so the three add up to the advance: left 1, width 6 and advance 8
        // give C = 1, while left -1 and width 10 give C = -1.
        glyph.abc.abcfC = advance - glyph.abc.abcfA - glyph.abc.abcfB;
        return true;
    }

    FT_Face m_face;
    SFontFile m_file;
    std::map<std::pair<std::string, int>, SFallback> m_fallbacks;
    // Kept so that fallback faces open at the same size as the main one.
    FT_F26Dot6 m_em = 0;
    bool m_mono = false;
    bool m_bold = false;
    bool m_italic = false;
    bool m_sizeOk = false;
    int m_ascent = 0;
    int m_descent = 0;
    std::unordered_map<char32_t, SGlyph> m_glyphs;
};

// Holds no state of its own: it resolves the file, opens it and hands the FT_Face to a
// CFreeTypeFace.
class CFreeTypeRasterizer final : public platform::gdi::IFontRasterizer
{
public:
    std::unique_ptr<platform::gdi::IFontFace> OpenFace(const LOGFONTA& logFont, const char* c_szFaceUTF8) override
    {
        SFontFile file;
        const bool bold = logFont.lfWeight >= 600;
        if (!ResolveFontFile(c_szFaceUTF8 ? c_szFaceUTF8 : "", logFont.lfCharSet, bold, logFont.lfItalic != 0, file))
            return nullptr;
        auto& library = Library();
        // Taken after the fontconfig lookup, which has its own mutex, and held through the face's
        // constructor.
        std::lock_guard lock(library.Mutex());
        if (!library.Get())
            return nullptr;
        FT_Face face = nullptr;
        if (FT_New_Face(library.Get(), file.path.c_str(), file.index, &face) != 0)
            return nullptr;
        return std::make_unique<CFreeTypeFace>(face, file, logFont);
    }
};
} // namespace

namespace platform::gdi
{
IFontRasterizer& GetFreeTypeRasterizer()
{
    static CFreeTypeRasterizer rasterizer;
    return rasterizer;
}
} // namespace platform::gdi
