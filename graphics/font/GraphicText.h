#pragma once
// A font resource named "face:size.fnt" ("face:sizei.fnt" for italic); no file is read: the name is the font.
#include "graphics/font/GraphicFontTexture.h"
#include "graphics/resource/Resource.h"

#include <string>

class CGraphicText : public CResource
{
public:
    using TType = CResource::TType;

    explicit CGraphicText(const char* c_szFileName);
    ~CGraphicText() override;

    static TType Type();

    CGraphicFontTexture* GetFontTexturePointer() { return &m_fontTexture; }
    const CGraphicFontTexture* GetFontTexturePointer() const { return &m_fontTexture; }

    bool CreateDeviceObjects() override { return true; }
    void DestroyDeviceObjects() override {}
    bool OnLoad(int iSize, const void* c_pvBuf) override;

protected:
    void OnClear() override;
    bool OnIsEmpty() const override;
    bool OnIsType(TType type) const override;

    CGraphicFontTexture m_fontTexture;
};

// Face, size and italic from a font resource name. False for a size of more than 7 digits.
bool ParseFontFileName(const char* c_szFileName, std::string& rstFace, int& riSize, bool& rbItalic);
