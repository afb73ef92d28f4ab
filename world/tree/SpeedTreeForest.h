#pragma once
// The process's tree models, one per key, each with the instances placed from it, and what all trees share: the
// tree clock, wind strength, fog range, light.
#include "graphics/screen/SceneThings.h"
#include "platform/Types.h"
#include "world/tree/SpeedTreeWrapper.h"

#include <map>
#include <memory>

class CSpeedTreeForest
{
public:
    CSpeedTreeForest();
    virtual ~CSpeedTreeForest();
    CSpeedTreeForest(const CSpeedTreeForest&) = delete;
    CSpeedTreeForest& operator=(const CSpeedTreeForest&) = delete;

    virtual void UploadWindMatrix(UINT uiLocation, const float* pMatrix) const = 0;
    virtual void Render(ULONG ulRenderBitVector) = 0;

    CSpeedTreeWrapper* CreateInstance(float x, float y, float z, DWORD dwTreeCRC, const char* c_szTreeName);
    bool GetMainTree(DWORD dwCRC, CSpeedTreeWrapper** ppMainTree, const char* c_szFileName);
    void DeleteInstance(CSpeedTreeWrapper* pInstance);
    void Clear();
    // Rises with every Clear of any forest: a holder of an instance made under another count holds a freed tree.
    static DWORD GetClearCount() { return ms_dwClearCount; }

    void SetFog(float fFogNear, float fFogFar);
    void SetLightBlock(const float* c_pfDirection, const float* c_pfAmbient, const float* c_pfDiffuse);
    void SetWindStrength(float fStrength);
    float GetWindStrength() const { return m_fWindStrength; }
    void SetTime(float fTime);

    // The shown trees in view, each named by its place in the world, for the picture checks beside a screenshot.
    void ListSceneThings(TSceneThings& rThings);

    size_t GetModelCount() const { return m_pMainTreeMap.size(); }
    const float* GetFogVector() const { return m_afFog; }
    const float* GetLightBlock() const { return m_afLighting; }

protected:
    static inline DWORD ms_dwClearCount = 0;
    std::map<DWORD, std::unique_ptr<CSpeedTreeWrapper>> m_pMainTreeMap;
    float m_fWindStrength = 0.0f;
    float m_afFog[4] = {};
    float m_afLighting[12] = {};
    bool m_bHasStartTime = false;
    float m_fStartTime = 0.0f;
};
