/*
 * Fills image instances with pictures from the resource manager and draws them centred on a point.
 */
#include "features/minimap/MiniMapImages.h"

#include "graphics/resource/TypedResource.h"

namespace minimapimages
{
void Load(CGraphicImageInstance& rInstance, const std::string& c_rstrFileName)
{
    CGraphicImage* pImage = GetTypedResource<CGraphicImage>(c_rstrFileName);
    // Without an image the instance is not touched, so one that already had a picture keeps it.
    if (pImage)
        rInstance.SetImagePointer(pImage);
}

void LoadScreenBlended(CGraphicExpandedImageInstance& rInstance, const std::string& c_rstrFileName)
{
    Load(rInstance, c_rstrFileName);
    rInstance.SetRenderingMode(CGraphicExpandedImageInstance::RENDERING_MODE_SCREEN);
}

void RenderCentred(CGraphicImageInstance& rInstance, float fx, float fy)
{
    // Lets callers draw without checking whether the picture was loaded.
    if (rInstance.IsEmpty())
        return;
    rInstance.SetPosition(fx - float(rInstance.GetWidth()) * 0.5f, fy - float(rInstance.GetHeight()) * 0.5f);
    rInstance.Render();
}
} // namespace minimapimages
