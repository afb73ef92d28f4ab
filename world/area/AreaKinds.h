#pragma once
// What the area code needs of trees and dungeon blocks, kept apart so the area's own files need not know them.
class CDungeonBlock;
class CGraphicObjectInstance;
class CSpeedTreeWrapper;

namespace areakinds
{
void PrepareTree(CSpeedTreeWrapper* pTree);
void DeleteTree(CSpeedTreeWrapper* pTree);
// The block as a world object after its per-load update, or null.
CGraphicObjectInstance* PrepareDungeonBlock(CDungeonBlock* pBlock);
void DeleteDungeonBlock(CDungeonBlock* pBlock);
const CGraphicObjectInstance* AsObject(const CSpeedTreeWrapper* pTree);
const CGraphicObjectInstance* AsObject(const CDungeonBlock* pBlock);
} // namespace areakinds
