/*
 * Checks how CStateManager filters and orders device state, by running it on a headless Direct3D 8
 * device whose calls are recorded. A test drives the manager, then compares the recorded call
 * names and arguments, or the values its getters return, with what is expected. The recorder, the
 * fault injection and the adapter caps belong to one machine shared by the whole process, so the
 * fixture resets it around each test. Counts run from the last Clear, which is why tests clear the
 * recorder just before the calls they want to count.
 */
#include "graphics/state/StateManager.h"
#include "platform/d3d/headless/HeadlessMachine.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using platform::d3d::HeadlessMachine;
using platform::d3d::SD3DCall;

namespace
{
D3DPRESENT_PARAMETERS Windowed64()
{
    // Value-initialised, so the fields not set below are zero: no depth buffer, no multisampling
    // and a null device window.
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 64;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    return pp;
}

// Fixture for the tests below. It carries the name StateManager, while the class under test is
// CStateManager, held in m_pState.
class StateManager : public ::testing::Test
{
protected:
    // The order matters: the machine is reset before its caps are changed, and the caps are set
    // before the device is created and the manager reads them.
    void SetUp() override
    {
        HeadlessMachine().Reset();
        HeadlessMachine().recorder.SetKeeping(true);
        // Above the manager's own limit of 4, so the tests can tell a clamped value from one
        // passed straight through.
        HeadlessMachine().adapters[0].halCaps.MaxAnisotropy = 16;
        m_d3d.Attach(Direct3DCreate8(D3D_SDK_VERSION));
        D3DPRESENT_PARAMETERS pp = Windowed64();
        ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                      m_device.GetAddressOf()),
                  D3D_OK);
        // Drops the calls made while creating the device, so that index 0 of the recording is the
        // first call of the CStateManager constructor.
        Recorder().Clear();
        m_pState = std::make_unique<CStateManager>(m_device.Get());
    }
    // Releases in reverse order of creation: the manager works on the device, and the device came
    // from m_d3d. The machine is reset last, once the fixture has let go of them all.
    void TearDown() override
    {
        m_pState.reset();
        m_device = nullptr;
        m_d3d = nullptr;
        HeadlessMachine().Reset();
    }

    platform::d3d::CD3DRecorder& Recorder() { return HeadlessMachine().recorder; }
    // Counts calls by name since the last Clear, whatever their arguments were.
    size_t Calls(const char* name) { return Recorder().Count(name); }
    // 96 bytes is room for four vertices at the stride of 24 that the tests bind it with.
    ComPtr<IDirect3DVertexBuffer8> VertexBuffer()
    {
        ComPtr<IDirect3DVertexBuffer8> vb;
        m_device->CreateVertexBuffer(96, D3DUSAGE_WRITEONLY, 0x142, D3DPOOL_MANAGED, vb.GetAddressOf());
        return vb;
    }

    ComPtr<IDirect3D8> m_d3d;
    ComPtr<IDirect3DDevice8> m_device;
    std::unique_ptr<CStateManager> m_pState;
};

// One call a test expects to find in the recording, matched by ExpectCalls.
struct SExpectedCall
{
    const char* name;
    // Compared from argument 0 on. It may be shorter than the real argument list, and if empty
    // just the name is checked.
    std::vector<DWORD> args;
};

