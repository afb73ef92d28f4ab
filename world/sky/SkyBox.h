#pragma once
// The sky: a unit box of six faces around the eye, scaled to the environment's sky-box scale, either one picture
// per face or side faces cut into coloured bands (upper bands from the zenith to the horizon, then lower bands from
// the horizon down).
#include "world/environment/EnvironmentData.h"
#include "world/sky/SkyObject.h"

class CSkyBox : public CSkyObject
{
public:
    CSkyBox();
    ~CSkyBox() override;

    // Deletes every image of the texture table, so the next environment loads its pictures again.
    void Destroy() override;
    void Render() override;
    // Placement, then the colour transitions while they run.
    void Update() override;
    void StartTransition() override;

    void SetGradientLevel(BYTE byUpper, BYTE byLower);
    // Front, back, left, right, top, bottom; an index above 5 is ignored.
    void SetFaceTexture(const char* c_szFileName, int iFaceIndex);
    // Rebuilds the quads from the render mode and the levels.
    void Refresh();
    // One record per band, counted from the top; bands past the last record keep their transitions.
    void SetSkyColor(const TGradientColorVector& c_rStart, const TGradientColorVector& c_rEnd, DWORD dwDuration);

    const TSkyObjectFace& GetFace(int iFaceIndex) const { return m_Faces[iFaceIndex]; }

protected:
    void RefreshSingleQuad(int iFaceIndex, const float (&c_afCorners)[4][3]);
    void RefreshBands(int iFaceIndex);

    BYTE m_ucVirticalGradientLevelUpper = 0;
    BYTE m_ucVirticalGradientLevelLower = 0;
    TSkyObjectFace m_Faces[ENV_SKYBOX_FACE_NUM];
};
