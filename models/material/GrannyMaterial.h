#pragma once
// One material of a model file made drawable: one or two images, normal or blend type, two-sided, and the state set
// up and restored around every triangle group drawn with it (plainly, or with the sphere-mapped specular highlight).
#include "graphics/image/GraphicImage.h"
#include "graphics/image/GraphicImageInstance.h"
#include "graphics/resource/ReferenceObject.h"
#include "platform/d3d/D3DX8Math.h"
#include "platform/granny/Granny.h"

#include <string>

// What a thing instance hands to the palette to change a material.
struct SMaterialData
{
    CGraphicImage* pImage = nullptr;
    float fSpecularPower = 0.0f;
    BOOL isSpecularEnable = FALSE;
    BYTE bSphereMapIndex = 0;
};

// The folder of the model file loaded last (lower case, '\' separators, ending in '\'); texture names of its
// materials are taken inside it.
std::string& GrannyTextureFolder();

class CGrannyMaterial : public CReferenceObject
{
public:
    enum EType
    {
        TYPE_DIFFUSE_PNT,
        TYPE_BLEND_PNT,
        TYPE_MAX_NUM,
    };
    static constexpr int c_iSphereMapCount = 10;

    CGrannyMaterial() = default;
    ~CGrannyMaterial() override;

    bool CreateFromGrannyMaterialPointer(granny_material* pgrnMaterial);
    bool IsEqual(const granny_material* pgrnMaterial) const { return m_pgrnMaterial == pgrnMaterial; }
    // Whether the material's own diffuse (index 0) or opacity (index 1) texture has that file name, compared with
    // '\' as '/' and without case.
    bool IsIn(const char* c_szImageName, int* piStage) const;
    // The other's material, images and type; two-sided, specular and sphere map at their defaults.
    void Copy(const CGrannyMaterial& rkMtrl);
    void SetImagePointer(int iStage, CGraphicImage* pImage);
    void SetSpecularInfo(BOOL bFlag, float fPower, BYTE uSphereMapIndex);

    granny_material* GetGrannyMaterialPointer() const { return m_pgrnMaterial; }
    CGraphicImage* GetImagePointer(int iStage) const;
    IDirect3DTexture8* GetD3DTexture(int iStage) const;
    int GetType() const { return m_eType; }
    bool IsTwoSided() const { return m_bTwoSideRender; }
    bool IsSpecularEnable() const { return m_bSpecularEnable; }
    float GetSpecularPower() const { return m_fSpecularPower; }
    BYTE GetSphereMapIndex() const { return m_bSphereMapIndex; }

    void ApplyRenderState();
    void RestoreRenderState();

    static void CreateSphereMap(UINT uMapIndex, const char* c_szSphereMapImageFileName);
    static void DestroySphereMap();
    static void TranslateSpecularMatrix(float fAddX, float fAddY, float fAddZ);
    static void SetSpecularColor(float fr, float fg, float fb);
    static const D3DXCOLOR& GetSpecularColor() { return ms_specularColor; }
    static const D3DXMATRIX& GetSpecularMatrix() { return ms_matSpecularTexture; }
    // The sphere map's texture for an index, null past the slots or for an empty one.
    static IDirect3DTexture8* GetSphereMapTexture(UINT uIndex);

private:
    void __ApplyDiffuseRenderState();
    void __RestoreDiffuseRenderState();
    void __ApplySpecularRenderState();
    void __RestoreSpecularRenderState();
    CGraphicImage* __GetImagePointer(const char* c_szFileName) const;

    granny_material* m_pgrnMaterial = nullptr;
    CGraphicImage* m_roImage[2] = {nullptr, nullptr};
    int m_eType = TYPE_DIFFUSE_PNT;
    float m_fSpecularPower = 0.0f;
    bool m_bSpecularEnable = false;
    bool m_bTwoSideRender = false;
    DWORD m_dwLastCullRenderStateForTwoSideRendering = D3DCULL_CW;
    BYTE m_bSphereMapIndex = 0;
    void (CGrannyMaterial::*m_pfnApplyRenderState)() = &CGrannyMaterial::__ApplyDiffuseRenderState;
    void (CGrannyMaterial::*m_pfnRestoreRenderState)() = &CGrannyMaterial::__RestoreDiffuseRenderState;

    static CGraphicImageInstance ms_akSphereMapInstance[c_iSphereMapCount];
    static D3DXVECTOR3 ms_v3SpecularTrans;
    static D3DXMATRIX ms_matSpecularTexture;
    static D3DXCOLOR ms_specularColor;
};
