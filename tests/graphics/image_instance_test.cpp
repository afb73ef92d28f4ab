/*
 * Checks the quads that plain, expanded and mark image instances send to the device, and the
 * render states they change around a draw. Each test takes an instance from its pool, gives it an
 * image, renders it, and reads the result back from the recorded device calls. Positions are
 * shifted by half a pixel, so an image at 10 starts at 9.5. The recorder is emptied at the end of
 * SetUp, so what a test finds there comes from its own drawing.
 */
#include "graphics/image/GraphicExpandedImageInstance.h"
#include "graphics/image/GraphicMarkInstance.h"
#include "tests/graphics/ImageFixture.h"

#include <cmath>
#include <limits>

using namespace testsupport;
using platform::d3d::SD3DCall;

namespace
{
// Sets up a windowed device and a few white images whose sizes make the arithmetic easy. The
// pointers returned by Image hold no reference, so the counts seen in the tests are those of the
// instances.
class ImageInstanceTest : public ImageFixture
{
protected:
    void SetUp() override
    {
        ImageFixture::SetUp();
        ASSERT_EQ(CreateWindowed(), UINT(CGraphicDevice::CREATE_OK));
        Write("img.tga", MakeTga(32, 16, std::vector<uint32_t>(32 * 16, 0xffffffff)));
        Write("wide.tga", MakeTga(100, 4, std::vector<uint32_t>(400, 0xffffffff)));
        Write("page.tga", MakeTga(512, 48, std::vector<uint32_t>(512 * 48, 0xffffffff)));
        Write("narrow.tga", MakeTga(15, 12, std::vector<uint32_t>(15 * 12, 0xffffffff)));
        m_pImage = Image("img.tga");
        Recorder().Clear();
    }
    void TearDown() override
    {
        // The pools go before the base fixture takes down what their instances were using.
        CGraphicExpandedImageInstance::DestroySystem();
        CGraphicImageInstance::DestroySystem();
        CGraphicMarkInstance::DestroySystem();
        ImageFixture::TearDown();
    }

    // Asks the resource manager, which returns the same object for the same name. That lets a test
    // compare an instance's image with the one under a name.
    CGraphicImage* Image(const char* c_szName)
    {
        return static_cast<CGraphicImage*>(m_manager->GetResourcePointer(c_szName));
    }

    // The four corners of the last quad drawn, or none.
    std::vector<SPDTVertex> LastQuad()
    {
        const SD3DCall* pDraw = Recorder().Last("DrawIndexedPrimitive");
        if (!pDraw)
            return {};
        // The stride and vertex format are checked first, because the bytes are read as SPDTVertex
        // below.
        EXPECT_EQ(pDraw->stride, sizeof(SPDTVertex));
        EXPECT_EQ(pDraw->vertexShader, c_dwPDTVertexFVF);
        std::vector<SPDTVertex> quad(4);
        // Corners come in the order top left, top right, bottom left, bottom right for an image
        // that is not mirrored.
        for (size_t i = 0; i < 4; ++i)
            quad[i] = pDraw->DataAs<SPDTVertex>(i * sizeof(SPDTVertex));
        return quad;
    }

    // Cull modes set on the device, in order.
    std::vector<DWORD> CullModes()
    {
        std::vector<DWORD> modes;
        for (const SD3DCall* pCall : Recorder().Find("SetRenderState"))
            if (pCall->Arg(0) == D3DRS_CULLMODE)
                modes.push_back(pCall->Arg(1));
        return modes;
    }

