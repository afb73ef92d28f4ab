#include "app/resource/PythonResource.h"

#include "graphics/image/GraphicExpandedImageInstance.h"
#include "graphics/image/GraphicMarkInstance.h"
#include "graphics/image/GraphicSubImage.h"

std::unique_ptr<CResource> NewImage(const char* c_szFileName)
{
    return std::make_unique<CGraphicImage>(c_szFileName, D3DX_FILTER_LINEAR);
}

std::unique_ptr<CResource> NewSubImage(const char* c_szFileName)
{
    return std::make_unique<CGraphicSubImage>(c_szFileName);
}

CPythonResource::CPythonResource()
{
    // Fonts, models, effect meshes and attribute data join as their classes arrive.
    m_resManager.RegisterResourceCreator("sub", NewSubImage);
    m_resManager.RegisterResourceCreator("dds", NewImage);
    m_resManager.RegisterResourceCreator("jpg", NewImage);
    m_resManager.RegisterResourceCreator("tga", NewImage);
    m_resManager.RegisterResourceCreator("bmp", NewImage);
}

void CPythonResource::Destroy()
{
    // Pools first: their objects hold references on resources.
    CGraphicExpandedImageInstance::DestroySystem();
    CGraphicImageInstance::DestroySystem();
    CGraphicMarkInstance::DestroySystem();

    m_resManager.Destroy();
    m_resManager.__DestroyResourceMap();
}
