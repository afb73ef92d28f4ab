#pragma once
// The ordered materials of a model; a model instance copies its model's palette (sharing the materials) and
// replaces entries when a character swaps a skin, so the shared model stays untouched.
#include "models/material/GrannyMaterial.h"

#include <vector>

class CGrannyMaterialPalette
{
public:
    CGrannyMaterialPalette() = default;
    CGrannyMaterialPalette(const CGrannyMaterialPalette& rkOther);
    CGrannyMaterialPalette& operator=(const CGrannyMaterialPalette& rkOther);
    virtual ~CGrannyMaterialPalette();

    // The entry of that material, made and appended when there is none.
    DWORD RegisterMaterial(granny_material* pgrnMaterial);
    // The first entry holding that image name becomes a copy with the image in its place.
    void SetMaterialImagePointer(const char* c_szImageName, CGraphicImage* pImage);
    // With a name: the first matching entry becomes a copy with the data's image and specular settings. Without:
    // every entry takes the specular settings in place (reaching all who share them).
    void SetMaterialData(const char* c_szImageName, const SMaterialData& c_rkMaterialData);
    // In place, sphere map 0: the first matching entry, or every entry without a name.
    void SetSpecularInfo(const char* c_szMtrlName, bool bEnable, float fPower);

    // Null past the count.
    CGrannyMaterial* GetMaterialPointer(DWORD dwIndex) const;
    // The index must be below the count.
    CGrannyMaterial& GetMaterialRef(DWORD dwIndex) const { return *m_mtrlVector[dwIndex]; }
    DWORD GetMaterialCount() const { return DWORD(m_mtrlVector.size()); }
    void Clear();

private:
    // A new material copied from the entry, put in its place.
    CGrannyMaterial& __ReplaceWithCopy(size_t uIndex);

    std::vector<CGrannyMaterial*> m_mtrlVector; // each holds one reference
};
