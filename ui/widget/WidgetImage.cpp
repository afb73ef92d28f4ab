#include "ui/widget/WidgetImage.h"

#include "graphics/resource/ResourceManager.h"

namespace UI
{
CGraphicImage* FindImageResource(const char* c_szFileName)
{
    CResourceManager* pManager = CResourceManager::InstancePtr();
    if (!pManager)
        return nullptr;
    CResource* pResource = pManager->GetResourcePointer(c_szFileName);
    if (!pResource || !pResource->IsType(CGraphicImage::Type()))
        return nullptr;
    return static_cast<CGraphicImage*>(pResource);
}
} // namespace UI
