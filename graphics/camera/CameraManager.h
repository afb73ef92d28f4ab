#pragma once
// The cameras under 8-bit numbers and the current one. Camera 1 is the game's normal camera.
#include "foundation/base/Singleton.h"
#include "graphics/camera/Camera.h"

#include <map>
#include <memory>

class CCameraManager : public CSingleton<CCameraManager>
{
public:
    // Adds cameras 1 and 2 and makes camera 1 current.
    CCameraManager();
    ~CCameraManager() override;

    // False, keeping the old camera, when the number has an entry (an empty one too).
    bool AddCamera(unsigned char ucCameraNum);
    // A number without a camera leaves no current camera and gets an empty entry.
    void SetCurrentCamera(unsigned char ucCameraNum);
    CCamera* GetCurrentCamera() const { return m_pCurrentCamera; }
    // 0 when there is no current camera.
    unsigned char GetCurrentCameraNum() const;

private:
    std::map<unsigned char, std::unique_ptr<CCamera>> m_CameraMap;
    CCamera* m_pCurrentCamera = nullptr;
};
