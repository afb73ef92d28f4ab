/*
 * Turns a render mode, two band counts and six picture names into quads, animates their colours
 * and draws them around the eye. The settings are stored first, and Refresh then builds the quads
 * from them. SetSkyColor writes transitions into the quads that exist at that moment, so it has to
 * follow Refresh, which throws the old quads away. StartTransition starts the clock on them,
 * Update advances them until none is running, and Render draws the result with the world matrix
 * that the base class keeps on the eye.
 */
#include "world/sky/SkyBox.h"

#include "graphics/state/StateManager.h"
#include "platform/Clock.h"

#include <algorithm>

namespace
{
using TCorners = float[4][3];

// Corners 0-3 of the single quad of each face in texture mode (z up).
constexpr TCorners c_aTextureFaceCorners[ENV_SKYBOX_FACE_NUM] = {
    {{1, -1, -1}, {1, -1, 1}, {-1, -1, -1}, {-1, -1, 1}}, // front
    {{-1, 1, -1}, {-1, 1, 1}, {1, 1, -1}, {1, 1, 1}},     // back
    {{1, 1, -1}, {1, 1, 1}, {1, -1, -1}, {1, -1, 1}},     // left
    {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, -1}, {-1, 1, 1}}, // right
    {{1, -1, 1}, {1, 1, 1}, {-1, -1, 1}, {-1, 1, 1}},     // top
    {{1, -1, -1}, {1, 1, -1}, {-1, -1, -1}, {-1, 1, -1}}, // bottom
};
// The top and bottom of the gradient sky.
constexpr TCorners c_afGradientTopCorners = {{1, 1, 1}, {-1, 1, 1}, {1, -1, 1}, {-1, -1, 1}};
// Mirrored in x against the top, so that both faces wind the same way when seen from inside the
// box.
constexpr TCorners c_afGradientBottomCorners = {{-1, 1, -1}, {1, 1, -1}, {-1, -1, -1}, {1, -1, -1}};
// The first and second vertical edge (x, y) of each side face of the gradient sky.
constexpr float c_afSideEdges[4][2][2] = {
    {{1, -1}, {-1, -1}}, // front
    {{-1, 1}, {1, 1}},   // back
    {{-1, -1}, {-1, 1}}, // left
    {{1, 1}, {1, -1}},   // right
};
// The side faces are indexes 0 to 3, the rows of c_afSideEdges; top and bottom follow them and are
// handled apart.
constexpr int c_iSideFaceNum = 4;
} // namespace

CSkyBox::CSkyBox()
{
    // These are labels: the picture of a face is looked up by m_strTextureFileName, not by this
    // name.
    static const char* const c_aszFaceNames[ENV_SKYBOX_FACE_NUM] = {"front", "back", "left", "right", "top", "bottom"};
    for (int i = 0; i < ENV_SKYBOX_FACE_NUM; ++i)
        m_Faces[i].m_strFaceName = c_aszFaceNames[i];
}

CSkyBox::~CSkyBox()
{
    Destroy();
}

void CSkyBox::Destroy()
{
    ReleaseTextures();
}

// Stores the counts and leaves the quads alone; the bands change at the next Refresh.
void CSkyBox::SetGradientLevel(BYTE byUpper, BYTE byLower)
{
    m_ucVirticalGradientLevelUpper = byUpper;
    m_ucVirticalGradientLevelLower = byLower;
}

void CSkyBox::SetFaceTexture(const char* c_szFileName, int iFaceIndex)
{
    if (iFaceIndex < 0 || iFaceIndex >= ENV_SKYBOX_FACE_NUM)
        return;
    // Set even when the table holds the file already: two faces may share one picture.
    m_Faces[iFaceIndex].m_strTextureFileName = c_szFileName ? c_szFileName : "";
    AddTexture(m_Faces[iFaceIndex].m_strTextureFileName);
}

// Replaces whatever quads the face had with one, so repeated calls do not pile up. The index is
// not checked here.
void CSkyBox::RefreshSingleQuad(int iFaceIndex, const float (&c_afCorners)[4][3])
{
    std::vector<CSkyObjectQuad>& rQuads = m_Faces[iFaceIndex].m_SkyObjectQuadVector;
    rQuads.clear();
    CSkyObjectQuad& rQuad = rQuads.emplace_back();
    for (int i = 0; i < 4; ++i)
        rQuad.SetVertex(i, {{c_afCorners[i][0], c_afCorners[i][1], c_afCorners[i][2]},
                            0,
                            {c_afSingleQuadUV[i][0], c_afSingleQuadUV[i][1]}});
}

