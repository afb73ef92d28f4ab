#pragma once
// One loaded effect script (".tse"): its particle, mesh and light elements in script order, its bounding sphere and
// the sounds it plays. Read by every running instance of the effect.
#include "platform/d3d/D3DX8Math.h"
#include "sound/data/SoundScript.h"

#include <string>
#include <vector>

class CParticleSystemData;
class CEffectMeshScript;
class CLightData;

// The sound script of an effect script named in lower case with '/': "sound/" and the name after the resource root
// "d:/quor work/" with ".tss" for its extension; empty for a name that does not begin with the root.
std::string GetEffectSoundScriptName(const std::string& c_rstrEffectFileName);

class CEffectData
{
public:
    using TParticleVector = std::vector<CParticleSystemData*>;
    using TMeshVector = std::vector<CEffectMeshScript*>;
    using TLightVector = std::vector<CLightData*>;

    CEffectData() = default;
    virtual ~CEffectData() = default;
    CEffectData(const CEffectData&) = delete;
    CEffectData& operator=(const CEffectData&) = delete;

    static CEffectData* New();
    // Clears the data and gives it back to the pool.
    static void Delete(CEffectData* pData);
    // Deletes every effect data, particle, mesh and light element the pools ever made (shut-down).
    static void DestroySystem();
    // How many objects each pool has ever made.
    static size_t GetPoolCapacity();
    static size_t GetParticlePoolCapacity();
    static size_t GetMeshPoolCapacity();
    static size_t GetLightPoolCapacity();

    // Every element cleared and given back to its pool; sphere and sounds emptied.
    void Clear();
    // False, nothing read, when the script cannot be read. Elements whose keys are incomplete stay in the lists.
    bool LoadScript(const char* c_szFileName);

    DWORD GetParticleCount() const { return DWORD(m_ParticleVector.size()); }
    // Null for an index not below the count, as for the other two kinds.
    CParticleSystemData* GetParticlePointer(DWORD dwPosition) const;
    DWORD GetMeshScriptCount() const { return DWORD(m_MeshVector.size()); }
    CEffectMeshScript* GetMeshScriptPointer(DWORD dwPosition) const;
    DWORD GetLightCount() const { return DWORD(m_LightVector.size()); }
    CLightData* GetLightPointer(DWORD dwPosition) const;

    float GetBoundingSphereRadius() const { return m_fBoundingSphereRadius; }
    D3DXVECTOR3 GetBoundingSpherePosition() const { return m_v3BoundingSpherePosition; }
    // The registered name in lower case with '/'.
    const char* GetFileName() const { return m_strFileName.c_str(); }
    TSoundFrameVector* GetSoundList() { return &m_SoundFrameList; }
    const TSoundFrameVector* GetSoundList() const { return &m_SoundFrameList; }

protected:
    // Each takes a fresh element from its class's pool and appends it to its list.
    virtual CParticleSystemData* AllocParticle();
    virtual CEffectMeshScript* AllocMesh();
    virtual CLightData* AllocLight();

private:
    void LoadSoundScript();

    TParticleVector m_ParticleVector;
    TMeshVector m_MeshVector;
    TLightVector m_LightVector;
    TSoundFrameVector m_SoundFrameList;
    float m_fBoundingSphereRadius = 0.0f;
    D3DXVECTOR3 m_v3BoundingSpherePosition{0.0f, 0.0f, 0.0f};
    std::string m_strFileName;
};
