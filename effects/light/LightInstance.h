#pragma once
// The light element of one running effect: one light of the light manager, kept in step with the effect's place and
// clock. It starts one update after binding whatever its start time, and starts over after ending (tuned data relies
// on both).
#include "effects/base/EffectElementBaseInstance.h"
#include "graphics/image/InstancePool.h"

class CLightData;

class CLightInstance : public CEffectElementBaseInstance, public TInstancePool<CLightInstance>
{
public:
    CLightInstance() = default;
    ~CLightInstance() override;

    // 0 while the instance holds no light.
    DWORD GetLightID() const { return m_LightID; }
    // Where its light reaches now, as its last update placed it in the light manager; false while it holds none.
    bool GetLitSphere(D3DXVECTOR3* pCenter, float* pRange) const;

protected:
    void OnSetDataPointer(const CEffectElementBase* pElement) override;
    void OnInitialize() override { m_LightID = 0; }
    void OnDestroy() override;
    bool OnUpdate(float fElapsedTime) override;
    void OnRender() override {}

private:
    DWORD m_LightID = 0;
    const CLightData* m_pData = nullptr;
    int m_iLoopCount = 0;
};
