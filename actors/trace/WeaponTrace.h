#pragma once
// The glowing trail behind a swung weapon: while sampling, two points of the weapon (root and tip) are taken each
// frame and kept for a short time; drawing fits a smooth curve through each point list and fills the band between
// them as one strip whose tip edge fades with age. One per weapon model of an actor, from a process-wide pool.
#include "actors/trace/TraceCurve.h"
#include "graphics/base/GraphicBase.h"
#include "graphics/image/GraphicImageInstance.h"
#include "platform/Types.h"
#include "platform/d3d/D3DX8Math.h"

#include <deque>
#include <vector>

class CGraphicThingInstance;
class CItemData;

class CWeaponTrace
{
public:
    static constexpr float c_fMaxAge = 0.18f;
    static constexpr float c_fSamplingStep = 0.003f;
    static constexpr DWORD c_dwColor = 0x4DCCFF;
    // Below this height nothing is sampled.
    static constexpr float c_fMinHeight = 0.0001f;
    static constexpr const char* c_szTextureFileName = "lot_ade10-2.tga";

    using STimePoint = STracePoint;
    using TTimePointList = std::deque<STimePoint>; // newest first
    using TVertex = SPDTVertex;

    // A free pooled trace, else a new one; cleared.
    static CWeaponTrace* New();
    // Clears the trace and gives it back.
    static void Delete(CWeaponTrace* pTrace);
    // Shutdown: deletes every trace the pool ever made.
    static void DestroySystem();
    static size_t GetPoolCapacity();

    CWeaponTrace();
    virtual ~CWeaponTrace() = default;
    CWeaponTrace(const CWeaponTrace&) = delete;
    CWeaponTrace& operator=(const CWeaponTrace&) = delete;

    // Binds the trace to the weapon part and measures the weapon; false when the part has no bounds.
    bool Create(CGraphicThingInstance* pInstance, DWORD dwModelInstanceIndex, const CItemData* pItemData);
    void Clear();

    void SetPosition(float fx, float fy, float fz) { m_v3Position = {fx, fy, fz}; }
    void SetRotation(float fRotation) { m_fRotation = fRotation; }
    // Ages and drops the samples and, while sampling, takes new ones (the length scaled).
    void Update(float fLengthScale);
    void Render();

    void StartSampling() { m_isPlaying = TRUE; }
    void StopSampling() { m_isPlaying = FALSE; }
    void UseAlpha() { m_bUseTexture = FALSE; }
    void UseTexture() { m_bUseTexture = TRUE; }
    // Loads the trail picture; drawing binds no texture, so it has no visible effect.
    bool SetTexture(const char* c_szFileName);

    float GetLength() const { return m_fLength; }
    bool IsSampling() const { return m_isPlaying != FALSE; }
    const TTimePointList& GetBaseSamples() const { return m_BaseTimePointList; }
    const TTimePointList& GetTipSamples() const { return m_TipTimePointList; }
    const CGraphicImageInstance& GetImageInstance() const { return m_ImageInstance; }

protected:
    // False with fewer than two tip samples; else the strip, tip and base vertices in turn.
    bool __BuildVertices();

    float m_fLastUpdate = 0.0f;
    TTimePointList m_BaseTimePointList;
    TTimePointList m_TipTimePointList;
    std::vector<TVertex> m_PDTVertexVector;
    float m_fMaxAge = c_fMaxAge;
    float m_fSamplingTime = c_fSamplingStep;
    CGraphicThingInstance* m_pInstance = nullptr;
    DWORD m_dwModelInstanceIndex = 0;
    CGraphicImageInstance m_ImageInstance;
    D3DXVECTOR3 m_v3Position{0.0f, 0.0f, 0.0f};
    float m_fRotation = 0.0f;
    float m_fLength = 0.0f;
    BOOL m_isPlaying = FALSE;
    BOOL m_bUseTexture = FALSE;
    DWORD m_dwBoneIndex = 0;
};
