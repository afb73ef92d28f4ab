#pragma once
// The whole of a file from the packs or the disk, handed to a reader; false when there is no pack manager or no such
// file, else what the reader answers.
#include "foundation/file/MappedFile.h"
#include "foundation/pack/VeskPackManager.h"

#include <span>

template <typename F>
bool ReadPackedFile(const char* c_szFileName, F&& read)
{
    CVeskPackManager* pPackManager = CVeskPackManager::InstancePtr();
    if (!pPackManager || !c_szFileName)
        return false;
    CMappedFile file;
    const void* c_pvData = nullptr;
    if (!pPackManager->Get(file, c_szFileName, &c_pvData))
        return false;
    return read(std::span<const BYTE>(static_cast<const BYTE*>(c_pvData), file.Size()));
}
