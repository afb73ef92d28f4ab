#pragma once
// An effect mesh file as a shared resource: its sub-meshes with their frames and textures, loaded on the first
// reference of a running effect mesh.
#include "effects/mesh/EffectMeshFile.h"
#include "graphics/resource/Resource.h"

#include <memory>
#include <vector>

class CGraphicImage;

class CEffectMesh : public CResource
{
public:
    // One sub-mesh; the records come from a pool of their own.
    struct SEffectMeshData
    {
        std::array<char, c_uEffectMeshNameSize> szObjectName{};
        std::string strDiffuseMapFileName;
        std::vector<SEffectFrameData> EffectFrameDataVector;
        // In animation order; the running instances take the references.
        std::vector<CGraphicImage*> pImageVector;

        static SEffectMeshData* New();
        // Empties the record and gives it back.
        static void Delete(SEffectMeshData* pData);
        // Deletes every record the pool ever made (shut-down); meshes still holding some only let go of them.
        static void DestroySystem();
    };

    static TType Type();

    explicit CEffectMesh(const char* c_szFileName);
    ~CEffectMesh() override;

    bool OnLoad(int iSize, const void* c_pvBuf) override;

    DWORD GetMeshCount() const { return DWORD(m_pEffectMeshDataVector.size()); }
    DWORD GetFrameCount() const { return m_iFrameCount; }
    // Null for an index not below the count.
    SEffectMeshData* GetMeshDataPointer(DWORD dwMeshIndex);
    std::vector<CGraphicImage*>* GetTextureVectorPointer(DWORD dwMeshIndex);

protected:
    void OnClear() override;
    bool OnIsEmpty() const override;
    bool OnIsType(TType type) const override;

private:
    DWORD m_iMeshCount = 0;
    DWORD m_iFrameCount = 0;
    std::vector<SEffectMeshData*> m_pEffectMeshDataVector;
    bool m_isData = false;
    // The pool generation the records were taken from: after DestroySystem they are gone and must not be touched.
    unsigned m_uPoolGeneration = 0;
};

// The resource creator for ".tde".
std::unique_ptr<CResource> NewEffectMesh(const char* c_szFileName);
