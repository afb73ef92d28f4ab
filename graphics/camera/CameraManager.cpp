#include "graphics/camera/CameraManager.h"

CCameraManager::CCameraManager()
{
    AddCamera(1);
    AddCamera(2);
    SetCurrentCamera(1);
}

CCameraManager::~CCameraManager()
{
    m_pCurrentCamera = nullptr;
    m_CameraMap.clear();
}

bool CCameraManager::AddCamera(unsigned char ucCameraNum)
{
    return m_CameraMap.try_emplace(ucCameraNum, std::make_unique<CCamera>()).second;
}

void CCameraManager::SetCurrentCamera(unsigned char ucCameraNum)
{
    // A number without a camera gets an empty entry: nothing is current, and AddCamera refuses that number from now.
    m_pCurrentCamera = m_CameraMap[ucCameraNum].get();
}

unsigned char CCameraManager::GetCurrentCameraNum() const
{
    if (!m_pCurrentCamera)
        return 0;
    for (const auto& [ucNum, pCamera] : m_CameraMap)
    {
        if (pCamera.get() == m_pCurrentCamera)
            return ucNum;
    }
    return 0;
}
