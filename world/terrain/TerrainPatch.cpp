/*
 * Resets patches, computes vertex colours for patches that keep their vertices in memory, and
 * gives null-tolerant access to a patch through its proxy. Clear raises the update flag and sets
 * the light version to 0; building then fills the patch, and UpdateSoftwareLighting colours it
 * once per change of version. A proxy only points at a patch, so what it returns lasts no longer
 * than that patch's current build.
 */
#include "world/terrain/TerrainPatch.h"

#include <algorithm>
#include <cmath>

namespace
{
// A float channel times 255 as an integer in 0..255; NaN gives 0.
DWORD ChannelByte(float f)
{
    // The upper limit is tested before the cast, since converting a float too large for the
    // integer is undefined. Fractions are cut off: 0.5 gives 127.
    const float v = f * 255.0f;
    if (!(v > 0.0f))
        return 0;
    return v >= 255.0f ? 255 : DWORD(v);
}

// One channel: ambient plus the diffuse share the light leaves room for, weighted by k / 2^24.
DWORD LitChannel(float fLightAmbient, float fMaterialAmbient, float fMaterialEmissive, float fLightDiffuse,
                 float fMaterialDiffuse, uint64_t k)
{
    // Limiting D to 255 - A keeps the sum within a byte without a final clamp. With A = 100 and a
    // diffuse of 200, D becomes 155; at k = 8388607, half light, 77 is added and the result is
    // 177.
    const DWORD A = ChannelByte(fLightAmbient * fMaterialAmbient + fMaterialEmissive);
    const DWORD D = std::min(ChannelByte(fLightDiffuse * fMaterialDiffuse), 255 - A);
    return A + DWORD(uint64_t(D) * k / 16777216u);
}
} // namespace

void CTerrainPatch::Clear()
{
    m_kHT_VB.Destroy();
    m_WaterVertexBuffer.Destroy();
    m_pkSTSrcVertices.reset();
    m_minX = m_maxX = m_minY = m_maxY = m_minZ = m_maxZ = 0.0f;
    m_bWaterExist = false;
    m_kDeepWaterCells.clear();
    m_dwWaterPriCount = 0;
    // Makes the next BuildTerrainPatch fill the patch again instead of passing it by.
    m_bNeedUpdate = true;
    m_dwVersion = 0;
}

void CTerrainPatch::UpdateSoftwareLighting(DWORD dwVersion, const D3DLIGHT8& c_rkLight,
                                           const D3DMATERIAL8& c_rkMaterial)
{
    if (m_dwVersion == dwVersion)
        return;
    // Noted even when there are no software vertices. That loses nothing, as a rebuild goes
    // through Clear, which sets the version back to 0.
    m_dwVersion = dwVersion;
    if (!m_pkSTSrcVertices)
        return;

    const D3DVECTOR& c_rDir = c_rkLight.Direction;
    for (UINT i = 0; i < PATCH_VERTEX_COUNT; ++i)
    {
        SoftwareTransformPatch_SSourceVertex& rVertex = m_pkSTSrcVertices[i];
        const D3DXVECTOR3& n = rVertex.kNormal;
        // The absolute value lights a surface the same whether it faces towards the light or away
        // from it.
        float fDot = std::fabs(n.x * c_rDir.x + n.y * c_rDir.y + n.z * c_rDir.z);
        // A normal or direction longer than 1 could push k past 2^24 and let a channel spill into
        // its neighbour.
        if (!(fDot <= 1.0f)) // also NaN
            fDot = std::isnan(fDot) ? 0.0f : 1.0f;
        const uint64_t k = uint64_t(double(fDot) * 16777215.0);
        const DWORD r = LitChannel(c_rkLight.Ambient.r, c_rkMaterial.Ambient.r, c_rkMaterial.Emissive.r,
                                   c_rkLight.Diffuse.r, c_rkMaterial.Diffuse.r, k);
        const DWORD g = LitChannel(c_rkLight.Ambient.g, c_rkMaterial.Ambient.g, c_rkMaterial.Emissive.g,
                                   c_rkLight.Diffuse.g, c_rkMaterial.Diffuse.g, k);
        const DWORD b = LitChannel(c_rkLight.Ambient.b, c_rkMaterial.Ambient.b, c_rkMaterial.Emissive.b,
                                   c_rkLight.Diffuse.b, c_rkMaterial.Diffuse.b, k);
        rVertex.dwDiffuse = 0xFF000000 | r << 16 | g << 8 | b;
    }
}

// Drops the pointer without touching the patch; the centre position keeps its old value.
void CTerrainPatchProxy::Clear()
{
    m_isUsed = false;
    m_sPatchNum = 0;
    m_byTerrainNum = 0xFF;
    m_pTerrainPatch = nullptr;
}

bool CTerrainPatchProxy::IsIn(const D3DXVECTOR2& c_rv2Point, float fRadius) const
{
    // Compares squares, which saves the root; a radius of 0 therefore contains nothing, not even
    // the centre.
    const float dx = m_v3Center.x - c_rv2Point.x;
    const float dy = m_v3Center.y - c_rv2Point.y;
    return dx * dx + dy * dy < fRadius * fRadius;
}

DWORD CTerrainPatchProxy::GetWaterFaceCount() const
{
    return m_pTerrainPatch ? m_pTerrainPatch->GetWaterFaceCount() : 0;
}

// With a patch set, the result is non-null even if no water buffer was created; GetWaterFaceCount
// tells whether there is anything to draw.
CGraphicVertexBuffer* CTerrainPatchProxy::GetWaterVertexBufferPointer() const
{
    return m_pTerrainPatch ? m_pTerrainPatch->GetWaterVertexBufferPointer() : nullptr;
}

// Also null for a patch built while SOFTWARE_TRANSFORM_PATCH_ENABLE was off, as only the software
// path allocates this array.
SoftwareTransformPatch_SSourceVertex* CTerrainPatchProxy::SoftwareTransformPatch_GetTerrainVertexDataPtr() const
{
    return m_pTerrainPatch ? m_pTerrainPatch->SoftwareTransformPatch_GetTerrainVertexDataPtr() : nullptr;
}

CGraphicVertexBuffer* CTerrainPatchProxy::HardwareTransformPatch_GetVertexBufferPtr() const
{
    return m_pTerrainPatch ? m_pTerrainPatch->HardwareTransformPatch_GetVertexBufferPtr() : nullptr;
}
