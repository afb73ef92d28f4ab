#pragma once
// The default fonts as resources of the resource manager; the application registers one for its lifetime.
#include "graphics/font/DefaultFont.h"

class CResourceFontSource : public IDefaultFontSource
{
public:
    CGraphicText* GetFontResource(const char* c_szFileName) override;
    void AddReference(CGraphicText* pFont) override;
    void Release(CGraphicText* pFont) override;
};
