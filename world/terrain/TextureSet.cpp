/*
 * Reads a text file of numbered ground textures into a vector whose index is the tile value. Load
 * empties the set, sizes the vector from the count in the file and passes each texture line to
 * SetTexture, which looks up the image and works out the texture matrix. Lookups go through
 * GetTexture, which falls back to a shared error entry. References and texture pointers taken from
 * the set must not be kept across Clear or another Load.
 */
#include "world/terrain/TextureSet.h"

#include "foundation/log/Debug.h"
#include "foundation/text/MultipleTextData.h"
#include "graphics/resource/ResourceManager.h"
#include "graphics/texture/TextureOpacity.h"
#include "world/base/Numbers.h"

#include <cstdio>

namespace
{
constexpr const char* c_szErrorImage = "d:/quor work/special/error.tga";

// Returns a reference, so the default must outlive the use of the result. A token that is present
// but empty is returned as it is, not replaced.
const std::string& ValueOr(const CTokenVector& c_rTokens, size_t uAt, const std::string& c_rstrDefault)
{
    return uAt < c_rTokens.size() ? c_rTokens[uAt] : c_rstrDefault;
}
} // namespace

// Used when the vector moves its entries, as copying is deleted. The members are
// default-constructed first and then assigned over.
CTextureSet::STexture::STexture(STexture&& rOther) noexcept
{
    *this = std::move(rOther);
}

CTextureSet::STexture& CTextureSet::STexture::operator=(STexture&& rOther) noexcept
{
    // Without this test a self-move would destroy the entry's own image instance further down.
    if (this == &rOther)
        return *this;
    stFilename = std::move(rOther.stFilename);
    pd3dTexture = rOther.pd3dTexture;
    bOpaque = rOther.bOpaque;
    // This entry takes the image before the source lets go of it, so the image behind pd3dTexture
    // has an instance pointing to it throughout.
    ImageInstance.SetImagePointer(rOther.ImageInstance.GetGraphicImagePointer());
    rOther.ImageInstance.Destroy();
    UScale = rOther.UScale;
    VScale = rOther.VScale;
    UOffset = rOther.UOffset;
    VOffset = rOther.VOffset;
    bSplat = rOther.bSplat;
    Begin = rOther.Begin;
    End = rOther.End;
    m_matTransform = rOther.m_matTransform;
    return *this;
}

CTextureSet::~CTextureSet()
{
    Clear();
}

// Leaves no entries at all, not even entry 0, so GetTexture then gives the error entry for any
// index. The name of the last loaded file stays.
void CTextureSet::Clear()
{
    m_ErrorTexture.ImageInstance.Destroy();
    m_Textures.clear();
}

// Fails if the file cannot be read or lacks one of the two required keys, and then leaves the set
// empty, since the old content is already gone. A single bad texture is logged and does not fail
// the load.
bool CTextureSet::Load(const char* c_szTextureSetFileName, float fTerrainTexCoordBase)
{
    Clear();

    CTokenVectorMap stTokenVectorMap;
    if (!LoadMultipleTextData(c_szTextureSetFileName, stTokenVectorMap))
    {
        TraceError("TextureSet::Load : cannot load %s", c_szTextureSetFileName ? c_szTextureSetFileName : "");
        return false;
    }
    if (stTokenVectorMap.find("textureset") == stTokenVectorMap.end())
    {
        TraceError("TextureSet::Load : syntax error, TextureSet (filename: %s)", c_szTextureSetFileName);
        return false;
    }
    const auto itCount = stTokenVectorMap.find("texturecount");
    if (itCount == stTokenVectorMap.end())
    {
        TraceError("TextureSet::Load : syntax error, TextureCount (filename: %s)", c_szTextureSetFileName);
        return false;
    }

    // Only the image instance of the error entry is filled here, and only if the resource is an
    // image; its pd3dTexture is left alone.
    if (CResourceManager::InstancePtr())
    {
        CResource* pResource = CResourceManager::Instance().GetResourcePointer(c_szErrorImage);
        if (pResource && pResource->IsType(CGraphicImage::Type()))
            m_ErrorTexture.ImageInstance.SetImagePointer(static_cast<CGraphicImage*>(pResource));
    }
    m_Textures.emplace_back();

    // The splat tables hold 256 entries; a larger count is cut there.
    long lCount = itCount->second.empty() ? 0 : long(ParseInt(itCount->second[0]));
    // One slot goes to entry 0, so a count of 300 is cut to 255 and the vector ends up with 256
    // entries.
    if (lCount > MAX_TEXTURE_COUNT - 1)
    {
        TraceError("TextureSet::Load : texture count %ld is larger than %ld (filename: %s)", lCount,
                   MAX_TEXTURE_COUNT - 1, c_szTextureSetFileName);
        lCount = MAX_TEXTURE_COUNT - 1;
    }
    // A negative count must not reach the conversion to size_t below, where it would become a huge
    // size.
    if (lCount <= 0)
        lCount = 0;
    // Sized before the loop because SetTexture rejects indexes past the end. Entry 0 is kept.
    m_Textures.resize(size_t(lCount) + 1);

    // Static because ValueOr hands out references to them.
    static const std::string c_strNone;
    static const std::string c_strScale = "4.0";
    static const std::string c_strZero = "0";
    static const std::string c_strOne = "1";
    for (long i = 1; i <= lCount; ++i)
    {
        char szKey[32];
        // The number is padded to three digits: entry 7 is looked up as "texture007".
        std::snprintf(szKey, sizeof(szKey), "texture%03ld", i);
        const auto it = stTokenVectorMap.find(szKey);
        // Numbers may be missing from the file; such an entry keeps its place with default values
        // and no image.
        if (it == stTokenVectorMap.end())
            continue;

        // Missing values take the defaults; a line without a file name fails in SetTexture.
        const CTokenVector& c_rTokens = it->second;
        const std::string& c_rstrFileName = ValueOr(c_rTokens, 0, c_strNone);
        // Order of the values: file name, U and V scale, U and V offset, splat flag, begin, end. A
        // line with just a file name gets scales of 4, offsets of 0, the splat flag on, and 0 for
        // begin and end.
        const bool isSet =
            SetTexture(size_t(i), c_rstrFileName.c_str(), ParseFloat(ValueOr(c_rTokens, 1, c_strScale)),
                       ParseFloat(ValueOr(c_rTokens, 2, c_strScale)), ParseFloat(ValueOr(c_rTokens, 3, c_strZero)),
                       ParseFloat(ValueOr(c_rTokens, 4, c_strZero)), ParseInt(ValueOr(c_rTokens, 5, c_strOne)) != 0,
                       WORD(ParseInt(ValueOr(c_rTokens, 6, c_strZero))),
                       WORD(ParseInt(ValueOr(c_rTokens, 7, c_strZero))), fTerrainTexCoordBase);
        if (!isSet)
            TraceError("CTextureSet::Load : SetTexture failed : Filename: %s", c_rstrFileName.c_str());
    }

    m_stFileName = c_szTextureSetFileName;
    return true;
}

