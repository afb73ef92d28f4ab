/*
 * Loads each tree model from the packs on first use, keeps it by key and places instances of it in
 * the world. The map owns the models, while instances are plain pointers that are freed through
 * DeleteInstance or Clear. Fog, light and wind values are kept here for the derived renderer, and
 * wind is also passed on to the placed instances. The constructor gives the tree library its file
 * source and the destructor takes it away again.
 */
#include "world/tree/SpeedTreeForest.h"

#include "foundation/file/MappedFile.h"
#include "foundation/pack/VeskPackManager.h"

#include <algorithm>

namespace
{

// By-name tree loading reads the client's packs (and its folder), nothing else.
class CPackTreeFileSource : public platform::tree::ITreeFileSource
{
public:
    bool ReadTreeFile(const char* c_szFileName, std::vector<uint8_t>& rOut) override
    {
        CVeskPackManager* pPackManager = CVeskPackManager::InstancePtr();
        if (!pPackManager)
            return false;
        CMappedFile file;
        const void* pvData = nullptr;
        if (!pPackManager->Get(file, c_szFileName, &pvData) || !pvData)
            return false;
        const auto* pbData = static_cast<const uint8_t*>(pvData);
        // Copied because the data belongs to the local file object, which ends with this call. On
        // failure rOut is left untouched.
        rOut.assign(pbData, pbData + file.Size());
        return true;
    }
};

CPackTreeFileSource g_packTreeFileSource;

} // namespace

CSpeedTreeForest::CSpeedTreeForest()
{
    CSpeedTreeRT::SetNumWindMatrices(4);
    platform::tree::SetTreeFileSource(&g_packTreeFileSource);
}

CSpeedTreeForest::~CSpeedTreeForest()
{
    // Frees the instances, which the map does not own, and does so while the file source is still
    // set.
    Clear();
    platform::tree::SetTreeFileSource(nullptr);
}

// Finds the model by key alone; the file name matters just for the first load. On failure
// *ppMainTree is not written and nothing is stored, so a later call tries again. The model belongs
// to the map and lasts until Clear.
bool CSpeedTreeForest::GetMainTree(DWORD dwCRC, CSpeedTreeWrapper** ppMainTree, const char* c_szFileName)
{
    const auto it = m_pMainTreeMap.find(dwCRC);
    if (it != m_pMainTreeMap.end())
    {
        *ppMainTree = it->second.get();
        return true;
    }
    CVeskPackManager* pPackManager = CVeskPackManager::InstancePtr();
    if (!pPackManager || !c_szFileName)
        return false;
    CMappedFile file;
    const void* pvData = nullptr;
    if (!pPackManager->Get(file, c_szFileName, &pvData))
        return false;
    auto pTree = std::make_unique<CSpeedTreeWrapper>();
    if (!pTree->LoadTree(c_szFileName, static_cast<const BYTE*>(pvData), file.Size(), 1, -1.0f, -1.0f))
        return false;
    *ppMainTree = pTree.get();
    // The caller's pointer was taken before this move, which empties pTree; the tree itself stays
    // where it is in memory.
    m_pMainTreeMap.emplace(dwCRC, std::move(pTree));
    return true;
}

CSpeedTreeWrapper* CSpeedTreeForest::CreateInstance(float x, float y, float z, DWORD dwTreeCRC,
                                                    const char* c_szTreeName)
{
    CSpeedTreeWrapper* pMainTree = nullptr;
    if (!GetMainTree(dwTreeCRC, &pMainTree, c_szTreeName))
        return nullptr;
    CSpeedTreeWrapper* pInstance = pMainTree->MakeInstance();
    if (!pInstance)
        return nullptr;
    // The position goes in first, so that the sphere is registered with the tree at its final
    // place.
    pInstance->SetPosition(x, y, z);
    pInstance->RegisterBoundingSphere();
    return pInstance;
}

void CSpeedTreeForest::DeleteInstance(CSpeedTreeWrapper* pInstance)
{
    if (!pInstance)
        return;
    // The caller need not name the model: each is asked in turn, and the instance is deleted once
    // one reports having removed it. A pointer that no model knows is left alone.
    for (auto& [dwCRC, pMainTree] : m_pMainTreeMap)
        if (pMainTree->RemoveInstance(pInstance))
        {
            delete pInstance;
            return;
        }
}

void CSpeedTreeForest::Clear()
{
    ++ms_dwClearCount;
    for (auto& [dwCRC, pMainTree] : m_pMainTreeMap)
    {
        UINT uCount = 0;
        CSpeedTreeWrapper** ppInstances = pMainTree->GetInstances(&uCount);
        // A copy, because RemoveInstance changes the list being walked.
        const std::vector<CSpeedTreeWrapper*> instances(ppInstances, ppInstances + uCount);
        for (CSpeedTreeWrapper* pInstance : instances)
        {
            pMainTree->RemoveInstance(pInstance);
            delete pInstance;
        }
    }
    m_pMainTreeMap.clear();
}

void CSpeedTreeForest::SetFog(float fFogNear, float fFogFar)
{
    m_afFog[0] = fFogNear;
    m_afFog[1] = fFogFar;
    // Near equal to far gives infinity here; nothing divides by it.
    m_afFog[2] = 1.0f / (fFogFar - fFogNear);
    m_afFog[3] = 0.0f;
}

// Fills three shader registers of four floats: direction with w = 1, ambient, diffuse. Three
// floats are read from the direction and four from each colour.
void CSpeedTreeForest::SetLightBlock(const float* c_pfDirection, const float* c_pfAmbient, const float* c_pfDiffuse)
{
    std::copy_n(c_pfDirection, 3, m_afLighting);
    m_afLighting[3] = 1.0f;
    std::copy_n(c_pfAmbient, 4, m_afLighting + 4);
    std::copy_n(c_pfDiffuse, 4, m_afLighting + 8);
}

void CSpeedTreeForest::SetWindStrength(float fStrength)
{
    // Saves the walk over the placed trees when nothing has changed.
    if (m_fWindStrength == fStrength)
        return;
    m_fWindStrength = fStrength;
    for (auto& [dwCRC, pMainTree] : m_pMainTreeMap)
    {
        UINT uCount = 0;
        CSpeedTreeWrapper** ppInstances = pMainTree->GetInstances(&uCount);
        for (UINT i = 0; i < uCount; ++i)
            ppInstances[i]->GetSpeedTree()->SetWindStrength(fStrength, -1.0f, -1.0f);
    }
}

void CSpeedTreeForest::SetTime(float fTime)
{
    // The first call sets the zero point: 120.5 gives tree time 0, and a later 123 gives 2.5.
    // Clear does not reset it.
    if (!m_bHasStartTime)
    {
        m_bHasStartTime = true;
        m_fStartTime = fTime;
    }
    CSpeedTreeRT::SetTime(fTime - m_fStartTime);
}
