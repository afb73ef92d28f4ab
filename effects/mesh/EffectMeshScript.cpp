/*
 * Loads the mesh element of an effect script from a text loader and then answers questions about
 * its sub-meshes. The mesh-wide keys are read first, then one child group per sub-mesh, so a
 * sub-mesh's index is the position of its group. A missing required key ends the load at once,
 * while an optional one gets a default. The per-index queries share one bounds-checked lookup, and
 * the pointers they hand out lead into the stored vector, so clearing or loading again invalidates
 * them.
 */
#include "effects/mesh/EffectMeshScript.h"

#include "foundation/base/Path.h"
#include "foundation/text/TextFileLoader.h"

#include <algorithm>

namespace
{
// Reads one sub-mesh from the group the loader stands in. Nothing is rolled back on failure, so
// the element keeps whatever was read before the missing key.
bool LoadMeshElement(CTextFileLoader& rLoader, CEffectMeshScript::SMeshData* pData)
{
    if (!rLoader.GetTokenByte("billboardtype", &pData->byBillboardType))
        return false;
    if (!rLoader.GetTokenInteger("blendingenable", &pData->bBlendingEnable))
        return false;
    if (!rLoader.GetTokenByte("blendingsrctype", &pData->byBlendingSrcType))
        return false;
    if (!rLoader.GetTokenByte("blendingdesttype", &pData->byBlendingDestType))
        return false;
    if (!rLoader.GetTokenInteger("textureanimationloopenable", &pData->bTextureAnimationLoopEnable))
        return false;
    if (!rLoader.GetTokenFloat("textureanimationframedelay", &pData->fTextureAnimationFrameDelay))
        return false;
    // From here on a missing key does not fail the load: the texture animation starts at mesh
    // frame 0, the colour factor is white and the alpha table is empty.
    if (!rLoader.GetTokenInteger("textureanimationstartframe", &pData->iTextureAnimationStartFrame))
        pData->iTextureAnimationStartFrame = 0;
    if (!rLoader.GetTokenByte("coloroperationtype", &pData->byColorOperationType))
        pData->byColorOperationType = 4;
    if (!rLoader.GetTokenVector4("colorfactor", &pData->ColorFactor))
        pData->ColorFactor = D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f);
    if (!GetTokenTimeEventFloat(rLoader, "timeeventalpha", &pData->TimeEventAlpha))
        pData->TimeEventAlpha.clear();
    return true;
}
} // namespace

CEffectMeshScript::CEffectMeshScript()
{
    // Inside a constructor this virtual call reaches this class's version, never an override in a
    // derived class.
    OnClear();
}

void CEffectMeshScript::OnClear()
{
    m_isMeshAnimationLoop = 0;
    m_dwMeshAnimationLoopCount = 0;
    m_fMeshAnimationFrameDelay = 0.02f;
    m_MeshDataVector.clear();
    m_strMeshFileName.clear();
}

// The mesh file name alone decides, so a script with no sub-mesh elements still counts as data.
bool CEffectMeshScript::OnIsData() const
{
    return !m_strMeshFileName.empty();
}

