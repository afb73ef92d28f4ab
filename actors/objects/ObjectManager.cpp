/*
 * Keeps one process-wide pointer to the manager built last, without owning it, for the actors to
 * fetch.
 */
#include "actors/objects/ObjectManager.h"

namespace
{
IObjectManager* s_pObjectManager = nullptr;
}

IObjectManager::IObjectManager()
{
    s_pObjectManager = this;
}

IObjectManager::~IObjectManager()
{
    if (s_pObjectManager == this)
        s_pObjectManager = nullptr;
}

IObjectManager* IObjectManager::GetObjectManager()
{
    return s_pObjectManager;
}
