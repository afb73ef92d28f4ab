/*
 * Holds the birth settings of a particle element as public data, partly fixed values and partly
 * keyed float tables. CParticleSystemData writes the fields directly while it reads a script, and
 * Clear puts them back to the defaults given below. Fixed values come back through the inline
 * getters, table values through the getters that take a time and write to the caller's float.
 */
#pragma once
// Where, how many and how fast the particles of a particle element are born; the tables are keyed by the running
// system's local time in seconds.
#include "effects/base/TimeEvent.h"

class CEmitterProperty
{
public:
    // The script stores these as a plain byte, so the order is part of the data format: 0 is a
    // point, 3 a sphere.
    enum EEmitterShape
    {
        EMITTER_SHAPE_POINT,
        EMITTER_SHAPE_ELLIPSE, // x and y only
        EMITTER_SHAPE_SQUARE,
        EMITTER_SHAPE_SPHERE,
    };
    // Also a script byte; a script without the key gets FREE.
    enum EEmitterAdvancedType
    {
        EMITTER_ADVANCED_TYPE_FREE,
        EMITTER_ADVANCED_TYPE_OUTER,
        EMITTER_ADVANCED_TYPE_INNER,
    };

    CEmitterProperty() = default;
    virtual ~CEmitterProperty() = default;

    // Every scalar 0, both vectors zero, every table empty.
    void Clear();

    int GetMaxEmissionCount() const { return m_iMaxEmissionCount; }
    float GetCycleLength() const { return m_fCycleLength; }
    BOOL isCycleLoop() const { return m_bCycleLoopEnable; }
    int GetLoopCount() const { return m_iLoopCount; }
    BYTE GetEmitterShape() const { return m_byEmitterShape; }
    BYTE GetEmitterAdvancedType() const { return m_byEmitterAdvancedType; }
    BOOL isEmitFromEdge() const { return m_bEmitFromEdgeFlag; }
    const D3DXVECTOR3& GetEmittingSize() const { return m_v3EmittingSize; }
    float GetEmittingRadius() const { return m_fEmittingRadius; }
    const D3DXVECTOR3& GetEmittingDirection() const { return m_v3EmittingDirection; }

    void GetEmittingSize(float fTime, float* pfValue) const;
    void GetEmittingAngularVelocity(float fTime, float* pfValue) const;
    void GetEmittingDirectionX(float fTime, float* pfValue) const;
    void GetEmittingDirectionY(float fTime, float* pfValue) const;
    void GetEmittingDirectionZ(float fTime, float* pfValue) const;
    void GetEmittingVelocity(float fTime, float* pfValue) const;
    void GetEmissionCountPerSecond(float fTime, float* pfValue) const;
    void GetLifeTime(float fTime, float* pfValue) const;
    void GetSizeX(float fTime, float* pfValue) const;
    void GetSizeY(float fTime, float* pfValue) const;

    int m_iMaxEmissionCount = 0;
    // A script without a cycle length gets 0.05 from the loader, not this 0.
    float m_fCycleLength = 0.0f;
    // BOOL is an int, which lets the loader read the flag as an integer token.
    BOOL m_bCycleLoopEnable = 0;
    int m_iLoopCount = 0;
    BYTE m_byEmitterShape = EMITTER_SHAPE_POINT;
    BYTE m_byEmitterAdvancedType = EMITTER_ADVANCED_TYPE_FREE;
    BOOL m_bEmitFromEdgeFlag = 0;
    D3DXVECTOR3 m_v3EmittingSize{0.0f, 0.0f, 0.0f};
    float m_fEmittingRadius = 0.0f;
    D3DXVECTOR3 m_v3EmittingDirection{0.0f, 0.0f, 0.0f};

    // The first six tables are optional in a script and hold the single key (0, 0) when absent;
    // the last four, from the emission count on, are required and loading fails without them.
    TTimeEventTableFloat m_TimeEventEmittingSize;
    TTimeEventTableFloat m_TimeEventEmittingAngularVelocity;
    TTimeEventTableFloat m_TimeEventEmittingDirectionX;
    TTimeEventTableFloat m_TimeEventEmittingDirectionY;
    TTimeEventTableFloat m_TimeEventEmittingDirectionZ;
    TTimeEventTableFloat m_TimeEventEmittingVelocity;
    TTimeEventTableFloat m_TimeEventEmissionCountPerSecond;
    TTimeEventTableFloat m_TimeEventLifeTime;
    TTimeEventTableFloat m_TimeEventSizeX;
    TTimeEventTableFloat m_TimeEventSizeY;
};
