#pragma once
// The fading trail behind an effect that flies with a projectile: the positions of the last moments with their
// times, drawn as one camera-facing strip per neighbouring pair that narrows with age. Flying instances own their
// traces, feed them a position every frame and draw them in the flying manager's pass.
#include "actors/flying/FlyingData.h"
#include "graphics/base/GraphicBase.h"
#include "graphics/screen/SceneThings.h"
#include "graphics/screen/Screen.h"

#include <deque>
#include <vector>

class CFlyTrace : public CScreen
{
public:
    struct STimePoint
    {
        float fTime;
        D3DXVECTOR3 v3Position;
    };
    using TTimePointList = std::deque<STimePoint>; // newest first

    static CFlyTrace* New();
    // Clears the trace and gives it back.
    static void Delete(CFlyTrace* pTrace);
    // Shutdown: deletes every trace the pool ever made.
    static void DestroySystem();
    static size_t GetPoolCapacity();

    CFlyTrace() = default;
    ~CFlyTrace() override = default;
    CFlyTrace(const CFlyTrace&) = delete;
    CFlyTrace& operator=(const CFlyTrace&) = delete;

    void Create(const CFlyingData::TFlyingAttachData& c_rAttachData);
    // Adds the position now and forgets the points older than the length.
    void Update(const D3DXVECTOR3& c_rv3Position);
    void Render();
    void Destroy();
    // For the picture checks: the screen box (graphics/screen/SceneThings.h) of each strip Render should draw now,
    // appended; from the points the flight fed and the scene's view, each point's width every way round it.
    void ListSceneBoxes(std::vector<SSceneThing>* pBoxes) const;

    const TTimePointList& GetPoints() const { return m_TimePositionList; }

private:
    // Half the strip's width at the point: narrowing with its age unless the shape is a rectangle.
    float __GetWidth(const STimePoint& c_rPoint, float fNow) const;

    bool m_bRectShape = false;
    DWORD m_dwColor = 0;
    float m_fSize = 0.0f;
    float m_fTailLength = 0.0f;
    TTimePointList m_TimePositionList;
};
