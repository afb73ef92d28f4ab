/*
 * Answers block queries by asking the map manager whether attribute 1 is on.
 */
#include "actors/background/ActorInstanceBackground.h"

#include "world/map/MapManager.h"

namespace
{
constexpr BYTE c_byAttrBlock = 1;
}

bool CActorInstanceBackground::IsAttributeBlock(int iX, int iY)
{
    return m_rMapManager.isAttrOn(iX, iY, c_byAttrBlock);
}