// Cuts one side face into horizontal bands between its two vertical edges, top band first, the
// order in which SetSkyColor matches records to bands. The index must be 0 to 3, since it also
// selects a row of c_afSideEdges.
void CSkyBox::RefreshBands(int iFaceIndex)
{
    const int iUpper = m_ucVirticalGradientLevelUpper;
    const int iLower = m_ucVirticalGradientLevelLower;
    const float(&c_afEdges)[2][2] = c_afSideEdges[iFaceIndex];
    std::vector<CSkyObjectQuad>& rQuads = m_Faces[iFaceIndex].m_SkyObjectQuadVector;
    rQuads.clear();
    rQuads.reserve(size_t(iUpper + iLower));
    // Corners 0 and 2 lie on the lower edge, 1 and 3 on the upper one. SetSkyColor relies on this
    // when it gives the down colour to the even corners and the up colour to the odd ones.
    auto addBand = [&](float fUpperZ, float fLowerZ)
    {
        CSkyObjectQuad& rQuad = rQuads.emplace_back();
        rQuad.SetVertex(0, {{c_afEdges[0][0], c_afEdges[0][1], fLowerZ}, 0, {0.0f, 0.0f}});
        rQuad.SetVertex(1, {{c_afEdges[0][0], c_afEdges[0][1], fUpperZ}, 0, {0.0f, 0.0f}});
        rQuad.SetVertex(2, {{c_afEdges[1][0], c_afEdges[1][1], fLowerZ}, 0, {0.0f, 0.0f}});
        rQuad.SetVertex(3, {{c_afEdges[1][0], c_afEdges[1][1], fUpperZ}, 0, {0.0f, 0.0f}});
    };
    // The upper bands share the height from 1 to 0 equally: with 4 of them, band 1 runs from 0.75
    // down to 0.5. A count of 0 skips the loop, and so the division.
    for (int j = 0; j < iUpper; ++j)
        addBand(1.0f - float(j) / float(iUpper), 1.0f - float(j + 1) / float(iUpper));
    // The lower bands go on from 0 to -1: with 2 of them, 0 to -0.5 and -0.5 to -1.
    for (int j = 0; j < iLower; ++j)
        addBand(-float(j) / float(iLower), -float(j + 1) / float(iLower));
}

void CSkyBox::Refresh()
{
    switch (m_ucRenderMode)
    {
    case SKY_RENDER_MODE_DEFAULT:
    case SKY_RENDER_MODE_DIFFUSE:
        // With no bands at all the function ends here, so the existing quads stay, the cloud's
        // included.
        if (m_ucVirticalGradientLevelUpper + m_ucVirticalGradientLevelLower == 0)
            return;
        for (int i = 0; i < c_iSideFaceNum; ++i)
            RefreshBands(i);
        RefreshSingleQuad(ENV_SKYBOX_FACE_TOP, c_afGradientTopCorners);
        RefreshSingleQuad(ENV_SKYBOX_FACE_BOTTOM, c_afGradientBottomCorners);
        break;
    case SKY_RENDER_MODE_TEXTURE:
        for (int i = 0; i < ENV_SKYBOX_FACE_NUM; ++i)
            RefreshSingleQuad(i, c_aTextureFaceCorners[i]);
        break;
    // An unknown mode leaves the faces as they are, but the cloud is still rebuilt below.
    default:
        break;
    }
    RefreshCloud();
}

// Gives each band of the four side faces a transition from its start record to its end record.
// Nothing moves until StartTransition runs.
void CSkyBox::SetSkyColor(const TGradientColorVector& c_rStart, const TGradientColorVector& c_rEnd, DWORD dwDuration)
{
    // The environment holds (upper + lower) mod 256 records while the box may have up to 510 bands: only the records
    // given are read.
    const size_t uCount = std::min(c_rStart.size(), c_rEnd.size());
    // The top and bottom below read the first and the last record, so at least one must exist.
    if (uCount == 0)
        return;
    for (int iFace = 0; iFace < c_iSideFaceNum; ++iFace)
    {
        std::vector<CSkyObjectQuad>& rQuads = m_Faces[iFace].m_SkyObjectQuadVector;
        // Both limits matter: levels of 200 and 100 make 300 bands but, by the count above, 44
        // records, so bands 0 to 43 are set here.
        for (size_t i = 0; i < std::min(uCount, rQuads.size()); ++i)
        {
            rQuads[i].SetTransition(0, c_rStart[i].m_DownColor, c_rEnd[i].m_DownColor, dwDuration);
            rQuads[i].SetTransition(1, c_rStart[i].m_UpColor, c_rEnd[i].m_UpColor, dwDuration);
            rQuads[i].SetTransition(2, c_rStart[i].m_DownColor, c_rEnd[i].m_DownColor, dwDuration);
            rQuads[i].SetTransition(3, c_rStart[i].m_UpColor, c_rEnd[i].m_UpColor, dwDuration);
        }
    }
    // The top is one flat colour, the upper colour of the first record, so it meets the highest
    // band without a seam.
    for (CSkyObjectQuad& rQuad : m_Faces[ENV_SKYBOX_FACE_TOP].m_SkyObjectQuadVector)
        for (int i = 0; i < 4; ++i)
            rQuad.SetTransition(i, c_rStart.front().m_UpColor, c_rEnd.front().m_UpColor, dwDuration);
    // The bottom likewise takes the lower colour of the last record read.
    for (CSkyObjectQuad& rQuad : m_Faces[ENV_SKYBOX_FACE_BOTTOM].m_SkyObjectQuadVector)
        for (int i = 0; i < 4; ++i)
            rQuad.SetTransition(i, c_rStart[uCount - 1].m_DownColor, c_rEnd[uCount - 1].m_DownColor, dwDuration);
}

