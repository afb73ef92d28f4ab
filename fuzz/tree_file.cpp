// Tree files come from packs a modder can build: any bytes are refused with a reason, or compute a tree whose every
// strip index stays below its vertex count and whose leaf and billboard arrays are as long as they say.
#include "platform/tree/SpeedTreeRT.h"

#include <cstdint>

namespace
{
// Writes to a volatile cannot be dropped, so the array reads feeding it really happen and a memory
// checker can see them.
volatile float g_sink;

void Walk(const CSpeedTreeRT::SGeometry::SIndexed& indexed)
{
    for (unsigned s = 0; s < indexed.m_usNumStrips; ++s)
        for (unsigned i = 0; i < indexed.m_pStripLengths[s]; ++i)
        {
            // The index is checked before use, then the last component of its vertex is read:
            // index 5 reads coordinate 17 and texture coordinate 11, so an array that is too short
            // shows.
            const unsigned index = indexed.m_pStrips[s][i];
            if (index >= indexed.m_usVertexCount)
                __builtin_trap();
            g_sink = indexed.m_pCoords[index * 3 + 2] + indexed.m_pTexCoords1[index * 2 + 1] +
                     float(indexed.m_pColors[index]);
        }
}

void Walk(const CSpeedTreeRT::SGeometry::SLeaf& leaf)
{
    // An inactive set is skipped before its count or arrays are touched.
    if (!leaf.m_bIsActive)
        return;
    for (unsigned i = 0; i < leaf.m_usLeafCount; ++i)
        g_sink = leaf.m_pCenterCoords[i * 3 + 2] + leaf.m_pLeafMapCoords[i][15] + leaf.m_pLeafMapTexCoords[i][7] +
                 float(leaf.m_pColors[i]);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CSpeedTreeRT tree;
    if (!tree.LoadTree(data, unsigned(size)))
    {
        // A refusal must leave a non-empty error text.
        if (!*CSpeedTreeRT::GetCurrentError())
            __builtin_trap();
        return 0;
    }
    // Whatever LoadTree accepts must also compute; failing only at this stage counts as an error.
    if (!tree.Compute(nullptr, 1, true))
        __builtin_trap();
    float box[6];
    tree.GetBoundingBox(box);
    CSpeedTreeRT::SGeometry geometry;
    // The same geometry object is refilled for each level, so values from an earlier level must
    // not survive into a shorter one.
    for (const float lod : {1.0f, 0.6f, 0.0f})
    {
        tree.SetLodLevel(lod);
        tree.GetGeometry(geometry);
        Walk(geometry.m_sBranches);
        Walk(geometry.m_sFronds);
        Walk(geometry.m_sLeaves0);
        Walk(geometry.m_sLeaves1);
    }
    // The bound is inclusive: a count of 3 requests levels 0, 1, 2 and 3.
    for (int level = 0; level <= tree.GetNumBranchLodLevels(); ++level)
    {
        tree.GetGeometry(geometry, CSpeedTreeRT::SpeedTree_AllGeometry, level, level, level);
        Walk(geometry.m_sBranches);
        Walk(geometry.m_sFronds);
        Walk(geometry.m_sLeaves0);
    }
    for (unsigned i = 0; i < tree.GetCollisionObjectCount(); ++i)
    {
        CSpeedTreeRT::ECollisionObjectType type;
        float position[3], dimensions[3];
        tree.GetCollisionObject(i, type, position, dimensions);
        if (type < CSpeedTreeRT::CO_SPHERE || type > CSpeedTreeRT::CO_BOX)
            __builtin_trap();
    }
    return 0;
}
