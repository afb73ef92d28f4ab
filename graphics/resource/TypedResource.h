#pragma once
// The resource of a file when it is of the wanted kind, for owners that keep plain pointers (the manager keeps the
// resource); null without a manager, for an empty name or another kind.
#include "graphics/resource/ResourceManager.h"

#include <string>

template <typename T>
T* GetTypedResource(const std::string& c_rstrFileName)
{
    CResourceManager* pManager = CResourceManager::InstancePtr();
    if (c_rstrFileName.empty() || !pManager)
        return nullptr;
    CResource* pResource = pManager->GetResourcePointer(c_rstrFileName.c_str());
    if (!pResource || !pResource->IsType(T::Type()))
        return nullptr;
    return static_cast<T*>(pResource);
}