    CGraphicImage* m_pImage = nullptr;
};

void ExpectCorner(const SPDTVertex& v, float x, float y, float u, float tv)
{
    EXPECT_FLOAT_EQ(v.position.x, x);
    EXPECT_FLOAT_EQ(v.position.y, y);
    EXPECT_FLOAT_EQ(v.position.z, 0.0f);
    EXPECT_FLOAT_EQ(v.texCoord.x, u);
    EXPECT_FLOAT_EQ(v.texCoord.y, tv);
}

TEST_F(ImageInstanceTest, DrawsAtItsSizeShiftedHalfAPixel)
{
    CGraphicImageInstance* pInstance = CGraphicImageInstance::New();
    // An instance without an image is valid: it has no size, and Render draws nothing.
    EXPECT_TRUE(pInstance->IsEmpty());
    EXPECT_EQ(pInstance->GetWidth(), 0);
    pInstance->Render();
    EXPECT_EQ(Recorder().Count("DrawIndexedPrimitive"), 0u);

    pInstance->SetImagePointer(m_pImage);
    // The instance takes the only reference, and Delete has to give it back, as is checked further
    // down.
    EXPECT_EQ(m_pImage->GetReferenceCount(), 1);
    pInstance->SetPosition(10.0f, 20.0f);
    // Components outside 0 to 1 are clamped: 1.2 becomes FF and -0.1 becomes 00, while 0.5 becomes
    // 80.
    pInstance->SetDiffuseColor(1.2f, 0.5f, -0.1f, 1.0f);
    pInstance->Render();
    const std::vector<SPDTVertex> quad = LastQuad();
    ASSERT_EQ(quad.size(), 4u);
    ExpectCorner(quad[0], 9.5f, 19.5f, 0.0f, 0.0f);
    ExpectCorner(quad[1], 41.5f, 19.5f, 1.0f, 0.0f);
    ExpectCorner(quad[2], 9.5f, 35.5f, 0.0f, 1.0f);
    ExpectCorner(quad[3], 41.5f, 35.5f, 1.0f, 1.0f);
    for (const SPDTVertex& v : quad)
        EXPECT_EQ(v.diffuse, 0xffff8000u);
    const SD3DCall* pDraw = Recorder().Last("DrawIndexedPrimitive");
    EXPECT_EQ(pDraw->Arg(0), DWORD(D3DPT_TRIANGLELIST));
    EXPECT_EQ(pDraw->Arg(4), 2u);
    // The indices are 16 bits wide with the low byte first: 0, 2, 1 and 2, 3, 1, two triangles
    // that share the edge from corner 1 to corner 2.
    EXPECT_EQ(pDraw->indices, (std::vector<BYTE>{0, 0, 2, 0, 1, 0, 2, 0, 3, 0, 1, 0}));
    // GetTexture adds a reference to what it returns, and the ComPtr releases it.
    ComPtr<IDirect3DBaseTexture8> bound;
    CGraphicBase::GetD3DDevice()->GetTexture(0, bound.GetAddressOf());
    EXPECT_EQ(bound.Get(), m_pImage->GetTextureReference().GetD3DTexture());

    // Back to the pool: image released, settings reset, and the same object handed out again.
    CGraphicImageInstance::Delete(pInstance);
    EXPECT_TRUE(m_pImage->IsUnreferenced());
    CGraphicImageInstance* pAgain = CGraphicImageInstance::New();
    EXPECT_EQ(pAgain, pInstance);
    EXPECT_TRUE(pAgain->IsEmpty());
    EXPECT_EQ(pAgain->GetPosition().x, 0.0f);
    CGraphicImageInstance::Delete(pAgain);
}

TEST_F(ImageInstanceTest, MirroredExpandedInstanceCullsTheOtherWayForItsDraw)
{
    CGraphicExpandedImageInstance* pInstance = CGraphicExpandedImageInstance::New();
    pInstance->SetImagePointer(m_pImage);
    EXPECT_TRUE(pInstance->IsType(CGraphicImageInstance::Type()));
    EXPECT_TRUE(pInstance->IsType(CGraphicExpandedImageInstance::Type()));
    // The origin is set to the middle of the image along with it: half of the width of 32.
    EXPECT_FLOAT_EQ(pInstance->GetOrigin().x, 16.0f);
    pInstance->SetPosition(10.0f, 20.0f);
    pInstance->SetScale(-1.0f, 1.0f);
    pInstance->Render();
    const std::vector<SPDTVertex> quad = LastQuad();
    ASSERT_EQ(quad.size(), 4u);
    // With a scale of -1 the quad extends to the left of the position, so the right corner lands
    // at -22.5. This reverses the winding of its triangles, which the usual culling would drop, so
    // the cull mode is turned round for the draw and then put back.
    EXPECT_FLOAT_EQ(quad[1].position.x, 9.5f - 32.0f);
    EXPECT_EQ(CullModes(), (std::vector<DWORD>{D3DCULL_CCW, D3DCULL_CW}));
    // The draw falls between the two.
    size_t uDraw = 0;
    size_t uCullCW = 0;
    for (size_t i = 0; i < Recorder().Calls().size(); ++i)
    {
        const SD3DCall& call = Recorder().Calls()[i];
        if (call.Name() == "DrawIndexedPrimitive")
            uDraw = i;
        if (call.Name() == "SetRenderState" && call.Arg(0) == D3DRS_CULLMODE && call.Arg(1) == D3DCULL_CW)
            uCullCW = i;
    }
    EXPECT_LT(uDraw, uCullCW);
    CGraphicExpandedImageInstance::Delete(pInstance);
}

TEST_F(ImageInstanceTest, RotatedInstanceIsCentredOnPositionPlusOrigin)
{
    CGraphicExpandedImageInstance* pInstance = CGraphicExpandedImageInstance::New();
    pInstance->SetImagePointer(m_pImage);
    pInstance->SetPosition(100.0f, 50.0f);
    // An angle this small takes the path for rotated images but hardly moves the corners, so they
    // can still be compared with the unrotated place.
    pInstance->SetRotation(0.001f);
    pInstance->Render();
    const std::vector<SPDTVertex> quad = LastQuad();
    ASSERT_EQ(quad.size(), 4u);
    // The mean of the four corners is the centre of the quad, which turning about that centre does
    // not move.
    float cx = 0.0f;
    float cy = 0.0f;
    for (const SPDTVertex& v : quad)
    {
        cx += v.position.x / 4.0f;
        cy += v.position.y / 4.0f;
    }
    EXPECT_NEAR(cx, 99.5f + 16.0f, 1e-3);
    EXPECT_NEAR(cy, 49.5f + 8.0f, 1e-3);
    EXPECT_NEAR(quad[0].position.x, 99.5f, 1e-2);
    // A rotation alone keeps the winding, so the cull mode is not touched.
    EXPECT_EQ(CullModes(), (std::vector<DWORD>{}));
    CGraphicExpandedImageInstance::Delete(pInstance);
}

TEST_F(ImageInstanceTest, RenderingRectNeedsAnImage)
{
    CGraphicExpandedImageInstance* pInstance = CGraphicExpandedImageInstance::New();
    // The rectangle is kept in pixels, worked out from the image's size at the time of the call.
    // Without an image the result is 0, and setting one later does not bring the fraction back.
    pInstance->SetRenderingRect(0.0f, 0.0f, -0.25f, 0.0f);
    EXPECT_EQ(pInstance->GetRenderingRect().right, 0);
    pInstance->SetImagePointer(Image("wide.tga"));
    EXPECT_EQ(pInstance->GetRenderingRect().right, 0);
    pInstance->SetRenderingRect(0.0f, 0.0f, -0.25f, 0.0f);
    // A quarter of the width of 100 is taken off the right edge. The quad then ends at 75 - 0.5 =
    // 74.5 and the texture at 0.75.
    EXPECT_EQ(pInstance->GetRenderingRect().right, -25);
    pInstance->SetPosition(0.0f, 0.0f);
    pInstance->Render();
    const std::vector<SPDTVertex> quad = LastQuad();
    ASSERT_EQ(quad.size(), 4u);
    EXPECT_FLOAT_EQ(quad[1].position.x, 74.5f);
    EXPECT_FLOAT_EQ(quad[1].texCoord.x, 0.75f);

    // Fractions from scripts may be anything: the edges saturate and the quad is still drawn.
    pInstance->SetRenderingRect(-1e30f, std::numeric_limits<float>::infinity(), 1e30f, std::nanf(""));
    // Values too large for an int stop at its limits, infinity included, and NaN counts as 0.
    EXPECT_EQ(pInstance->GetRenderingRect().left, INT32_MIN);
    EXPECT_EQ(pInstance->GetRenderingRect().top, INT32_MAX);
    EXPECT_EQ(pInstance->GetRenderingRect().right, INT32_MAX);
    EXPECT_EQ(pInstance->GetRenderingRect().bottom, 0);
    pInstance->Render();
    EXPECT_EQ(LastQuad().size(), 4u);
    CGraphicExpandedImageInstance::Delete(pInstance);
}

TEST_F(ImageInstanceTest, ModulateModeSetsAndRestoresTheBlend)
{
    CGraphicExpandedImageInstance* pInstance = CGraphicExpandedImageInstance::New();
    pInstance->SetImagePointer(m_pImage);
    // Read before Render, since these are the values that have to be back after it.
    const DWORD dwSrc = STATEMANAGER.GetRenderState(D3DRS_SRCBLEND);
    const DWORD dwDest = STATEMANAGER.GetRenderState(D3DRS_DESTBLEND);
    pInstance->SetRenderingMode(CGraphicExpandedImageInstance::RENDERING_MODE_MODULATE);
    pInstance->Render();
    ASSERT_EQ(Recorder().Count("DrawIndexedPrimitive"), 1u);
    std::vector<DWORD> srcBlends;
    std::vector<DWORD> destBlends;
    for (const SD3DCall* pCall : Recorder().Find("SetRenderState"))
    {
        if (pCall->Arg(0) == D3DRS_SRCBLEND)
            srcBlends.push_back(pCall->Arg(1));
        if (pCall->Arg(0) == D3DRS_DESTBLEND)
            destBlends.push_back(pCall->Arg(1));
    }
    // A source factor of zero and a destination factor of the source colour multiply what is
    // already on the screen by the image. The second value in each list is the restored one.
    EXPECT_EQ(srcBlends, (std::vector<DWORD>{D3DBLEND_ZERO, dwSrc}));
    EXPECT_EQ(destBlends, (std::vector<DWORD>{D3DBLEND_SRCCOLOR, dwDest}));
    CGraphicExpandedImageInstance::Delete(pInstance);
}

TEST_F(ImageInstanceTest, MarkCellIsCountedRowByRow)
{
    CGraphicMarkInstance* pMark = CGraphicMarkInstance::New();
    pMark->SetImageFileName("page.tga");
    pMark->Load();
    EXPECT_EQ(pMark->GetWidth(), 16);
    // Cells are 16 by 12, so a page 512 wide has 32 to a row. Index 33 is therefore the second
    // cell of the second row, starting at 16, 12.
    pMark->SetIndex(33);
    pMark->SetScale(2.0f);
    pMark->SetPosition(10.0f, 10.0f);
    pMark->Render();
    const std::vector<SPDTVertex> quad = LastQuad();
    ASSERT_EQ(quad.size(), 4u);
    ExpectCorner(quad[0], 9.5f, 9.5f, 16.0f / 512.0f, 12.0f / 48.0f);
    // The scale of 2 makes the cell 32 by 24 on the screen, while the texture coordinates still
    // cover 16 by 12. GetWidth stays at the unscaled 16.
    ExpectCorner(quad[3], 41.5f, 33.5f, 32.0f / 512.0f, 24.0f / 48.0f);
    EXPECT_EQ(pMark->GetWidth(), 16);

    // A page whose file is missing is still an image: taken, and empty. An empty name does nothing.
    pMark->SetImageFileName("gone.tga");
    pMark->Load();
    EXPECT_TRUE(pMark->IsEmpty());
    EXPECT_EQ(pMark->GetWidth(), 0);
    pMark->SetImageFileName("");
    pMark->Load();
    // The empty name left the page loaded before it in place.
    EXPECT_EQ(pMark->GetGraphicImagePointer(), Image("gone.tga"));
    CGraphicMarkInstance::Delete(pMark);
}

TEST_F(ImageInstanceTest, MarkOnANarrowPageDrawsNothing)
{
    CGraphicMarkInstance* pMark = CGraphicMarkInstance::New();
    pMark->SetImageFileName("narrow.tga");
    pMark->Load();
    // The page is 15 wide, less than one cell, so no cell fits in a row. The image is there all
    // the same, and Render has to stop before it looks for a cell.
    EXPECT_FALSE(pMark->IsEmpty());
    pMark->Render();
    EXPECT_EQ(Recorder().Count("DrawIndexedPrimitive"), 0u);
    pMark->SetImageFileName("nothing.png");
    pMark->Load();
    // Unlike the missing .tga above, which still gave an empty image, this name gives none. Load
    // logs it and keeps the page it had.
    EXPECT_TRUE(m_log->Has("CGraphicMarkinstance::Load - [nothing.png] NOT EXIST"));
    EXPECT_EQ(pMark->GetGraphicImagePointer(), Image("narrow.tga"));
    CGraphicMarkInstance::Delete(pMark);
}
} // namespace
