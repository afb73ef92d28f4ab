/*
 * Keeps an ordered list of counted materials whose positions serve as the material indices of the
 * meshes. Registration appends and replacement happens in place, so an index keeps its meaning
 * until the palette is cleared or assigned. Copying a palette shares the material objects.
 * Changing an image by name first gives this palette its own copy of the entry, while specular
 * changes without an image act on the shared object.
 */
#include "models/material/GrannyMaterialPalette.h"

CGrannyMaterialPalette::CGrannyMaterialPalette(const CGrannyMaterialPalette& rkOther)
{
    *this = rkOther;
}

CGrannyMaterialPalette& CGrannyMaterialPalette::operator=(const CGrannyMaterialPalette& rkOther)
{
    if (this == &rkOther)
        return *this;
    // The new references are taken before Clear drops the old ones, so a material held by both
    // palettes goes from 2 to 3 and back to 2.
    for (CGrannyMaterial* pMaterial : rkOther.m_mtrlVector)
        pMaterial->AddReference();
    Clear();
    m_mtrlVector = rkOther.m_mtrlVector;
    return *this;
}

CGrannyMaterialPalette::~CGrannyMaterialPalette()
{
    Clear();
}

void CGrannyMaterialPalette::Clear()
{
    std::vector<CGrannyMaterial*> materials;
    // The list is emptied before the first Release, so the palette holds no pointer to a material
    // that is being destroyed.
    materials.swap(m_mtrlVector);
    for (CGrannyMaterial* pMaterial : materials)
        pMaterial->Release();
}

// Materials are told apart by Granny pointer, so a second registration returns the first index,
// even when the entry has since been replaced by a copy. A null material also gets an entry, with
// default settings, and the next null finds it.
DWORD CGrannyMaterialPalette::RegisterMaterial(granny_material* pgrnMaterial)
{
    for (size_t i = 0; i < m_mtrlVector.size(); ++i)
        if (m_mtrlVector[i]->IsEqual(pgrnMaterial))
            return DWORD(i);
    auto* pMaterial = new CGrannyMaterial;
    pMaterial->AddReference();
    pMaterial->CreateFromGrannyMaterialPointer(pgrnMaterial);
    m_mtrlVector.push_back(pMaterial);
    return DWORD(m_mtrlVector.size() - 1);
}

CGrannyMaterial& CGrannyMaterialPalette::__ReplaceWithCopy(size_t uIndex)
{
    auto* pCopy = new CGrannyMaterial;
    pCopy->AddReference();
    // Copies before releasing, because this palette may hold the last reference to the old
    // material.
    pCopy->Copy(*m_mtrlVector[uIndex]);
    m_mtrlVector[uIndex]->Release();
    m_mtrlVector[uIndex] = pCopy;
    return *pCopy;
}

void CGrannyMaterialPalette::SetMaterialImagePointer(const char* c_szImageName, CGraphicImage* pImage)
{
    int iStage;
    for (size_t i = 0; i < m_mtrlVector.size(); ++i)
        if (m_mtrlVector[i]->IsIn(c_szImageName, &iStage))
        {
            // The copy starts one-sided and without specular, whatever the replaced entry had.
            __ReplaceWithCopy(i).SetImagePointer(iStage, pImage);
            return;
        }
}

void CGrannyMaterialPalette::SetMaterialData(const char* c_szImageName, const SMaterialData& c_rkMaterialData)
{
    if (!c_szImageName)
    {
        for (CGrannyMaterial* pMaterial : m_mtrlVector)
            pMaterial->SetSpecularInfo(c_rkMaterialData.isSpecularEnable, c_rkMaterialData.fSpecularPower,
                                       c_rkMaterialData.bSphereMapIndex);
        return;
    }
    int iStage;
    for (size_t i = 0; i < m_mtrlVector.size(); ++i)
        if (m_mtrlVector[i]->IsIn(c_szImageName, &iStage))
        {
            CGrannyMaterial& rCopy = __ReplaceWithCopy(i);
            rCopy.SetImagePointer(iStage, c_rkMaterialData.pImage);
            // Has to follow the copy, which does not carry over the specular settings.
            rCopy.SetSpecularInfo(c_rkMaterialData.isSpecularEnable, c_rkMaterialData.fSpecularPower,
                                  c_rkMaterialData.bSphereMapIndex);
            return;
        }
}

void CGrannyMaterialPalette::SetSpecularInfo(const char* c_szMtrlName, bool bEnable, float fPower)
{
    int iStage;
    for (CGrannyMaterial* pMaterial : m_mtrlVector)
    {
        // Without a name IsIn is not called and no entry is skipped; the stage it reports is of no
        // use here.
        if (c_szMtrlName && !pMaterial->IsIn(c_szMtrlName, &iStage))
            continue;
        pMaterial->SetSpecularInfo(bEnable, fPower, 0);
        if (c_szMtrlName)
            return;
    }
}

CGrannyMaterial* CGrannyMaterialPalette::GetMaterialPointer(DWORD dwIndex) const
{
    // The index is unsigned, so a -1 passed in becomes a huge value and gives null.
    return dwIndex < m_mtrlVector.size() ? m_mtrlVector[dwIndex] : nullptr;
}
