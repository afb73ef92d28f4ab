#pragma once
// The application's resource manager: which resource class each file extension makes, and the shut-down of the
// pooled objects and the resources in their fixed order.
#include "foundation/base/Singleton.h"
#include "graphics/resource/ResourceManager.h"

#include <memory>

// Creators by extension: a new, unloaded resource of the given (normalised) name.
std::unique_ptr<CResource> NewImage(const char* c_szFileName);
std::unique_ptr<CResource> NewSubImage(const char* c_szFileName);
std::unique_ptr<CResource> NewText(const char* c_szFileName);
std::unique_ptr<CResource> NewAttributeData(const char* c_szFileName);

class CPythonResource : public CSingleton<CPythonResource>
{
public:
    CPythonResource();
    ~CPythonResource() override = default;

    // Shut-down: the object pools, then the resources. Run once, before the application's managers go.
    void Destroy();

    CResourceManager& GetResourceManager() { return m_resManager; }

private:
    CResourceManager m_resManager;
};
