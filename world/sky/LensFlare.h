#pragma once
// The sun on the screen: a main flare sprite where the sun projects, a chain of coloured sprites along the line from
// the sun through the screen centre, and a whitening of the screen that grows as the sun nears the centre.
#include "graphics/image/GraphicImageInstance.h"
#include "graphics/screen/SceneThings.h"
#include "graphics/screen/Screen.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

// One sprite of the chain: its texture, its place on the line (-1 the sun, 0 the screen centre, 1 the sun mirrored
// through the centre), its half size in pixels and its colour.
struct SFlareElement
{
    CGraphicImageInstance m_Image;
    float m_fPosition = 0.0f;
    float m_fHalfSize = 0.0f;
    const float* m_pColor = nullptr; // r, g, b, a
};

class CFlare
{
public:
    // Builds the elements again from the table, each texture being folder + "/" + its file.
    void Init(const std::string& c_rFolder);
    // The sprites for brightness B around the sun's pixel position on a W x H screen.
    void Draw(float fBrightness, int iWidth, int iHeight, int iSunX, int iSunY) const;
    // The centre of the element's sprite for the sun at that pixel of a W x H screen.
    static D3DXVECTOR2 GetSpriteCentre(const SFlareElement& c_rElement, int iWidth, int iHeight, int iSunX, int iSunY);
    const std::vector<std::unique_ptr<SFlareElement>>& GetElements() const { return m_Elements; }

private:
    std::vector<std::unique_ptr<SFlareElement>> m_Elements;
};

class CLensFlare : public CScreen
{
public:
    static constexpr int c_iSampleCount = 225;
    static constexpr int c_iSampleGrid = 15;
    // Pixels between neighbouring samples.
    static constexpr float c_fSampleSpacing = 2.0f;

    CLensFlare() = default;
    ~CLensFlare() override = default;
    CLensFlare(const CLensFlare&) = delete;
    CLensFlare& operator=(const CLensFlare&) = delete;

    // Of the colour only r, g and b are kept.
    void SetFlareSettings(bool bEnabled, bool bMainFlareEnabled, float fMaxBrightness, const float* c_pfColor);
    void Initialize(const std::string& c_rFolder);
    void SetMainFlare(const std::string& c_rFileName, float fSize);
    // The sun's screen position and the flare brightness of this frame, from the light's direction.
    void Compute(const D3DXVECTOR3& c_rv3LightDirection);
    // Asks about this frame's visibility samples, a 15 x 15 grid around the sun's pixel position tested against the
    // depth drawn so far, and takes the latest answer the device has (the reference set is all visible). Only while
    // the flare is on and the sun in front.
    void SampleVisibility();
    // Dims the brightness by how many visibility samples differ from the reference.
    void ApplyOcclusion();
    // The main flare sprite at the sun.
    void DrawBeforeFlare();
    // The screen whitening and the flare sprites.
    void DrawAfterFlare();
    // The sprites DrawAfterFlare should have drawn this frame, each a thing of kind "effect" for the picture checks
    // (they add light over whatever lies below them): placed from the light's direction as the game holds it and the
    // scene's view, not from what Compute and the drawing made of them, so a flare drawn elsewhere is missed in them.
    void ListSceneThings(const D3DXVECTOR3& c_rv3LightDirection, TSceneThings& rThings) const;

    bool IsSunInFront() const { return m_bDrawFlare != 0; }
    float GetBrightness() const { return m_fBeforeBright; }
    const float* GetSunPosition() const { return m_afSunPos; }
    const float* GetNormalizedSunPosition() const { return m_afNormalizedSunPos; }
    const CFlare& GetFlare() const { return m_cFlare; }
    const CGraphicImageInstance& GetMainFlareImage() const { return m_MainFlareImage; }
    // The reference and current visibility samples (1 visible, 0 hidden), as SampleVisibility fills them.
    std::array<float, c_iSampleCount>& GetReferenceSamples() { return *m_pReferenceSamples; }
    std::array<float, c_iSampleCount>& GetCurrentSamples() { return *m_pCurrentSamples; }

private:
    static std::unique_ptr<std::array<float, c_iSampleCount>> AllVisibleSamples()
    {
        auto pSamples = std::make_unique<std::array<float, c_iSampleCount>>();
        pSamples->fill(1.0f);
        return pSamples;
    }

    float m_afNormalizedSunPos[2] = {0.0f, 0.0f};
    float m_afSunPos[2] = {0.0f, 0.0f};
    float m_fBeforeBright = 0.0f;
    BYTE m_bDrawFlare = 0;
    float m_fMainFlareSize = 0.0f;
    CFlare m_cFlare;
    std::unique_ptr<std::array<float, c_iSampleCount>> m_pReferenceSamples = AllVisibleSamples();
    std::unique_ptr<std::array<float, c_iSampleCount>> m_pCurrentSamples = AllVisibleSamples();
    BYTE m_bEnabled = 1;
    BYTE m_bMainFlareEnabled = 1;
    float m_fMaxBrightness = 1.0f;
    float m_afColor[3] = {1.0f, 1.0f, 1.0f};
    CGraphicImageInstance m_MainFlareImage;
};
