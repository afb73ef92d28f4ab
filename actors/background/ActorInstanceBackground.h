#pragma once
// The background the actors ask: the blocked attribute of the current map's terrain.
#include "actors/background/Background.h"

class CMapManager;

class CActorInstanceBackground : public IBackground
{
public:
    explicit CActorInstanceBackground(CMapManager& rMapManager) : m_rMapManager(rMapManager) {}

    // False while the map is not ready.
    bool IsAttributeBlock(int iX, int iY) override;

private:
    CMapManager& m_rMapManager;
};
