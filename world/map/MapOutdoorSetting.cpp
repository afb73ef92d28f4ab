// The outdoor map's setting file.
#include "foundation/log/Debug.h"
#include "foundation/text/MultipleTextData.h"
#include "graphics/base/GraphicBase.h"
#include "world/base/Numbers.h"
#include "world/map/MapOutdoor.h"
#include "world/terrain/TerrainImpl.h"

#include <algorithm>

namespace
{
// A key counts as present only with as many values as it needs.
const CTokenVector* FindKey(const CTokenVectorMap& c_rMap, const char* c_szKey, size_t uValues)
{
    // The pointer returned points into the map passed in, so it holds only while that map lives
    // and keeps the entry. With uValues at 0 an empty list is enough: the key only has to be
    // there.
    const auto it = c_rMap.find(c_szKey);
    if (it == c_rMap.end() || it->second.size() < uValues)
        return nullptr;
    return &it->second;
}

// Direct3D multiplies row vectors, so the move sits in the fourth row: x becomes x * fsx + ftx and
// y becomes y * fsy + fty, while z is only scaled.
D3DXMATRIX ScaleAndMove(float fsx, float fsy, float fsz, float ftx, float fty)
{
    D3DXMATRIX mat;
    D3DXMatrixScaling(&mat, fsx, fsy, fsz);
    mat._41 = ftx;
    mat._42 = fty;
    return mat;
}
} // namespace

// The screen size is read at the time of the call, so m_matBuildingTransparent keeps to that size
// until this runs again.
void CMapOutdoor::SetTexCoordMatrices()
{
    m_fTerrainTexCoordBase = c_fTerrainTexCoordBase;
    m_fWaterTexCoordBase = c_fWaterTexCoordBase;
    const float fTerrainScale = 1.0f / float(CTerrainImpl::TERRAIN_XSIZE);
    // World y runs downwards from 0 on the map, so the negative y scale turns it into a positive
    // coordinate. At x = TERRAIN_XSIZE and y = -TERRAIN_XSIZE both coordinates come to 1 plus the
    // small offset; the zero z scale drops the height.
    m_matSplatAlpha = ScaleAndMove(fTerrainScale, -fTerrainScale, 0.0f, 0.0014375f, 0.0014375f);
    m_matStaticShadow = ScaleAndMove(fTerrainScale, -fTerrainScale, 0.0f, 0.0f, 0.0f);
    // The half added puts the origin in the middle of the texture: x from -1275 to 1275 gives 0 to
    // 1, and y over the same range gives 1 to 0.
    m_matDynamicShadowScale = ScaleAndMove(1.0f / 2550.0f, -1.0f / 2550.0f, 1.0f, 0.5f, 0.5f);
    UINT uWidth = 0, uHeight = 0;
    CGraphicBase::GetScreenSize(&uWidth, &uHeight);
    // A width or height of 0 counts as 1, which keeps the division finite.
    m_matBuildingTransparent =
        ScaleAndMove(1.0f / float(std::max(uWidth, 1u)), -1.0f / float(std::max(uHeight, 1u)), 1.0f, 0.5f, 0.5f);
}

