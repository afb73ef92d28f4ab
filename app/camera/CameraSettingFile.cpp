/*
 * Writes the current camera setting to a small text file and reads it back. Saving puts out three
 * keyed lines of floats, which loading finds again by their keys in lower case, and a fourth line
 * of whole numbers that loading does not use. Loading reads all three groups before it applies any
 * of them, so a file that lacks one leaves the camera as it was.
 */
#include "app/application/PythonApplication.h"
#include "foundation/base/Saturate.h"
#include "foundation/text/PrintfTabs.h"
#include "foundation/text/TextFileLoader.h"

#include <array>

bool CPythonApplication::SaveCameraSetting(const char* c_szFileName) const
{
    SCameraSetting s;
    GetCameraSetting(&s);

    // The deleter closes the file on each way out; after a failed open the pointer is null and
    // fclose is not called.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> fp(std::fopen(c_szFileName, "wb"), &std::fclose);
    if (!fp)
        return false;
    const D3DXVECTOR3& v3 = s.v3CenterPosition;
    // %f keeps six decimals, so a reloaded value can differ slightly from the one saved.
    PrintfTabs(fp.get(), 0, "CenterPos %f %f %f\n", v3.x, v3.y, v3.z);
    PrintfTabs(fp.get(), 0, "CameraSetting %f %f %f\n", s.fDistance, s.fPitch, s.fRotation);
    PrintfTabs(fp.get(), 0, "CmrPos %f %f %f\n", s.kCmrPos.m_fUpDir, s.kCmrPos.m_fViewDir, s.kCmrPos.m_fCrossDir);
    // Truncated; values beyond the 32-bit range (a script may have set any) saturate.
    const auto i = [](float f) { return SaturateCast<int>(f); };
    PrintfTabs(fp.get(), 0, "Line \"x;%d|y;%d|z;%d|distance;%d|pitch;%d|rot;%d|up;%d|view;%d|cross;%d\"\n", i(v3.x),
               i(v3.y), i(v3.z), i(s.fDistance), i(s.fPitch), i(s.fRotation), i(s.kCmrPos.m_fUpDir),
               i(s.kCmrPos.m_fViewDir), i(s.kCmrPos.m_fCrossDir));
    return true;
}

bool CPythonApplication::LoadCameraSetting(const char* c_szFileName)
{
    CTextFileLoader kLoader;
    if (!kLoader.Load(c_szFileName))
        return false;

    D3DXVECTOR3 v3CenterPosition;
    std::array<float, 3> afCameraSetting{};
    std::array<float, 3> afCmrPos{};
    if (!kLoader.GetTokenVector3("centerpos", &v3CenterPosition) ||
        !kLoader.GetTokenFloats("camerasetting", afCameraSetting) || !kLoader.GetTokenFloats("cmrpos", afCmrPos))
        return false;

    SCameraSetting s;
    s.v3CenterPosition = v3CenterPosition;
    s.fDistance = afCameraSetting[0];
    s.fPitch = afCameraSetting[1];
    s.fRotation = afCameraSetting[2];
    s.kCmrPos.m_fUpDir = afCmrPos[0];
    s.kCmrPos.m_fViewDir = afCmrPos[1];
    s.kCmrPos.m_fCrossDir = afCmrPos[2];
    SetCameraSetting(s);
    return true;
}
