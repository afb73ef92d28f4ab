#pragma once
// The light element of an effect script: a point light's colours, range over time, attenuation, duration and
// looping.
#include "effects/base/EffectElementBase.h"
#include "platform/d3d/D3D8Types.h"

class CLightData : public CEffectElementBase
{
public:
    CLightData();
    ~CLightData() override = default;

    float GetDuration() const { return m_fDuration; }
    // The max range times the range table at that time (the max range itself without a table); never negative.
    void GetRange(float fTime, float& rRange) const;
    // A point light at the time-0 position and range, in element space.
    void InitializeLight(D3DLIGHT8& rLight) const;

    BOOL isLoop() const { return m_bLoopFlag; }
    int GetLoopCount() const { return m_iLoopCount; }
    const D3DXCOLOR& GetAmbientColor() const { return m_cAmbient; }
    const D3DXCOLOR& GetDiffuseColor() const { return m_cDiffuse; }
    float GetMaxRange() const { return m_fMaxRange; }
    float GetAttenuation(int i) const { return i == 0 ? m_fAttenuation0 : i == 1 ? m_fAttenuation1 : m_fAttenuation2; }
    const TTimeEventTableFloat& GetRangeTable() const { return m_TimeEventTableRange; }

protected:
    void OnClear() override;
    bool OnIsData() const override { return true; }
    bool OnLoadScript(CTextFileLoader& rTextFileLoader) override;

private:
    float m_fMaxRange = 300.0f;
    float m_fDuration = 1.0f;
    TTimeEventTableFloat m_TimeEventTableRange;
    D3DXCOLOR m_cAmbient{0.5f, 0.5f, 0.5f, 1.0f};
    D3DXCOLOR m_cDiffuse{0.0f, 0.0f, 0.0f, 1.0f};
    BOOL m_bLoopFlag = 0;
    int m_iLoopCount = 0; // with the loop flag, 0 is endless
    float m_fAttenuation0 = 0.0f;
    float m_fAttenuation1 = 0.1f;
    float m_fAttenuation2 = 0.0f;
};
