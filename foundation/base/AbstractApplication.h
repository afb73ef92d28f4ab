#pragma once
// The application as the lower floors see it; the application shell implements it and registers the one instance.
#include "foundation/base/Singleton.h"
#include "platform/d3d/D3DX8Math.h"

// Moves of the camera away from its placed position: vertical, along the view and along the cross vector.
struct SCameraPos
{
    float m_fUpDir = 0.0f;
    float m_fViewDir = 0.0f;
    float m_fCrossDir = 0.0f;
};

// A fixed camera: its target, the moves from there and the view around it.
struct SCameraSetting
{
    D3DXVECTOR3 v3CenterPosition{};
    SCameraPos kCmrPos;
    float fRotation = 0.0f;
    float fPitch = 0.0f;
    float fDistance = 0.0f;
};

class IAbstractApplication : public TAbstractSingleton<IAbstractApplication>
{
public:
    IAbstractApplication() = default;
    ~IAbstractApplication() override = default;

    // The cursor in the window's client pixels.
    virtual void GetMousePosition(POINT* ppt) = 0;
    // The frame's time and the time since the previous frame, in seconds of the game clock.
    virtual float GetGlobalTime() = 0;
    virtual float GetGlobalElapsedTime() = 0;
    // Holds the automatic view-distance change off for the given milliseconds.
    virtual void DelayFarClipAdjust(DWORD dwMilliseconds) = 0;
    // A server clock sample, in seconds.
    virtual void SetServerTime(DWORD dwServerTime) = 0;
    // The position the camera follows (the main character), in world coordinates.
    virtual void SetCenterPosition(float fx, float fy, float fz) = 0;
    // The special camera: placed at a setting, blended from there to another, or left for the normal camera.
    virtual void SetCameraSetting(const SCameraSetting& c_rSetting) = 0;
    virtual void BlendCameraSetting(const SCameraSetting& c_rSetting, float fSeconds) = 0;
    virtual void SetDefaultCamera() = 0;

    // Input-method notifications, handed on to the focused interface window.
    virtual void RunIMEUpdate() = 0;
    virtual bool RunIMETabEvent() = 0;
    virtual bool RunIMEReturnEvent() = 0;
    virtual void RunIMEChangeCodePage() = 0;
    virtual void RunOpenCandidate() = 0;
    virtual void RunCloseCandidate() = 0;
    virtual void RunOpenReading() = 0;
    virtual void RunCloseReading() = 0;

    // Calendar seconds shifted to the server's clock by the last server time sample.
    virtual DWORD GetGlobalTimeStamp() const = 0;
};
