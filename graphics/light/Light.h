#pragma once
// Dynamic lights of the visual effects: numbered light records, handed out and recycled by the manager.
#include "foundation/base/Pool.h"
#include "foundation/base/Singleton.h"
#include "graphics/base/GraphicBase.h"

#include <deque>
#include <map>

using TLightID = DWORD;

class CLightBase
{
public:
    virtual ~CLightBase() = default;
};

class CLight : public CGraphicBase, public CLightBase
{
public:
    CLight();
    virtual ~CLight();
    CLight(const CLight&) = delete;
    CLight& operator=(const CLight&) = delete;

    void Clear();
    void Destroy();

    void SetLightRecord(TLightID id, const D3DLIGHT8& c_rLight);
    void SetDiffuseColor(float fr, float fg, float fb, float fa = 1.0f);
    void SetAmbientColor(float fr, float fg, float fb, float fa = 1.0f);
    void SetPosition(float fx, float fy, float fz);
    void SetRange(float fRange);
    // Enabling first sends the record when it changed since it was cleared.
    void SetDeviceLight(bool bEnable);

    TLightID GetLightID() const { return m_LightID; }
    const D3DLIGHT8& GetLightRecord() const { return m_d3dLight; }
    bool IsChanged() const { return m_isEdited; }

private:
    TLightID m_LightID;
    D3DLIGHT8 m_d3dLight;
    bool m_isEdited;
};

class CLightManager : public CGraphicBase, public CLightBase, public CSingleton<CLightManager>
{
public:
    CLightManager() = default;
    virtual ~CLightManager() = default;

    void Initialize();
    // Deletes every light the pool ever made (shutdown); ids handed out before are gone with them.
    void Destroy();

    void CreateLight(const D3DLIGHT8& c_rLight, TLightID* pLightID);
    void DeleteLight(TLightID id);
    CLight* GetLight(TLightID id);

    TLightID NewLightID();
    void ReleaseLightID(TLightID id);

private:
    std::deque<TLightID> m_NonUsingLightIDDeque;
    std::map<TLightID, CLight*> m_LightMap;
    CDynamicPool<CLight> m_LightPool;
    TLightID m_dwStartLightID = 0;
};
