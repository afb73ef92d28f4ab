#pragma once
// The one registry of effects: effect scripts registered once by name and shared, running effects filed under small
// positive indexes that callers keep as handles, updated and drawn once a frame.
#include "foundation/base/Singleton.h"
#include "graphics/screen/SceneThings.h"
#include "graphics/screen/Screen.h"

#include <map>
#include <string>
#include <vector>

class CEffectData;
class CEffectInstance;

class CEffectManager : public CScreen, public CSingleton<CEffectManager>
{
public:
    // Indexes past this start again from 1.
    static constexpr DWORD MAX_INDEX = 2100000000;

    CEffectManager() = default;
    ~CEffectManager() override;

    // The key of a script name: slashes and letter case do not matter.
    static DWORD GetEffectKey(const char* c_szFileName);

    // True when the name is registered afterwards; a name already registered is not read again.
    bool RegisterEffect(const char* c_szFileName, bool isNeedCache = false);
    bool RegisterEffectWithCRC(const char* c_szFileName, DWORD* pdwRetCRC, bool isNeedCache = false);
    bool GetEffectData(DWORD dwID, CEffectData** ppEffect) const;
    // Name i replaces the texture of particle element i; names past the particle elements are ignored.
    void ChangeEffectTextures(DWORD dwID, const std::vector<std::string>& c_rTextureNames);

    DWORD GetEmptyIndex();
    void CreateEffectInstance(DWORD dwInstanceIndex, DWORD dwID);
    // A fresh index, selected, placed at the position and turned by the rotation (degrees), also when the key is
    // not registered (then no instance lives under it).
    DWORD CreateEffect(DWORD dwID, const D3DXVECTOR3& c_rv3Position, const D3DXVECTOR3& c_rv3Rotation);
    DWORD CreateEffectByName(const char* c_szFileName, const D3DXVECTOR3& c_rv3Position,
                             const D3DXVECTOR3& c_rv3Rotation);
    bool DestroyEffectInstance(DWORD dwInstanceIndex);
    void DeleteAllInstances();
    bool IsAliveEffect(DWORD dwInstanceIndex) const;
    void DeactivateEffectInstance(DWORD dwInstanceIndex);

    // The calls below act on the selected instance and do nothing without one. Removing an instance by any path
    // clears the selection when it was the selected one.
    bool SelectEffectInstance(DWORD dwInstanceIndex);
    void SetEffectInstanceGlobalMatrix(const D3DXMATRIX& c_rmatGlobal);
    // Moves the object, not the matrix that places the elements.
    void SetEffectInstancePosition(const D3DXVECTOR3& c_rv3Position);
    void ShowEffect();
    void HideEffect();
    const CEffectInstance* GetSelectedInstance() const { return m_pSelectedEffectInstance; }

    // Instances the caller owns, updated and drawn by the caller.
    void CreateEffectInstanceByCRC(DWORD dwID, CEffectInstance** ppEffectInstance);
    bool DeleteEffectInstance(CEffectInstance* pInstance);

    // Every instance in index order; the dead ones leave.
    void Update();
    // Every shown instance, those of one effect one after another.
    void Render();
    void UpdateSound();
    void GetInfo(std::string* pstInfo) const;
    // Every instance and data given back, the selection cleared.
    void Destroy();

    size_t GetInstanceCount() const { return m_kEftInstMap.size(); }
    size_t GetDataCount() const { return m_kEftDataMap.size(); }
    size_t GetCacheCount() const { return m_kEftCacheMap.size(); }
    // The instance under the index, or null.
    CEffectInstance* GetInstance(DWORD dwInstanceIndex) const;
    // Each shown instance's particles as one thing of kind "effect" named by its index, for the picture checks: they
    // add light over what lies below them.
    void ListSceneThings(TSceneThings& rThings) const;

    // Where the next index search starts (tests).
    static void SetIndexCounter(DWORD dwCounter) { ms_dwIndexCounter = dwCounter; }

private:
    void Forget(const CEffectInstance* pInstance);

    std::map<DWORD, CEffectData*> m_kEftDataMap;
    std::map<DWORD, CEffectInstance*> m_kEftInstMap;
    std::map<DWORD, CEffectInstance*> m_kEftCacheMap;
    CEffectInstance* m_pSelectedEffectInstance = nullptr;
    std::vector<CEffectInstance*> m_kVct_pkEftInstSort;

    static inline DWORD ms_dwIndexCounter = 1;
};