// Builds the full list of calls a default state must send, in sending order. ExpectCalls matches
// by position, so moving an entry here is as much a change as altering its value. The total is
// 162: 1 material, 55 render states, 6 + 42 + 56 texture stage states and 2 shader constant calls.
std::vector<SExpectedCall> GoldenDefaultState()
{
    std::vector<SExpectedCall> calls;
    // No arguments, since the material is a structure; the test that uses this list reads its
    // contents separately.
    calls.push_back({"SetMaterial", {}});
    const std::vector<std::pair<DWORD, DWORD>> renderStates = {
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_LINEPATTERN, 0xffffffff},
        {D3DRS_LASTPIXEL, FALSE},
        {D3DRS_ALPHAREF, 1},
        {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL},
        {D3DRS_ZVISIBLE, FALSE},
        {D3DRS_FOGSTART, 0},
        {D3DRS_FOGEND, 0},
        {D3DRS_FOGDENSITY, 0},
        {D3DRS_EDGEANTIALIAS, FALSE},
        {D3DRS_ZBIAS, 0},
        {D3DRS_STENCILWRITEMASK, 0xffffffff},
        {D3DRS_AMBIENT, 0},
        {D3DRS_LOCALVIEWER, FALSE},
        {D3DRS_NORMALIZENORMALS, FALSE},
        {D3DRS_VERTEXBLEND, D3DVBF_DISABLE},
        {D3DRS_CLIPPLANEENABLE, 0},
        {D3DRS_SOFTWAREVERTEXPROCESSING, FALSE},
        {D3DRS_MULTISAMPLEANTIALIAS, FALSE},
        {D3DRS_MULTISAMPLEMASK, 0xffffffff},
        {D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE},
        {D3DRS_COLORWRITEENABLE, 0xffffffff},
        {D3DRS_FILLMODE, D3DFILL_SOLID},
        {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRS_CULLMODE, D3DCULL_CW},
        {D3DRS_ALPHABLENDENABLE, FALSE},
        {D3DRS_BLENDOP, D3DBLENDOP_ADD},
        {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
        {D3DRS_FOGENABLE, FALSE},
        {D3DRS_FOGCOLOR, 0xff000000},
        {D3DRS_FOGTABLEMODE, D3DFOG_NONE},
        {D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR},
        {D3DRS_RANGEFOGENABLE, FALSE},
        {D3DRS_ZENABLE, D3DZB_TRUE},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_ZWRITEENABLE, TRUE},
        {D3DRS_DITHERENABLE, TRUE},
        {D3DRS_STENCILENABLE, FALSE},
        {D3DRS_ALPHATESTENABLE, FALSE},
        {D3DRS_CLIPPING, TRUE},
        {D3DRS_LIGHTING, FALSE},
        {D3DRS_SPECULARENABLE, FALSE},
        {D3DRS_COLORVERTEX, FALSE},
        {D3DRS_WRAP0, 0},
        {D3DRS_WRAP1, 0},
        {D3DRS_WRAP2, 0},
        {D3DRS_WRAP3, 0},
        {D3DRS_WRAP4, 0},
        {D3DRS_WRAP5, 0},
        {D3DRS_WRAP6, 0},
        {D3DRS_WRAP7, 0},
    };
    for (auto [state, value] : renderStates)
        calls.push_back({"SetRenderState", {state, value}});
    auto tss = [&](DWORD stage, DWORD type, DWORD value) {
        calls.push_back({"SetTextureStageState", {stage, type, value}});
    };
    tss(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    tss(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    tss(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    tss(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    tss(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    tss(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    // Stage 0 modulates and the seven later stages are disabled, but their arguments are still
    // sent: 7 stages of 6 states, 42 calls.
    for (DWORD stage = 1; stage < 8; ++stage)
    {
        tss(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
        tss(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        tss(stage, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        tss(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        tss(stage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        tss(stage, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    }
    // A second pass over all eight stages, 7 states each, 56 calls. It must stay apart from the
    // loop above, because the expected order finishes the colour and alpha setup of all stages
    // before any sampling state.
    for (DWORD stage = 0; stage < 8; ++stage)
    {
        tss(stage, D3DTSS_TEXCOORDINDEX, stage);
        tss(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        tss(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        tss(stage, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
        tss(stage, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
        tss(stage, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
        tss(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    }
    calls.push_back({"SetVertexShaderConstant", {0, 96}});
    calls.push_back({"SetPixelShaderConstant", {0, 8}});
    return calls;
}

// Matches everything recorded from index first to the end, so surplus calls fail as well as absent
// ones. A failed ASSERT in here leaves this helper, not the test that called it.
void ExpectCalls(const std::vector<SD3DCall>& actual, size_t first, const std::vector<SExpectedCall>& expected)
{
    // Must come before the loop, which indexes actual on the strength of it. If first were past
    // the end, the unsigned subtraction would wrap to a huge number and fail here too.
    ASSERT_EQ(actual.size() - first, expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const SD3DCall& call = actual[first + i];
        EXPECT_EQ(call.Name(), expected[i].name) << "call " << i;
        for (size_t a = 0; a < expected[i].args.size(); ++a)
            EXPECT_EQ(call.Arg(UINT(a)), expected[i].args[a])
                << "call " << i << " (" << expected[i].name << ") arg " << a;
    }
}

TEST_F(StateManager, SetDeviceSendsAnisotropyThenTheGoldenDefaultState)
{
    const auto& calls = Recorder().Calls();
    // One caps query plus eight anisotropy calls, the nine entries indexed below; the golden list
    // therefore starts at index 9.
    ASSERT_GE(calls.size(), 9u);
    EXPECT_EQ(calls[0].Name(), "GetDeviceCaps");
    for (DWORD stage = 0; stage < 8; ++stage)
    {
        EXPECT_EQ(calls[1 + stage].Name(), "SetTextureStageState");
        EXPECT_EQ(calls[1 + stage].Arg(0), stage);
        EXPECT_EQ(calls[1 + stage].Arg(1), DWORD(D3DTSS_MAXANISOTROPY));
        EXPECT_EQ(calls[1 + stage].Arg(2), 4u); // the smaller of 16 and 4
    }
    ExpectCalls(calls, 9, GoldenDefaultState());
    // ExpectCalls saw just the name of SetMaterial, so the recorded structure is checked here.
    const D3DMATERIAL8 material = Recorder().Last("SetMaterial")->DataAs<D3DMATERIAL8>();
    EXPECT_EQ(material.Diffuse.g, 1.0f);
    EXPECT_EQ(material.Ambient.a, 1.0f);
    EXPECT_EQ(material.Specular.r, 0.0f);

    // A second default state sends the same list again: the copy is invalid afterwards.
    Recorder().Clear();
    m_pState->SetDefaultState();
    ExpectCalls(Recorder().Calls(), 0, GoldenDefaultState());
}

// Covers both kinds of setter: those that compare with the manager's copy and skip an equal value,
// and those that always send.
TEST_F(StateManager, RepeatedSetsReachTheDeviceOnce)
{
    Recorder().Clear();
    m_pState->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_pState->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_pState->SetRenderState(D3DRS_LIGHTING, FALSE); // equals the default
    EXPECT_EQ(Calls("SetRenderState"), 1u);
    // The default for stage 1 is D3DTOP_DISABLE, so the first set is a real change and the second
    // is the repeat.
    m_pState->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    m_pState->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    EXPECT_EQ(Calls("SetTextureStageState"), 1u);
    m_pState->SetVertexShader(0x142);
    m_pState->SetVertexShader(0x142);
    EXPECT_EQ(Calls("SetVertexShader"), 1u);

    // No texture equals the default copy; any texture reaches the device.
    m_pState->SetTexture(0, nullptr);
    EXPECT_EQ(Calls("SetTexture"), 0u);
    ComPtr<IDirect3DTexture8> texture;
    m_device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.GetAddressOf());
    m_pState->SetTexture(0, texture.Get());
    m_pState->SetTexture(0, texture.Get());
    EXPECT_EQ(Calls("SetTexture"), 1u);

    auto vb = VertexBuffer();
    m_pState->SetStreamSource(0, vb.Get(), 24);
    m_pState->SetStreamSource(0, vb.Get(), 24);
    // The same buffer with another stride counts as a change, so three sets give two device calls.
    m_pState->SetStreamSource(0, vb.Get(), 12);
    EXPECT_EQ(Calls("SetStreamSource"), 2u);

    // Material and lights are sent every time.
    D3DMATERIAL8 material{};
    m_pState->SetMaterial(&material);
    m_pState->SetMaterial(&material);
    EXPECT_EQ(Calls("SetMaterial"), 2u);
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_POINT;
    light.Range = 42.0f;
    m_pState->SetLight(2, &light);
    m_pState->SetLight(2, &light);
    EXPECT_EQ(Calls("SetLight"), 2u);
    D3DLIGHT8 cached{};
    m_pState->GetLight(2, &cached);
    EXPECT_EQ(cached.Range, 42.0f);
}

TEST_F(StateManager, TransformsReachTheDeviceOnlyInAScene)
{
    Recorder().Clear();
    D3DXMATRIX view;
    D3DXMatrixTranslation(&view, 1, 2, 3);
    m_pState->SetTransform(D3DTS_VIEW, &view);
    D3DXMATRIX texture;
    D3DXMatrixScaling(&texture, 2, 2, 2);
    m_pState->SetTransform(D3DTS_TEXTURE0, &texture);
    EXPECT_EQ(Calls("SetTransform"), 0u);
    D3DMATRIX copy{};
    m_pState->GetTransform(D3DTS_VIEW, &copy);
    EXPECT_EQ(copy._42, 2.0f);

    ASSERT_TRUE(m_pState->BeginScene());
    // Just the view was set, yet BeginScene sends world, projection and view, in that order and
    // ahead of the device's own BeginScene.
    const auto transforms = Recorder().Find("SetTransform");
    ASSERT_EQ(transforms.size(), 3u);
    EXPECT_EQ(transforms[0]->Arg(0), DWORD(D3DTS_WORLD));
    EXPECT_EQ(transforms[1]->Arg(0), DWORD(D3DTS_PROJECTION));
    EXPECT_EQ(transforms[2]->Arg(0), DWORD(D3DTS_VIEW));
    EXPECT_EQ(transforms[2]->DataAs<D3DMATRIX>()._43, 3.0f);
    EXPECT_EQ(Recorder().Calls().back().Name(), "BeginScene");

    // The texture transform set outside the scene reaches the device only when set again inside it.
    m_pState->SetTransform(D3DTS_TEXTURE0, &texture);
    EXPECT_EQ(Recorder().Last("SetTransform")->Arg(0), DWORD(D3DTS_TEXTURE0));
    EXPECT_EQ(m_pState->EndScene(), D3D_OK);
    // Outside a scene again, so the count stays at 4: three from BeginScene and one texture
    // transform set inside it.
    m_pState->SetTransform(D3DTS_VIEW, &view);
    EXPECT_EQ(Calls("SetTransform"), 4u);

    // A refused BeginScene is reported.
    HeadlessMachine().faults.Inject("BeginScene", D3DERR_INVALIDCALL);
    EXPECT_FALSE(m_pState->BeginScene());
}

// Direct3D 8 unbinds stream 0 after a DrawPrimitiveUP, and the index buffer as well after a
// DrawIndexedPrimitiveUP. The manager's copy has to forget them too, or it would skip the next set
// as a repeat and leave the device with nothing bound.
TEST_F(StateManager, UpDrawsForgetStreamZeroAndTheIndices)
{
    auto vb = VertexBuffer();
    ComPtr<IDirect3DIndexBuffer8> ib;
    m_device->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, ib.GetAddressOf());
    const float vertices[3][6] = {};
    const WORD indices[3] = {0, 1, 2};

    // Puts the buffer in the manager's copy first; without this the set after the draw would be
    // sent anyway and prove nothing.
    m_pState->SetStreamSource(0, vb.Get(), 24);
    m_pState->SetVertexShader(0x142);
    m_pState->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, 24);
    Recorder().Clear();
    m_pState->SetStreamSource(0, vb.Get(), 24);
    EXPECT_EQ(Calls("SetStreamSource"), 1u);

    m_pState->SetIndices(ib.Get(), 0);
    m_pState->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, indices, D3DFMT_INDEX16, vertices, 24);
    Recorder().Clear();
    m_pState->SetIndices(ib.Get(), 0);
    m_pState->SetStreamSource(0, vb.Get(), 24);
    EXPECT_EQ(Calls("SetIndices"), 1u);
    EXPECT_EQ(Calls("SetStreamSource"), 1u);
    EXPECT_EQ(m_pState->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
}

// Each state has one saved value and no stack. Saving also sets the new value at once.
TEST_F(StateManager, SaveAndRestoreKeepOneLevel)
{
    m_pState->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_pState->SaveRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    m_pState->SaveRenderState(D3DRS_CULLMODE, D3DCULL_CW); // the second save wins
    m_pState->RestoreRenderState(D3DRS_CULLMODE);
    // The first save kept NONE and set CCW; the second kept CCW over it and set CW. Restoring
    // gives CCW, and NONE is lost.
    EXPECT_EQ(m_pState->GetRenderState(D3DRS_CULLMODE), DWORD(D3DCULL_CCW));

    m_pState->SaveTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    EXPECT_EQ(m_pState->GetTextureStageState(0, D3DTSS_COLORARG1), D3DTA_TFACTOR);
    m_pState->RestoreTextureStageState(0, D3DTSS_COLORARG1);
    EXPECT_EQ(m_pState->GetTextureStageState(0, D3DTSS_COLORARG1), D3DTA_TEXTURE);

    m_pState->SaveVertexShader(0x112);
    m_pState->RestoreVertexShader();
    EXPECT_EQ(m_pState->GetVertexShader(), DWORD(D3DFVF_XYZ));

    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 5, 0, 0);
    m_pState->SaveTransform(D3DTS_WORLD, &world);
    m_pState->RestoreTransform(D3DTS_WORLD);
    D3DMATRIX restored{};
    m_pState->GetTransform(D3DTS_WORLD, &restored);
    // Back to the identity of the default state; the saved-over translation would have left 5
    // here.
    EXPECT_EQ(restored._41, 0.0f);
    EXPECT_EQ(restored._11, 1.0f);
}

// Minification and magnification each turn anisotropic if the caps allow it, independently of one
// another, while the mip filter stays linear.
TEST_F(StateManager, DefaultTextureFilterFollowsTheCaps)
{
    m_pState->SetDefaultTextureFilter(1);
    EXPECT_EQ(m_pState->GetTextureStageState(1, D3DTSS_MINFILTER), DWORD(D3DTEXF_ANISOTROPIC));
    EXPECT_EQ(m_pState->GetTextureStageState(1, D3DTSS_MAGFILTER), DWORD(D3DTEXF_ANISOTROPIC));
    EXPECT_EQ(m_pState->GetTextureStageState(1, D3DTSS_MIPFILTER), DWORD(D3DTEXF_LINEAR));

    // The old manager goes before the caps change. A new device and a new manager are then made,
    // since the manager queries the caps when it is constructed.
    m_pState.reset();
    HeadlessMachine().adapters[0].halCaps.TextureFilterCaps &= ~D3DPTFILTERCAPS_MINFANISOTROPIC;
    HeadlessMachine().adapters[0].halCaps.MaxAnisotropy = 2;
    ComPtr<IDirect3DDevice8> device;
    D3DPRESENT_PARAMETERS pp = Windowed64();
    ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                  device.GetAddressOf()),
              D3D_OK);
    Recorder().Clear();
    m_pState = std::make_unique<CStateManager>(device.Get());
    EXPECT_EQ(Recorder().Find("SetTextureStageState")[0]->Arg(2), 2u); // MAXANISOTROPY below 4 stays
    m_pState->SetDefaultTextureFilter(0);
    EXPECT_EQ(m_pState->GetTextureStageState(0, D3DTSS_MINFILTER), DWORD(D3DTEXF_LINEAR));
    EXPECT_EQ(m_pState->GetTextureStageState(0, D3DTSS_MAGFILTER), DWORD(D3DTEXF_ANISOTROPIC));
}
} // namespace
