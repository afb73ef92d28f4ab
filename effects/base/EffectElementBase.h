#pragma once
// The data every effect element shares: when it starts within the effect and where it is over time. Loaded once
// from the element's group of the effect script and read by every running effect.
#include "effects/base/TimeEvent.h"

class CTextFileLoader;

class CEffectElementBase
{
public:
    CEffectElementBase() = default;
    virtual ~CEffectElementBase() = default;
    CEffectElementBase(const CEffectElementBase&) = delete;
    CEffectElementBase& operator=(const CEffectElementBase&) = delete;

    // Start time 0 and the element's own defaults. The position table is replaced by the next LoadScript.
    void Clear();
    bool isData() const { return OnIsData(); }

    // The shared keys of the loader's current group, then the element's own.
    bool LoadScript(CTextFileLoader& rTextFileLoader);

    float GetStartTime() const { return m_fStartTime; }
    void GetPosition(float fTime, D3DXVECTOR3& rPosition) const;
    const TTimeEventTablePosition& GetPositionTable() const { return m_TimeEventTablePosition; }

protected:
    virtual void OnClear() = 0;
    virtual bool OnIsData() const = 0;
    virtual bool OnLoadScript(CTextFileLoader& rTextFileLoader) = 0;

    float m_fStartTime = 0.0f;
    TTimeEventTablePosition m_TimeEventTablePosition;
};
