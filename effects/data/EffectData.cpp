/*
 * Turns an effect script into lists of particle, mesh and light elements, with a bounding sphere
 * and sound frames beside them. The Alloc methods take the elements from one pool per type, and
 * Clear gives them back, so the lists only point at memory the pools own. LoadScript appends to
 * the element lists without emptying them, so an object that is loaded again must be cleared
 * first. The sounds come last, from a second script whose name is derived from the effect's own.
 */
#include "effects/data/EffectData.h"

#include "effects/base/ElementDataPool.h"
#include "effects/light/LightData.h"
#include "effects/mesh/EffectMeshScript.h"
#include "effects/particle/ParticleSystemData.h"
#include "foundation/base/Path.h"
#include "foundation/text/TextFileLoader.h"

#include <string_view>

namespace
{
constexpr std::string_view c_strResourceRoot = "d:/quor work/";

// A function-local static, so the pool is built on the first call and not at program start.
CDynamicPool<CEffectData>& DataPool()
{
    static CDynamicPool<CEffectData> s_pool;
    return s_pool;
}

template <typename T>
T* ElementAt(const std::vector<T*>& c_rVector, DWORD dwPosition)
{
    return dwPosition < c_rVector.size() ? c_rVector[dwPosition] : nullptr;
}

// Each element is cleared as it goes back to its pool. Emptying the list afterwards keeps it from
// pointing at objects the pool may hand out again.
template <typename T>
void DeleteElements(std::vector<T*>& rVector)
{
    for (T* pElement : rVector)
        TElementDataPool<T>::Delete(pElement);
    rVector.clear();
}
} // namespace

// For example, "d:/quor work/effect/fire.tse" loses its extension and its 13-character root and
// becomes "sound/effect/fire.tss". The root is compared exactly, so the name must already be in
// lower case with forward slashes, as LoadScript stores it.
std::string GetEffectSoundScriptName(const std::string& c_rstrEffectFileName)
{
    std::string_view name = c_rstrEffectFileName;
    const size_t uDot = name.rfind('.');
    if (uDot != std::string_view::npos)
        name = name.substr(0, uDot);
    // Only a name that begins with the root folder has a sound script: cutting the root's length off a name that
    // holds it further in would give a name that exists nowhere.
    if (name.size() <= c_strResourceRoot.size() || !name.starts_with(c_strResourceRoot))
        return {};
    return "sound/" + std::string(name.substr(c_strResourceRoot.size())) + ".tss";
}

CEffectData* CEffectData::New()
{
    return DataPool().Alloc();
}

void CEffectData::Delete(CEffectData* pData)
{
    if (!pData)
        return;
    // The elements must go back to their own pools before this object is freed, or the next user
    // of the object would find them still in its lists.
    pData->Clear();
    DataPool().Free(pData);
}

size_t CEffectData::GetPoolCapacity()
{
    return DataPool().GetCapacity();
}

size_t CEffectData::GetParticlePoolCapacity()
{
    return TElementDataPool<CParticleSystemData>::GetCapacity();
}

size_t CEffectData::GetMeshPoolCapacity()
{
    return TElementDataPool<CEffectMeshScript>::GetCapacity();
}

size_t CEffectData::GetLightPoolCapacity()
{
    return TElementDataPool<CLightData>::GetCapacity();
}

void CEffectData::DestroySystem()
{
    // The effect data first: their destructors leave the elements to the element pools.
    DataPool().Destroy();
    TElementDataPool<CParticleSystemData>::DestroySystem();
    TElementDataPool<CEffectMeshScript>::DestroySystem();
    TElementDataPool<CLightData>::DestroySystem();
}

void CEffectData::Clear()
{
    m_fBoundingSphereRadius = 0.0f;
    m_v3BoundingSpherePosition = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    DeleteElements(m_ParticleVector);
    DeleteElements(m_MeshVector);
    DeleteElements(m_LightVector);
    m_SoundFrameList.clear();
}

