/*
 * Turns an effect mesh file into pooled sub-mesh records and resolves the texture names in them to
 * shared images. OnLoad parses the bytes, fills one record per sub-mesh and asks the resource
 * manager for its images, and OnClear hands the records back. The pool is shared by all meshes and
 * carries a generation number that rises when the pool is destroyed. Each mesh remembers the
 * generation it loaded under, so it can tell whether its record pointers still lead anywhere.
 */
#include "effects/mesh/EffectMesh.h"

#include "foundation/base/Path.h"
#include "foundation/base/Pool.h"
#include "foundation/file/MappedFile.h"
#include "foundation/file/MemoryTextFileLoader.h"
#include "foundation/pack/VeskPackManager.h"
#include "graphics/image/GraphicImage.h"
#include "graphics/resource/ResourceManager.h"

#include <algorithm>

namespace
{
// The generation tells records of the present pool from those that DestroySystem has already
// deleted.
struct SMeshDataPool
{
    CDynamicPool<CEffectMesh::SEffectMeshData> pool;
    unsigned uGeneration = 0;
};

SMeshDataPool& MeshDataPool()
{
    static SMeshDataPool s_pool;
    return s_pool;
}

// Finds the image by name and checks its type before the cast, so a name that leads to another
// kind of resource gives null. No reference is taken here.
CGraphicImage* GetImage(const std::string& c_rstrFileName)
{
    CResourceManager* pManager = CResourceManager::InstancePtr();
    if (!pManager)
        return nullptr;
    CResource* pResource = pManager->GetResourcePointer(c_rstrFileName.c_str());
    if (!pResource || !pResource->IsType(CGraphicImage::Type()))
        return nullptr;
    return static_cast<CGraphicImage*>(pResource);
}

// An image list: one image name a line, behind the list's own folder; a list that cannot be read gives none.
void LoadImageList(const std::string& c_rstrListFileName, std::vector<CGraphicImage*>* pImages)
{
    CVeskPackManager* pPackManager = CVeskPackManager::InstancePtr();
    CMappedFile file;
    const void* pvData = nullptr;
    if (!pPackManager || !pPackManager->Get(file, c_rstrListFileName.c_str(), &pvData))
        return;
    CMemoryTextFileLoader lines;
    lines.Bind(file.Size(), pvData);
    std::string strFolder;
    GetFileFolder(c_rstrListFileName.c_str(), &strFolder);
    for (DWORD i = 0; i < lines.GetLineCount(); ++i)
    {
        const std::string& c_rstrLine = lines.GetLineString(i);
        if (c_rstrLine.empty())
            continue;
        // A name without an image is dropped, not kept as a gap: a list of five names with one
        // unknown gives an animation of four images.
        if (CGraphicImage* pImage = GetImage(strFolder + c_rstrLine))
            pImages->push_back(pImage);
    }
}

void LoadTextures(CEffectMesh::SEffectMeshData* pData)
{
    const std::string& c_rstrName = pData->strDiffuseMapFileName;
    std::string strExtension;
    GetFileExtension(c_rstrName.c_str(), int(c_rstrName.size()), &strExtension);
    // Only A to Z are lowered, so "IFL" and "ifl" both pick the image list whatever the locale.
    std::transform(strExtension.begin(), strExtension.end(), strExtension.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    if (strExtension == "ifl")
    {
        LoadImageList(c_rstrName, &pData->pImageVector);
        return;
    }
    if (CGraphicImage* pImage = GetImage(c_rstrName))
        pData->pImageVector.push_back(pImage);
}
} // namespace

CEffectMesh::SEffectMeshData* CEffectMesh::SEffectMeshData::New()
{
    return MeshDataPool().pool.Alloc();
}

// The record is emptied before it goes back to the pool, so that no names, frames or images of the
// old sub-mesh stay in it. Null is accepted and ignored.
void CEffectMesh::SEffectMeshData::Delete(SEffectMeshData* pData)
{
    if (!pData)
        return;
    pData->szObjectName.fill(0);
    pData->strDiffuseMapFileName.clear();
    pData->EffectFrameDataVector.clear();
    pData->pImageVector.clear();
    MeshDataPool().pool.Free(pData);
}

void CEffectMesh::SEffectMeshData::DestroySystem()
{
    MeshDataPool().pool.Destroy();
    // Meshes that still hold records now differ from the pool's generation, so their OnClear skips
    // Delete.
    ++MeshDataPool().uGeneration;
}

CResource::TType CEffectMesh::Type()
{
    static const TType s_type = GetCRC32OfString("CEffectMesh");
    return s_type;
}

CEffectMesh::CEffectMesh(const char* c_szFileName) : CResource(c_szFileName)
{
}

CEffectMesh::~CEffectMesh()
{
    OnClear();
}

// Parses into a local file first: when the bytes are bad, the content loaded before stays as it
// was.
bool CEffectMesh::OnLoad(int iSize, const void* c_pvBuf)
{
    if (!c_pvBuf || iSize <= 0)
        return false;
    SEffectMeshFile file;
    if (!ReadEffectMeshFile({static_cast<const BYTE*>(c_pvBuf), size_t(iSize)}, &file))
        return false;

    // Must run before the new generation is stored below. OnClear compares the old one, and with
    // the new one already in place it would free records that a destroyed pool no longer has.
    OnClear();
    m_iMeshCount = file.dwMeshCount;
    m_iFrameCount = file.dwFrameCount;
    m_uPoolGeneration = MeshDataPool().uGeneration;
    m_pEffectMeshDataVector.reserve(file.meshes.size());
    for (SEffectMeshFileMesh& rMesh : file.meshes)
    {
        SEffectMeshData* pData = SEffectMeshData::New();
        pData->szObjectName = rMesh.szObjectName;
        pData->strDiffuseMapFileName = std::move(rMesh.strDiffuseMapFileName);
        pData->EffectFrameDataVector = std::move(rMesh.EffectFrameDataVector);
        LoadTextures(pData);
        m_pEffectMeshDataVector.push_back(pData);
    }
    // Kept apart from the mesh count, so a valid file with no sub-meshes still counts as loaded.
    m_isData = true;
    return true;
}

void CEffectMesh::OnClear()
{
    // After DestroySystem the pointers lead to deleted records, so they are only forgotten.
    if (m_uPoolGeneration == MeshDataPool().uGeneration)
    {
        for (SEffectMeshData* pData : m_pEffectMeshDataVector)
            SEffectMeshData::Delete(pData);
    }
    m_pEffectMeshDataVector.clear();
    m_iMeshCount = 0;
    m_iFrameCount = 0;
    m_isData = false;
}

bool CEffectMesh::OnIsEmpty() const
{
    return !m_isData;
}

bool CEffectMesh::OnIsType(TType type) const
{
    return type == Type() || CResource::IsTypeOfResource(type);
}

CEffectMesh::SEffectMeshData* CEffectMesh::GetMeshDataPointer(DWORD dwMeshIndex)
{
    if (dwMeshIndex >= m_pEffectMeshDataVector.size())
        return nullptr;
    return m_pEffectMeshDataVector[dwMeshIndex];
}

// The pointer leads into the pooled record and holds only until the mesh is cleared or loaded
// again.
std::vector<CGraphicImage*>* CEffectMesh::GetTextureVectorPointer(DWORD dwMeshIndex)
{
    if (dwMeshIndex >= m_pEffectMeshDataVector.size())
        return nullptr;
    return &m_pEffectMeshDataVector[dwMeshIndex]->pImageVector;
}

std::unique_ptr<CResource> NewEffectMesh(const char* c_szFileName)
{
    return std::make_unique<CEffectMesh>(c_szFileName);
}