// Makes its checks before it writes, so a failed call leaves the entry as it was.
bool CTextureSet::SetTexture(size_t ulIndex, const char* c_szFileName, float fuScale, float fvScale, float fuOffset,
                             float fvOffset, bool bSplat, WORD usBegin, WORD usEnd, float fTerrainTexCoordBase)
{
    if (ulIndex >= m_Textures.size())
    {
        TraceError("CTextureSet::SetTexture : Index Error : Index(%d) is Larger than TextureSet Size(%d)",
                   int(std::min<size_t>(ulIndex, 0x7fffffff)), int(m_Textures.size()));
        return false;
    }

    CResource* pResource = nullptr;
    if (c_szFileName && *c_szFileName && CResourceManager::InstancePtr())
        pResource = CResourceManager::Instance().GetResourcePointer(c_szFileName);
    // The type test is what permits the static_cast to CGraphicImage below.
    if (!pResource || !pResource->IsType(CGraphicImage::Type()))
    {
        TraceError("CTerrainImpl::GenerateTexture : %s is NOT Image File",
                   pResource ? pResource->GetFileName() : (c_szFileName ? c_szFileName : ""));
        return false;
    }

    STexture& rTexture = m_Textures[ulIndex];
    rTexture.stFilename = c_szFileName;
    rTexture.UScale = fuScale;
    rTexture.VScale = fvScale;
    rTexture.UOffset = fuOffset;
    rTexture.VOffset = fvOffset;
    rTexture.bSplat = bSplat ? 1 : 0;
    rTexture.Begin = usBegin;
    rTexture.End = usEnd;

    CGraphicImage* pImage = static_cast<CGraphicImage*>(pResource);
    rTexture.ImageInstance.SetImagePointer(pImage);
    rTexture.pd3dTexture = pImage->GetTextureReference().GetD3DTexture();
    rTexture.bOpaque = IsOpaqueTexture(rTexture.pd3dTexture);

    // Maps u to u * fuScale * base + fuOffset and v to -(v * fvScale * base) - fvOffset, so V runs
    // the other way. The offsets are set afterwards because D3DXMatrixScaling writes the whole
    // matrix and would zero them.
    D3DXMatrixScaling(&rTexture.m_matTransform, fuScale * fTerrainTexCoordBase, -fvScale * fTerrainTexCoordBase, 0.0f);
    rTexture.m_matTransform._41 = fuOffset;
    rTexture.m_matTransform._42 = -fvOffset;
    return true;
}

CTextureSet::STexture& CTextureSet::GetTexture(size_t ulIndex)
{
    if (ulIndex >= m_Textures.size())
        return m_ErrorTexture;
    return m_Textures[ulIndex];
}
