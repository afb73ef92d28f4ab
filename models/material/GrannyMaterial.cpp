/*
 * Resolves the textures of a Granny material into at most two counted images, derives a material
 * type from them, and brackets drawing with the device state the material needs. SetSpecularInfo
 * selects a matching pair of apply and restore functions, which ApplyRenderState and
 * RestoreRenderState then call through member pointers. An apply must therefore be followed by its
 * restore on the same material, with no SetSpecularInfo in between. Sphere maps, the scrolling
 * texture matrix and the specular colour are static, so a change to them reaches all materials.
 */
#include "models/material/GrannyMaterial.h"

#include "foundation/base/Path.h"
#include "graphics/resource/ResourceManager.h"
#include "graphics/state/StateManager.h"

#include <cstring>

CGraphicImageInstance CGrannyMaterial::ms_akSphereMapInstance[CGrannyMaterial::c_iSphereMapCount];
// The running sum of the translations; ms_matSpecularTexture is rebuilt from it and is not a
// source of its own.
D3DXVECTOR3 CGrannyMaterial::ms_v3SpecularTrans(0.0f, 0.0f, 0.0f);
D3DXMATRIX CGrannyMaterial::ms_matSpecularTexture(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
D3DXCOLOR CGrannyMaterial::ms_specularColor(0.0f, 0.0f, 0.0f, 0.0f);

namespace
{
// 1 or more is 255, 0 or less is 0, else the value x 255 + 0.5, cut.
DWORD ColorByte(float f)
{
    if (f >= 1.0f)
        return 255;
    // Written as a negated test so that NaN, which fails every comparison, ends here as 0 and
    // never reaches the integer conversion.
    if (!(f > 0.0f))
        return 0;
    // Adding 0.5 turns the cut into rounding: 0.5 gives 127.5 + 0.5 = 128.
    return DWORD(f * 255.0f + 0.5f);
}

bool BeginsWithBlend(const char* c_szName)
{
    // Compares five characters without case, so "blend_face" passes as well as "Blend".
    return c_szName && strncasecmp(c_szName, "Blend", 5) == 0;
}

// The caller normalizes the wanted name once and only the texture's name is normalized here. A
// missing texture or file name matches nothing.
bool SameNormalizedName(const granny_texture* pTexture, const std::string& normalized)
{
    if (!pTexture || !pTexture->FromFileName)
        return false;
    std::string name;
    NormalizePath(pTexture->FromFileName, &name);
    return name == normalized;
}
} // namespace

// Returned by reference so that the loader can set it; __GetImagePointer reads the value current
// at the time of its call, so the folder must be set before the materials are created.
std::string& GrannyTextureFolder()
{
    static std::string s_folder;
    return s_folder;
}

CGrannyMaterial::~CGrannyMaterial()
{
    for (CGraphicImage*& rpImage : m_roImage)
        ReplaceReference(rpImage, static_cast<CGraphicImage*>(nullptr));
}

CGraphicImage* CGrannyMaterial::__GetImagePointer(const char* c_szFileName) const
{
    CResourceManager* pManager = CResourceManager::InstancePtr();
    if (!pManager || !c_szFileName)
        return nullptr;
    const std::string& folder = GrannyTextureFolder();
    const size_t uLength = std::strlen(c_szFileName);
    std::string name = c_szFileName;
    // The length test comes first, so index 1 is read only in names of three or more characters.
    // "C:\a.dds" has its colon there and stays as it is, while "a.dds" gets the folder in front.
    // The joined path must stay under 255 with its terminator: a folder of 200 takes a name of 53
    // (254), but one of 54 is looked up without the folder.
    if (uLength > 2 && c_szFileName[1] != ':' && folder.size() + uLength + 1 < 255)
        name = folder + c_szFileName;
    CResource* pResource = pManager->GetResourcePointer(name.c_str());
    // The manager hands out a general resource, so its type is tested before the static cast; a
    // file of another kind counts as no image.
    if (!pResource || !pResource->IsType(CGraphicImage::Type()))
        return nullptr;
    return static_cast<CGraphicImage*>(pResource);
}

// Returns false only for a null material, which is still stored, so IsEqual(nullptr) holds
// afterwards. An image that cannot be found is no failure; it only influences the type.
bool CGrannyMaterial::CreateFromGrannyMaterialPointer(granny_material* pgrnMaterial)
{
    m_pgrnMaterial = pgrnMaterial;
    if (!pgrnMaterial)
        return false;
    const granny_texture* apTexture[2] = {nullptr, nullptr};
    // A blend material takes the diffuse textures of its first two maps as its images. Any other
    // one, including a "Blend" name with fewer than two maps, takes its own diffuse and opacity
    // textures.
    if (BeginsWithBlend(pgrnMaterial->Name) && pgrnMaterial->MapCount >= 2)
    {
        apTexture[0] = GrannyGetMaterialTextureByType(pgrnMaterial->Maps[0].Material, GrannyDiffuseColorTexture);
        apTexture[1] = GrannyGetMaterialTextureByType(pgrnMaterial->Maps[1].Material, GrannyDiffuseColorTexture);
    }
    else
    {
        apTexture[0] = GrannyGetMaterialTextureByType(pgrnMaterial, GrannyDiffuseColorTexture);
        apTexture[1] = GrannyGetMaterialTextureByType(pgrnMaterial, GrannyOpacityTexture);
    }
    for (int i = 0; i < 2; ++i)
        if (apTexture[i])
            ReplaceReference(m_roImage[i], __GetImagePointer(apTexture[i]->FromFileName));

    m_bTwoSideRender = false;
    granny_variant member;
    const granny_variant& extended = pgrnMaterial->ExtendedData;
    // The member is looked up by name and then converted into a record of one 32-bit integer, so
    // the layout stored in the file need not match. Without the member, or with a value other than
    // 1, the material stays one-sided.
    if (GrannyFindMatchingMember(extended.Type, extended.Object, "Two-sided", &member))
    {
        static const granny_data_type_definition c_twoSided[] = {{GrannyInt32Member, "Two-sided", nullptr, 1, 0},
                                                                 {GrannyEndMember, nullptr, nullptr, 0, 0}};
        granny_int32 iTwoSided = 0;
        GrannyConvertSingleObject(member.Type, member.Object, c_twoSided, &iTwoSided);
        m_bTwoSideRender = iTwoSided == 1;
    }
    // The type follows the image actually held and not the name: a "Blend" material whose second
    // image was not found is drawn as a diffuse one.
    m_eType = m_roImage[1] ? TYPE_BLEND_PNT : TYPE_DIFFUSE_PNT;
    // Starts with specular off, which also points the apply and restore pointers at the diffuse
    // pair.
    SetSpecularInfo(FALSE, 0.0f, 0);
    return true;
}

// piStage is written only when the result is true. The diffuse texture is tested first, so a name
// used by both textures reports stage 0.
bool CGrannyMaterial::IsIn(const char* c_szImageName, int* piStage) const
{
    if (!c_szImageName || !m_pgrnMaterial)
        return false;
    std::string name;
    NormalizePath(c_szImageName, &name);
    if (SameNormalizedName(GrannyGetMaterialTextureByType(m_pgrnMaterial, GrannyDiffuseColorTexture), name))
    {
        *piStage = 0;
        return true;
    }
    if (SameNormalizedName(GrannyGetMaterialTextureByType(m_pgrnMaterial, GrannyOpacityTexture), name))
    {
        *piStage = 1;
        return true;
    }
    return false;
}

void CGrannyMaterial::Copy(const CGrannyMaterial& rkMtrl)
{
    // The Granny pointer is shared with the source, so IsEqual and IsIn answer for the copy as
    // they do for the original. IsIn looks at the file's texture names, so a copy is still found
    // by its old name after SetImagePointer has changed its image.
    m_pgrnMaterial = rkMtrl.m_pgrnMaterial;
    ReplaceReference(m_roImage[0], rkMtrl.m_roImage[0]);
    ReplaceReference(m_roImage[1], rkMtrl.m_roImage[1]);
    m_eType = rkMtrl.m_eType;
}

// Stages other than 0 and 1 are ignored. The type is not worked out again, so giving a diffuse
// material a second image does not make it a blend one.
void CGrannyMaterial::SetImagePointer(int iStage, CGraphicImage* pImage)
{
    if (iStage == 0 || iStage == 1)
        ReplaceReference(m_roImage[iStage], pImage);
}

void CGrannyMaterial::SetSpecularInfo(BOOL bFlag, float fPower, BYTE uSphereMapIndex)
{
    m_fSpecularPower = fPower;
    // The index is stored unchecked; GetSphereMapTexture tests it on use and gives null from 10
    // upwards.
    m_bSphereMapIndex = uSphereMapIndex;
    m_bSpecularEnable = bFlag != FALSE;
    // Both pointers are switched together, since each restore function undoes only what its own
    // apply function did.
    m_pfnApplyRenderState =
        m_bSpecularEnable ? &CGrannyMaterial::__ApplySpecularRenderState : &CGrannyMaterial::__ApplyDiffuseRenderState;
    m_pfnRestoreRenderState = m_bSpecularEnable ? &CGrannyMaterial::__RestoreSpecularRenderState
                                                : &CGrannyMaterial::__RestoreDiffuseRenderState;
}

CGraphicImage* CGrannyMaterial::GetImagePointer(int iStage) const
{
    return (iStage == 0 || iStage == 1) ? m_roImage[iStage] : nullptr;
}

IDirect3DTexture8* CGrannyMaterial::GetD3DTexture(int iStage) const
{
    CGraphicImage* pImage = GetImagePointer(iStage);
    if (!pImage || pImage->IsEmpty())
        return nullptr;
    return pImage->GetTextureReference().GetD3DTexture();
}

void CGrannyMaterial::ApplyRenderState()
{
    (this->*m_pfnApplyRenderState)();
}

void CGrannyMaterial::RestoreRenderState()
{
    (this->*m_pfnRestoreRenderState)();
}

// The previous cull mode is kept in a single member, so applying the same two-sided material twice
// before a restore would save D3DCULL_NONE over the real value.
void CGrannyMaterial::__ApplyDiffuseRenderState()
{
    STATEMANAGER.SetTexture(0, GetD3DTexture(0));
    if (m_bTwoSideRender)
    {
        m_dwLastCullRenderStateForTwoSideRendering = STATEMANAGER.GetRenderState(D3DRS_CULLMODE);
        STATEMANAGER.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    }
}

void CGrannyMaterial::__RestoreDiffuseRenderState()
{
    if (m_bTwoSideRender)
        STATEMANAGER.SetRenderState(D3DRS_CULLMODE, m_dwLastCullRenderStateForTwoSideRendering);
}

void CGrannyMaterial::__ApplySpecularRenderState()
{
    // The specular setup carries the highlight strength in the alpha channel, which blending would
    // read as opacity, so blended drawing takes the diffuse path. __RestoreSpecularRenderState
    // makes the same test again, so the blend state must be the same at both calls.
    if (STATEMANAGER.GetRenderState(D3DRS_ALPHABLENDENABLE) == TRUE)
    {
        __ApplyDiffuseRenderState();
        return;
    }
    CStateManager& state = STATEMANAGER;
    state.SetTexture(0, GetD3DTexture(0));
    state.SetTexture(1, GetSphereMapTexture(m_bSphereMapIndex));
    // Packed as alpha, red, green, blue. A power of 0.5 with a white colour gives 0x80FFFFFF; the
    // top byte is what stage 0 multiplies into alpha below.
    const DWORD dwFactor = (ColorByte(m_fSpecularPower) << 24) | (ColorByte(ms_specularColor.r) << 16) |
                           (ColorByte(ms_specularColor.g) << 8) | ColorByte(ms_specularColor.b);
    state.SetRenderState(D3DRS_TEXTUREFACTOR, dwFactor);
    // Stage 1 gets its coordinates from the reflection vector in camera space, so the highlight
    // moves with the view and the mesh needs no second coordinate pair.
    state.SaveTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
    state.SaveTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    state.SaveTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    state.SaveTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    state.SaveTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    state.SaveTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
    state.SaveTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    // These stage 1 values are set without saving; the restore switches the stage off instead of
    // bringing them back.
    state.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    state.SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TEXTURE);
    // Adds the sphere map scaled by the current alpha to the lit colour: colour 0.4, alpha 0.5 and
    // sphere map 0.6 give 0.4 + 0.5 x 0.6 = 0.7.
    state.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATEALPHA_ADDCOLOR);
    state.SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    state.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    state.SetTransform(D3DTS_TEXTURE1, &ms_matSpecularTexture);
    state.SaveTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    // The scrolled coordinates leave the 0 to 1 range, so the sphere map has to repeat.
    state.SaveTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    state.SaveTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
}

