#pragma once
// A named rectangle of another image, described by a ".sub" text file: drawn with the parent's texture.
#include "graphics/image/GraphicImage.h"

#include <string_view>

class CGraphicSubImage : public CGraphicImage
{
public:
    // Where the parents of ".sub" files before version 2.0 are named from.
    static constexpr const char* c_szOldUIRoot = "D:/Quor Work/UI/";
    static constexpr size_t c_uMaxParentPath = 255;

    static TType Type();

    explicit CGraphicSubImage(const char* c_szFileName);
    ~CGraphicSubImage() override;

    // Shares the parent's texture; only with a parent.
    bool CreateDeviceObjects() override;

    // The parent when the resource of that name is an image; false (parent kept) otherwise.
    bool SetImageFileName(const char* c_szFileName);
    void SetImagePointer(CGraphicImage* pImage);
    void SetRect(int iLeft, int iTop, int iRight, int iBottom) { m_rect = {iLeft, iTop, iRight, iBottom}; }
    CGraphicImage* GetParentImage() const { return m_pParentImage; }

    bool OnLoad(int iSize, const void* c_pvBuf) override;

protected:
    void OnClear() override;
    bool OnIsEmpty() const override;
    bool OnIsType(TType type) const override;

private:
    CGraphicImage* m_pParentImage = nullptr; // one reference held
};