bool CEffectMeshScript::OnLoadScript(CTextFileLoader& rTextFileLoader)
{
    if (!rTextFileLoader.GetTokenString("meshfilename", &m_strMeshFileName))
        return false;
    // A relative name is resolved against the folder of the script being read, not the working
    // directory.
    if (!IsAbsolutePath(m_strMeshFileName.c_str()))
        m_strMeshFileName = GetFileFolderStatic(rTextFileLoader.GetFileName()) + m_strMeshFileName;

    if (!rTextFileLoader.GetTokenInteger("meshanimationloopenable", &m_isMeshAnimationLoop))
        return false;
    if (!rTextFileLoader.GetTokenDoubleWord("meshanimationloopcount", &m_dwMeshAnimationLoopCount))
        m_dwMeshAnimationLoopCount = 0;
    if (!rTextFileLoader.GetTokenFloat("meshanimationframedelay", &m_fMeshAnimationFrameDelay))
        return false;

    int iElementCount = 0;
    if (!rTextFileLoader.GetTokenInteger("meshelementcount", &iElementCount))
        return false;

    // Elements are the child groups by position; a count the groups cannot fill reads the groups there are and
    // fails, so the loader never leaves the mesh group.
    const DWORD dwChildCount = rTextFileLoader.GetChildNodeCount();
    // The sign is tested before the cast, because -1 as a DWORD would be 4294967295. With a count
    // of 5 and 3 groups, three elements are read and the result is still false.
    const bool bCountFits = iElementCount >= 0 && DWORD(iElementCount) <= dwChildCount;
    const DWORD dwReadCount = iElementCount < 0 ? 0 : std::min(DWORD(iElementCount), dwChildCount);

    m_MeshDataVector.clear();
    // Resizing from empty gives each element its default values, so nothing of an earlier load
    // shows through.
    m_MeshDataVector.resize(dwReadCount);
    for (DWORD i = 0; i < dwReadCount; ++i)
    {
        if (!rTextFileLoader.SetChildNodeByIndex(i))
            return false;
        // Declared inside the loop so that it ends with each pass, early return included, before
        // the next child is selected.
        CTextFileLoaderGroupScope scope(rTextFileLoader);
        if (!LoadMeshElement(rTextFileLoader, &m_MeshDataVector[i]))
            return false;
    }
    return bCountFits;
}

const CEffectMeshScript::SMeshData* CEffectMeshScript::Element(DWORD dwIndex) const
{
    return dwIndex < m_MeshDataVector.size() ? &m_MeshDataVector[dwIndex] : nullptr;
}

// On failure the output is left untouched, so the caller has to test the result. The colour and
// alpha queries below behave the same way.
bool CEffectMeshScript::GetMeshElementPointer(DWORD dwIndex, const SMeshData** ppMeshData) const
{
    const SMeshData* pData = Element(dwIndex);
    if (!pData)
        return false;
    *ppMeshData = pData;
    return true;
}

BYTE CEffectMeshScript::GetBillboardType(DWORD dwIndex) const
{
    const SMeshData* pData = Element(dwIndex);
    return pData ? pData->byBillboardType : 0;
}

BOOL CEffectMeshScript::IsBlendingEnable(DWORD dwIndex) const
{
    const SMeshData* pData = Element(dwIndex);
    return pData ? pData->bBlendingEnable : 0;
}

// A 0 can be a stored type or an index out of range; a caller that must tell them apart uses
// GetMeshElementPointer.
BYTE CEffectMeshScript::GetBlendingSrcType(DWORD dwIndex) const
{
    const SMeshData* pData = Element(dwIndex);
    return pData ? pData->byBlendingSrcType : 0;
}

BYTE CEffectMeshScript::GetBlendingDestType(DWORD dwIndex) const
{
    const SMeshData* pData = Element(dwIndex);
    return pData ? pData->byBlendingDestType : 0;
}

bool CEffectMeshScript::GetColorOperationType(DWORD dwIndex, BYTE* pbyType) const
{
    const SMeshData* pData = Element(dwIndex);
    if (!pData)
        return false;
    *pbyType = pData->byColorOperationType;
    return true;
}

bool CEffectMeshScript::GetColorFactor(DWORD dwIndex, D3DXCOLOR* pColor) const
{
    const SMeshData* pData = Element(dwIndex);
    if (!pData)
        return false;
    *pColor = pData->ColorFactor;
    return true;
}

// Succeeds for an existing sub-mesh even when its table is empty, so the caller has to expect a
// table without keys.
bool CEffectMeshScript::GetTimeEventAlphaPointer(DWORD dwIndex, const TTimeEventTableFloat** ppTimeEventAlpha) const
{
    const SMeshData* pData = Element(dwIndex);
    if (!pData)
        return false;
    *ppTimeEventAlpha = &pData->TimeEventAlpha;
    return true;
}