void CGrannyMaterial::__RestoreSpecularRenderState()
{
    if (STATEMANAGER.GetRenderState(D3DRS_ALPHABLENDENABLE) == TRUE)
    {
        __RestoreDiffuseRenderState();
        return;
    }
    CStateManager& state = STATEMANAGER;
    // Each state saved by the specular apply has its restore here, four on stage 1 and six on
    // stage 0. A state added to one list must be added to the other.
    state.RestoreTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS);
    state.RestoreTextureStageState(1, D3DTSS_ADDRESSU);
    state.RestoreTextureStageState(1, D3DTSS_ADDRESSV);
    state.RestoreTextureStageState(1, D3DTSS_TEXCOORDINDEX);
    // With both operations disabled, stage 1 adds nothing to what is drawn next, although its
    // texture is not unset here.
    state.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    state.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    state.RestoreTextureStageState(0, D3DTSS_COLORARG1);
    state.RestoreTextureStageState(0, D3DTSS_COLORARG2);
    state.RestoreTextureStageState(0, D3DTSS_COLOROP);
    state.RestoreTextureStageState(0, D3DTSS_ALPHAARG1);
    state.RestoreTextureStageState(0, D3DTSS_ALPHAARG2);
    state.RestoreTextureStageState(0, D3DTSS_ALPHAOP);
}