void CSkyBox::StartTransition()
{
    m_bTransitionStarted = 1;
    // One clock reading serves all quads, so the sky and the cloud change in step.
    const DWORD dwNow = GetTickCount();
    for (TSkyObjectFace& rFace : m_Faces)
        for (CSkyObjectQuad& rQuad : rFace.m_SkyObjectQuadVector)
            rQuad.StartTransition(dwNow);
    for (CSkyObjectQuad& rQuad : m_FaceCloud.m_SkyObjectQuadVector)
        rQuad.StartTransition(dwNow);
}

void CSkyBox::Update()
{
    // Placement comes before the early return because the sky must follow the eye even when no
    // colours are changing.
    UpdatePlacement();
    if (!m_bTransitionStarted)
        return;
    const DWORD dwNow = GetTickCount();
    bool bRunning = false;
    // The |= evaluates its right side each time, so every quad is advanced even after one has
    // reported that it is still running; a short-circuiting || would freeze the rest.
    for (TSkyObjectFace& rFace : m_Faces)
        for (CSkyObjectQuad& rQuad : rFace.m_SkyObjectQuadVector)
            bRunning |= rQuad.Update(dwNow);
    for (CSkyObjectQuad& rQuad : m_FaceCloud.m_SkyObjectQuadVector)
        bRunning |= rQuad.Update(dwNow);
    // Once no quad is running, later calls stop after the placement until StartTransition sets the
    // flag again.
    if (!bRunning)
        m_bTransitionStarted = 0;
}

void CSkyBox::Render()
{
    STATEMANAGER.SaveRenderState(D3DRS_ZENABLE, TRUE);
    // The sky writes no depth, so whatever is drawn later is not hidden behind the box.
    STATEMANAGER.SaveRenderState(D3DRS_ZWRITEENABLE, FALSE);
    STATEMANAGER.SaveRenderState(D3DRS_LIGHTING, FALSE);
    STATEMANAGER.SaveRenderState(D3DRS_FOGENABLE, FALSE);
    STATEMANAGER.SaveRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    STATEMANAGER.SaveTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    STATEMANAGER.SaveTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // Selecting the second argument shows the vertex colour alone, which is what the gradient
    // modes need; texture mode overrides it below.
    STATEMANAGER.SaveTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    STATEMANAGER.SetTexture(1, nullptr);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    STATEMANAGER.SetVertexShader(c_dwPDTVertexFVF);
    STATEMANAGER.SetTransform(D3DTS_WORLD, &m_matWorld);

    if (m_ucRenderMode == SKY_RENDER_MODE_TEXTURE)
    {
        // A plain set is enough, since the caller's value was saved above and is restored at the
        // end.
        STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        // Clamping keeps filtering at a picture's border from blending in its opposite edge, which
        // would show as lines where the faces meet.
        STATEMANAGER.SaveTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
        STATEMANAGER.SaveTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
        for (const TSkyObjectFace& c_rFace : m_Faces)
        {
            CGraphicImageInstance* pImage = GetImageInstance(c_rFace.m_strTextureFileName);
            // The faces after a missing picture are not drawn either.
            if (!pImage)
                break;
            pImage->GetTextureReference().SetTextureStage(0);
            RenderQuads(c_rFace);
        }
        STATEMANAGER.RestoreTextureStageState(0, D3DTSS_ADDRESSU);
        STATEMANAGER.RestoreTextureStageState(0, D3DTSS_ADDRESSV);
    }
    else
    {
        // The bands are drawn from their vertex colours, with no picture bound.
        STATEMANAGER.SetTexture(0, nullptr);
        for (const TSkyObjectFace& c_rFace : m_Faces)
            RenderQuads(c_rFace);
    }

    STATEMANAGER.RestoreRenderState(D3DRS_LIGHTING);
    STATEMANAGER.RestoreRenderState(D3DRS_ZENABLE);
    STATEMANAGER.RestoreRenderState(D3DRS_ZWRITEENABLE);
    STATEMANAGER.RestoreRenderState(D3DRS_FOGENABLE);
    STATEMANAGER.RestoreRenderState(D3DRS_ALPHABLENDENABLE);
    STATEMANAGER.RestoreTextureStageState(0, D3DTSS_COLORARG1);
    STATEMANAGER.RestoreTextureStageState(0, D3DTSS_COLORARG2);
    STATEMANAGER.RestoreTextureStageState(0, D3DTSS_COLOROP);
}