// Members are set as the reading goes on, so a false return can leave some of them already
// changed.
bool CMapOutdoor::LoadSetting(const char* c_szFileName)
{
    if (!c_szFileName)
        c_szFileName = "";
    CTokenVectorMap stTokenVectorMap;
    if (!LoadMultipleTextData(c_szFileName, stTokenVectorMap))
    {
        TraceError("MapOutdoor::LoadSetting(c_szFileName=%s) - LoadMultipleTextData", c_szFileName);
        return false;
    }

    struct SRequiredKey
    {
        const char* c_szKey;
        size_t uValues;
        const char* c_szMessage;
    };
    // The rows' order matters: apValues is filled in step with them and read below by fixed index,
    // so a row put in between shifts those after it. The 0 for cellscale asks for the key alone,
    // as its value is not read here.
    static const SRequiredKey c_aRequired[] = {
        {"scripttype", 1, "MapOutdoor::LoadSetting(c_szFileName=%s) - FIND 'scripttype' - FAILED"},
        {"viewradius", 1, "MapOutdoor::LoadSetting(c_szFileName=%s) - FIND 'viewradius' - FAILED"},
        {"cellscale", 0, "MapOutdoor::LoadSetting(c_szFileName=%s) - FIND 'cellscale' - FAILED"},
        {"heightscale", 1, "MapOutdoor::LoadSetting(c_szFileName=%s) - FIND 'heightscale' - FAILED"},
        {"mapsize", 2, "MapOutdoor::LoadSetting(c_szFileName=%s) - FIND 'mapsize' - FAILED"},
        {"textureset", 1, "MapOutdoor::LoadSetting(c_szFileName=%s) - FIND 'textureset' - FAILED"},
    };
    const CTokenVector* apValues[std::size(c_aRequired)] = {};
    for (size_t i = 0; i < std::size(c_aRequired); ++i)
    {
        apValues[i] = FindKey(stTokenVectorMap, c_aRequired[i].c_szKey, c_aRequired[i].uValues);
        if (!apValues[i])
        {
            TraceError(c_aRequired[i].c_szMessage, c_szFileName);
            return false;
        }
    }
    const CTokenVector& c_rScriptType = *apValues[0];
    const CTokenVector& c_rViewRadius = *apValues[1];
    const CTokenVector& c_rHeightScale = *apValues[3];
    const CTokenVector& c_rMapSize = *apValues[4];
    const CTokenVector& c_rTextureSet = *apValues[5];

    // Optional: without the key, or with no value after it, the terrain is visible.
    const CTokenVector* pTerrainVisible = FindKey(stTokenVectorMap, "terrainvisible", 1);
    m_bSettingTerrainVisible = !pTerrainVisible || ParseInt((*pTerrainVisible)[0]) != 0;

    if (c_rScriptType[0] != "MapSetting")
    {
        TraceError("MapOutdoor::LoadSetting(c_szFileName=%s) - Resourse Type ERROR", c_szFileName);
        return false;
    }

    const int iViewRadius = ParseInt(c_rViewRadius[0]);
    if (iViewRadius <= 0)
    {
        TraceError("MapOutdoor::LoadSetting(c_szFileName=%s) - VIEWRADIUS IS NOT GREATER THAN 0", c_szFileName);
        return false;
    }
    if (iViewRadius > c_iMaxViewRadius)
    {
        TraceError("MapOutdoor::LoadSetting(c_szFileName=%s) - VIEWRADIUS %d IS TOO LARGE", c_szFileName, iViewRadius);
        return false;
    }
    m_lViewRadius = iViewRadius;

    m_fHeightScale = ParseFloat(c_rHeightScale[0]);

    // Read wide, so that 65,537 is not taken for 1.
    const int iCountX = ParseInt(c_rMapSize[0]);
    const int iCountY = ParseInt(c_rMapSize[1]);
    // A size outside 1 to 256 on either side does not fail the load; the terrain count is then
    // left as it was.
    if (iCountX >= 1 && iCountX <= 256 && iCountY >= 1 && iCountY <= 256)
        SetTerrainCount(WORD(iCountX), WORD(iCountY));

    if (const CTokenVector* pBase = FindKey(stTokenVectorMap, "baseposition", 2))
        SetBaseXY(ParseLow32((*pBase)[0]), ParseLow32((*pBase)[1]));

    std::string strTextureSet = c_rTextureSet[0];
    // A prefix test: rfind from position 0 can match only at the start. "a.txt" becomes
    // "textureset\a.txt", while a name already starting with "textureset" stays as it is.
    if (strTextureSet.rfind("textureset", 0) != 0)
        strTextureSet = "textureset\\" + strTextureSet;
    if (!m_TextureSet.Load(strTextureSet.c_str(), c_fTerrainTexCoordBase))
    {
        TraceError("MapOutdoor::LoadSetting(c_szFileName=%s) - LOAD TEXTURE SET(%s) ERROR", c_szFileName,
                   strTextureSet.c_str());
        // Only the first damage met during a load is kept.
        if (m_isLoading && m_strLoadDamage.empty())
            m_strLoadDamage = "its texture set " + strTextureSet + " cannot be loaded";
        return false;
    }
    CTerrainImpl::SetTextureSet(&m_TextureSet);

    const auto itEnvironment = stTokenVectorMap.find("environment");
    // A missing key leaves m_envDataName as it was; a key without a value clears it, and the load
    // still goes on.
    if (itEnvironment != stTokenVectorMap.end())
    {
        if (itEnvironment->second.empty())
        {
            TraceError("CMapOutdoor::LoadSetting(c_szFileName=%s) - Failed to load environment data\n", c_szFileName);
            m_envDataName.clear();
        }
        else
        {
            m_envDataName = itEnvironment->second[0];
        }
    }

    SetTexCoordMatrices();
    return true;
}
