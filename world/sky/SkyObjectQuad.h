#pragma once
// One quad of the sky: four corners drawn as a two-triangle strip, each corner with a timed colour transition so
// that a change of environment can fade the sky.
#include "graphics/base/GraphicBase.h"

#include <string>
#include <vector>

// A corner's colour moving from a start colour to an end colour over a duration of GetTickCount milliseconds.
struct TColorTransition
{
    DWORD m_dwCurColor = 0;
    DWORD m_dwStartTime = 0;
    DWORD m_dwDuration = 0;
    BYTE m_bActive = 0;
    D3DXCOLOR m_StartColor{0.0f, 0.0f, 0.0f, 0.0f};
    D3DXCOLOR m_EndColor{0.0f, 0.0f, 0.0f, 0.0f};

    // Stores the colours and the duration; neither starts the transition nor touches the current colour.
    void Set(const D3DXCOLOR& c_rStart, const D3DXCOLOR& c_rEnd, DWORD dwDuration);
    void Start(DWORD dwNow);
    // Moves the current colour on; true while it has not yet reached the end colour.
    bool Step(DWORD dwNow);
};

// One channel of a transition colour: x 255, truncated, low 8 bits. Through a 64-bit integer so large values wrap
// instead of being undefined; NaN and values past 64 bits give 0.
inline DWORD PackTransitionChannel(float f)
{
    const float fScaled = f * 255.0f;
    if (!(fScaled > -9.0e18f && fScaled < 9.0e18f))
        return 0;
    return DWORD(int64_t(fScaled)) & 0xff;
}

// Inline: it runs for every corner of the sky while a transition runs.
inline DWORD PackTransitionColor(const D3DXCOLOR& c_rColor)
{
    return PackTransitionChannel(c_rColor.a) << 24 | PackTransitionChannel(c_rColor.r) << 16 |
           PackTransitionChannel(c_rColor.g) << 8 | PackTransitionChannel(c_rColor.b);
}

// The texture coordinates of a single quad: corner 0 (u 0, v 1), corner 1 (0, 0), corner 2 (1, 1), corner 3 (1, 0).
inline constexpr float c_afSingleQuadUV[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};

class CSkyObjectQuad
{
public:
    // Logical corner i lives in vertex slot c_awVertexMap[i], so the strip runs corners 0, 2, 1, 3.
    static constexpr WORD c_awVertexMap[4] = {0, 2, 1, 3};

    virtual ~CSkyObjectQuad() = default;

    void SetVertex(int iCorner, const SPDTVertex& c_rVertex) { m_aVertex[c_awVertexMap[iCorner]] = c_rVertex; }
    const SPDTVertex& GetVertex(int iCorner) const { return m_aVertex[c_awVertexMap[iCorner]]; }
    // The four vertex slots in drawing order.
    const SPDTVertex* GetVertices() const { return m_aVertex; }
    void SetTransition(int iCorner, const D3DXCOLOR& c_rStart, const D3DXCOLOR& c_rEnd, DWORD dwDuration)
    {
        m_aTransition[iCorner].Set(c_rStart, c_rEnd, dwDuration);
    }
    const TColorTransition& GetTransition(int iCorner) const { return m_aTransition[iCorner]; }
    void StartTransition(DWORD dwNow);
    // Steps the four transitions and copies their colours into the vertices; true while any still runs.
    bool Update(DWORD dwNow);
    // A quad whose vertices cannot be put into the stream is skipped.
    void Render() const;

private:
    SPDTVertex m_aVertex[4]{};
    TColorTransition m_aTransition[4];
};

struct TSkyObjectFace
{
    std::string m_strFaceName;
    std::string m_strTextureFileName;
    std::vector<CSkyObjectQuad> m_SkyObjectQuadVector;
};