void CGrannyMaterial::CreateSphereMap(UINT uMapIndex, const char* c_szSphereMapImageFileName)
{
    CResourceManager* pManager = CResourceManager::InstancePtr();
    // A bad index, a missing manager or a null name changes nothing, and neither does a file that
    // yields no image: the slot keeps what it had.
    if (uMapIndex >= UINT(c_iSphereMapCount) || !pManager || !c_szSphereMapImageFileName)
        return;
    CResource* pResource = pManager->GetResourcePointer(c_szSphereMapImageFileName);
    if (pResource && pResource->IsType(CGraphicImage::Type()))
        ms_akSphereMapInstance[uMapIndex].SetImagePointer(static_cast<CGraphicImage*>(pResource));
}

void CGrannyMaterial::DestroySphereMap()
{
    for (CGraphicImageInstance& instance : ms_akSphereMapInstance)
        instance.Destroy();
}

IDirect3DTexture8* CGrannyMaterial::GetSphereMapTexture(UINT uIndex)
{
    if (uIndex >= UINT(c_iSphereMapCount))
        return nullptr;
    const CGraphicTexture* pTexture = ms_akSphereMapInstance[uIndex].GetTexturePointer();
    return pTexture ? pTexture->GetD3DTexture() : nullptr;
}

void CGrannyMaterial::TranslateSpecularMatrix(float fAddX, float fAddY, float fAddZ)
{
    // Far from any float trouble, and a fraction of a texture either way.
    static constexpr float c_fLimit = 1000000.0f;
    ms_v3SpecularTrans += D3DXVECTOR3(fAddX, fAddY, fAddZ);
    // Each axis goes back to 0 on its own when it reaches the limit: 999999.5 plus 1 becomes 0
    // while the other two keep their sums.
    for (float* pf : {&ms_v3SpecularTrans.x, &ms_v3SpecularTrans.y, &ms_v3SpecularTrans.z})
        if (*pf >= c_fLimit)
            *pf = 0.0f;
    // Built anew from the sum instead of multiplied onto the old matrix, so it stays a pure
    // translation.
    D3DXMatrixTranslation(&ms_matSpecularTexture, ms_v3SpecularTrans.x, ms_v3SpecularTrans.y, ms_v3SpecularTrans.z);
}

void CGrannyMaterial::SetSpecularColor(float fr, float fg, float fb)
{
    // Values are stored as given; ColorByte limits them to 0 to 255 when the state is applied.
    ms_specularColor = D3DXCOLOR(fr, fg, fb, 1.0f);
}
