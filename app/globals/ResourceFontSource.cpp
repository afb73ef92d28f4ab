/*
 * Finds default fonts in the resource manager and passes reference counting on to them, ignoring a
 * null font.
 */
#include "app/globals/ResourceFontSource.h"

#include "graphics/font/GraphicText.h"
#include "graphics/resource/ResourceManager.h"

CGraphicText* CResourceFontSource::GetFontResource(const char* c_szFileName)
{
    CResourceManager* manager = CResourceManager::InstancePtr();
    if (!manager || !c_szFileName)
        return nullptr;
    CResource* resource = manager->GetResourcePointer(c_szFileName);
    // The cast below holds only for this type, so a name that leads to another kind of resource
    // gives null.
    if (!resource || !resource->IsType(CGraphicText::Type()))
        return nullptr;
    return static_cast<CGraphicText*>(resource);
}

void CResourceFontSource::AddReference(CGraphicText* pFont)
{
    if (pFont)
        pFont->AddReference();
}

void CResourceFontSource::Release(CGraphicText* pFont)
{
    if (pFont)
        pFont->Release();
}
