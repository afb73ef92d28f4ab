/*
 * Turns a font resource name into a face, a size and an italic flag, and builds the glyph texture
 * from them. ParseFontFileName does the parsing, and OnLoad passes its result to the font texture
 * without using the buffer it is given. Clearing and the empty test are forwarded to that same
 * texture, so the resource keeps no state of its own here.
 */
#include "graphics/font/GraphicText.h"

#include "foundation/log/Debug.h"

#include <string_view>

namespace
{
constexpr size_t c_uMaxSizeDigits = 7;
constexpr int c_iDefaultSize = 12;
} // namespace

bool ParseFontFileName(const char* c_szFileName, std::string& rstFace, int& riSize, bool& rbItalic)
{
    const std::string_view name(c_szFileName ? c_szFileName : "");
    rstFace.clear();
    riSize = c_iDefaultSize;
    rbItalic = false;

    // The last colon splits the name: "face:14i.fnt" gives "face", 14 and italic. With no colon
    // the text before the last dot is the face and the size stays 12; a colon with no digit after
    // it gives size 0.
    if (const size_t colon = name.rfind(':'); colon != std::string_view::npos)
    {
        rstFace.assign(name.substr(0, colon));
        size_t digits = 0;
        while (colon + 1 + digits < name.size() && name[colon + 1 + digits] >= '0' && name[colon + 1 + digits] <= '9')
            ++digits;
        // Seven digits reach at most 9999999, so the sum below cannot overflow an int.
        if (digits > c_uMaxSizeDigits)
            return false;
        riSize = 0;
        for (size_t i = 0; i < digits; ++i)
            riSize = riSize * 10 + (name[colon + 1 + i] - '0');
        const size_t after = colon + 1 + digits;
        rbItalic = after < name.size() && name[after] == 'i';
    }
    else if (const size_t dot = name.rfind('.'); dot != std::string_view::npos)
        rstFace.assign(name.substr(0, dot));

    if (rstFace.size() > size_t(CGraphicFontTexture::c_iMaxFaceLength))
        rstFace.resize(size_t(CGraphicFontTexture::c_iMaxFaceLength));
    return true;
}

CGraphicText::CGraphicText(const char* c_szFileName) : CResource(c_szFileName)
{
}

CGraphicText::~CGraphicText() = default;

CGraphicText::TType CGraphicText::Type()
{
    static const TType s_type = GetCRC32OfString("CGraphicText");
    return s_type;
}

bool CGraphicText::OnLoad(int, const void*)
{
    std::string face;
    int size = 0;
    bool italic = false;
    if (!ParseFontFileName(GetFileName(), face, size, italic))
    {
        TraceError("CGraphicText::OnLoad - font size too long: %s", GetFileName());
        return false;
    }
    return m_fontTexture.Create(face.c_str(), size, italic);
}

void CGraphicText::OnClear()
{
    m_fontTexture.Destroy();
}

bool CGraphicText::OnIsEmpty() const
{
    return m_fontTexture.IsEmpty();
}

bool CGraphicText::OnIsType(TType type) const
{
    return type == Type() || CResource::IsTypeOfResource(type);
}