CParticleSystemData* CEffectData::AllocParticle()
{
    m_ParticleVector.push_back(TElementDataPool<CParticleSystemData>::New());
    return m_ParticleVector.back();
}

CEffectMeshScript* CEffectData::AllocMesh()
{
    m_MeshVector.push_back(TElementDataPool<CEffectMeshScript>::New());
    return m_MeshVector.back();
}

CLightData* CEffectData::AllocLight()
{
    m_LightVector.push_back(TElementDataPool<CLightData>::New());
    return m_LightVector.back();
}

bool CEffectData::LoadScript(const char* c_szFileName)
{
    // The name is stored before the file is opened, so GetFileName returns it even when the load
    // fails. A null name is stored as an empty one.
    m_strFileName = c_szFileName ? c_szFileName : "";
    MakeLowerForwardSlashPath(m_strFileName);

    CTextFileLoader loader;
    // The loader gets the name as the caller wrote it; the converted copy serves GetFileName and
    // the sound script.
    if (!c_szFileName || !loader.Load(c_szFileName))
        return false;

    loader.SetTopNode();
    // Missing sphere keys give radius 0 and the origin, so values from an earlier load do not
    // linger.
    if (!loader.GetTokenFloat("boundingsphereradius", &m_fBoundingSphereRadius))
        m_fBoundingSphereRadius = 0.0f;
    if (!loader.GetTokenPosition("boundingsphereposition", &m_v3BoundingSpherePosition))
        m_v3BoundingSpherePosition = D3DXVECTOR3(0.0f, 0.0f, 0.0f);

    // Each element starts from the top group, wherever the reader of the one before left the loader.
    const DWORD dwElementGroupCount = loader.GetChildNodeCount();
    std::string strName;
    for (DWORD i = 0; i < dwElementGroupCount; ++i)
    {
        loader.SetTopNode();
        // A group that cannot be entered or named is passed over, and the loop goes on with the
        // next one.
        if (!loader.SetChildNodeByIndex(i) || !loader.GetCurrentNodeName(&strName))
            continue;
        // Stays null for a group of any other name, which is then skipped. The names are compared
        // exactly, and the element joins its list as soon as it is allocated, before its keys are
        // read.
        CEffectElementBase* pElement = nullptr;
        if (strName == "particle")
            pElement = AllocParticle();
        else if (strName == "mesh")
            pElement = AllocMesh();
        else if (strName == "light")
            pElement = AllocLight();
        if (!pElement)
            continue;
        // Must run before the element's LoadScript, which leaves the position table alone when the
        // script has no positions.
        pElement->Clear();
        // An element whose keys are incomplete stays with what it read.
        pElement->LoadScript(loader);
    }

    // Uses m_strFileName, which is set above. Its outcome does not affect the result: an effect
    // without sounds still counts as loaded.
    LoadSoundScript();
    return true;
}

void CEffectData::LoadSoundScript()
{
    // Emptied before the early return, so an effect without a sound script does not keep the
    // sounds of an earlier load.
    m_SoundFrameList.clear();
    const std::string strSoundScript = GetEffectSoundScriptName(m_strFileName);
    if (strSoundScript.empty())
        return;
    TSoundTimeVector entries;
    // The frame list is filled only when the script was read and has at least one entry; otherwise
    // it stays empty.
    if (LoadSoundScriptEntries(strSoundScript.c_str(), entries) && !entries.empty())
        ConvertSoundDataToFrames(entries, m_SoundFrameList);
}

CParticleSystemData* CEffectData::GetParticlePointer(DWORD dwPosition) const
{
    return ElementAt(m_ParticleVector, dwPosition);
}

CEffectMeshScript* CEffectData::GetMeshScriptPointer(DWORD dwPosition) const
{
    return ElementAt(m_MeshVector, dwPosition);
}

CLightData* CEffectData::GetLightPointer(DWORD dwPosition) const
{
    return ElementAt(m_LightVector, dwPosition);
}
