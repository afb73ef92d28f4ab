// Module background from a script.
#include "effects/manager/EffectManager.h"
#include "foundation/locale/LocaleService.h"
#include "foundation/python/PythonLauncher.h"
#include "foundation/python/PythonModules.h"
#include "foundation/python/PythonString.h"
#include "foundation/python/PythonUtils.h"
#include "graphics/attribute/AttributeData.h"
#include "graphics/camera/CameraManager.h"
#include "models/thing/GraphicThing.h"
#include "tests/foundation/PythonFixture.h"
#include "tests/world/WorldFixture.h"
#include "tools/mapmaker/MapMaker.h"
#include "world/area/Area.h"
#include "world/background/BackgroundModule.h"
#include "world/background/PythonBackground.h"
#include "world/map/MapOutdoor.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/TerrainPatch.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Checks the script module of the background by running Python expressions against a live
// background object. Setup makes the window, the resource creators and the effect manager,
// registers the module if needed and starts the interpreter. A test that needs a map writes its
// files first, then Start makes the background and imports the module. Results come back as
// values, as the text of a raised error or as log lines. The last test plays a whole script of
// warping, moving and drawing.
class BackgroundModuleTest : public worldtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        CreateWindowed();
        // What the map maker's sectors place: buildings and dungeon blocks with their attributes, and effects.
        m_manager->RegisterResourceCreator("gr2", [](const char* c_szName)
                                           { return std::make_unique<CGraphicThing>(c_szName); });
        m_manager->RegisterResourceCreator("tdatr", [](const char* c_szName)
                                           { return std::make_unique<CAttributeData>(c_szName); });
        m_effects = std::make_unique<CEffectManager>();
        // The release stamp and the property registration are static and outlive a fixture, so
        // they are reset or a test would depend on the ones run before it.
        CMapOutdoor::ResetReleaseStamp();
        CPythonBackground::ResetPropertyRegistration();
        // The module table outlives a single test while the interpreter is made anew, so the
        // module is registered just once but initialized after each Create.
        if (!python::IsModuleRegistered("background"))
            initbackground();
        ASSERT_TRUE(m_launcher.Create("vesk.python"));
        python::InitializeModules();
    }
    void TearDown() override
    {
        // The interpreter is cleared before the background its scripts talk to. The background
        // then goes before the effect manager and the resources, which its map may still be using.
        m_launcher.Clear();
        m_background.reset();
        m_effects.reset();
        m_manager->__DestroyResourceMap();
        CMapOutdoor::ResetReleaseStamp();
        CTerrain::DestroySystem();
        CArea::DestroySystem();
        // This switch is static too, and a script can change drawing settings, so it is put back
        // for the tests that follow.
        CTerrainPatch::SOFTWARE_TRANSFORM_PATCH_ENABLE = false;
        WorldFixture::TearDown();
    }

    // Writes a map-maker map with its atlas line where the locale names it, then makes the background.
    void MakeMap(const std::string& c_rName)
    {
        mapmaker::SMapOptions options;
        options.name = c_rName;
        options.textureCount = 1;
        mapmaker::TFileMap files = mapmaker::MakeMapFiles(options);
        // The environment is stored a second time under the path by which the map's name resolves.
        // For map_script that is "quor work/environment/map_script.tsenv".
        files["quor work/environment/" + c_rName + ".tsenv"] = files["environment/" + c_rName + ".tsenv"];
        files[std::string(LocaleService_GetLocalePath()) + "/AtlasInfo.txt"] = files["AtlasInfo.txt"];
        // The generated sectors place an effect, so a minimal effect file is added for them to
        // find.
        const std::string strEffect = "BoundingSphereRadius 0\n";
        files["effect/fire.tse"].assign(strEffect.begin(), strEffect.end());
        std::string error;
        ASSERT_TRUE(mapmaker::WriteFolder(files, ".", &error)) << error;
    }
    void Start()
    {
        // The background exists before the import. The import runs in the main dictionary, which
        // is where the expressions evaluated later look up the name background.
        m_background = std::make_unique<CPythonBackground>();
        ASSERT_TRUE(m_launcher.RunLine("import background"));
    }

    long EvalLong(const char* c_szExpression) { return m_eval.EvalLong(c_szExpression); }
    std::string EvalText(const char* c_szExpression) { return m_eval.EvalText(c_szExpression); }
    void ExpectNone(std::initializer_list<const char*> calls) { m_eval.ExpectNone(calls); }
    // The raised error as "Type: text"; empty when the call did not raise. Nothing stays pending.
    std::string Raised(const char* c_szCall)
    {
        // Py_eval_input accepts a single expression, not statements. A result is a new reference
        // and is released at once, because only the error matters here.
        PyObject* po =
            PyRun_String(c_szCall, Py_eval_input, m_launcher.GetMainDictionary(), m_launcher.GetMainDictionary());
        if (po)
        {
            Py_DECREF(po);
            return "";
        }
        PyObject *poType = nullptr, *poValue = nullptr, *poTrace = nullptr;
        // The fetch clears the pending error and hands over three references, released below. The
        // value and the trace may be null, hence the null check before the text is made and the
        // XDECREF calls.
        PyErr_Fetch(&poType, &poValue, &poTrace);
        std::string text = PyExceptionClass_Name(poType);
        if (PyObject* poText = poValue ? PyObject_Str(poValue) : nullptr)
        {
            // The UTF-8 buffer belongs to poText, so it is copied into the string before that
            // object is released.
            text += std::string(": ") + PyUnicode_AsUTF8(poText);
            Py_DECREF(poText);
        }
        Py_XDECREF(poType);
        Py_XDECREF(poValue);
        Py_XDECREF(poTrace);
        return text;
    }

    CPythonLauncher m_launcher;
    // Built from the launcher, which therefore has to be declared above it.
    testsupport::ScriptEval m_eval{m_launcher};
    CCameraManager m_cameras;
    std::unique_ptr<CEffectManager> m_effects;
    std::unique_ptr<CPythonBackground> m_background;
};

TEST_F(BackgroundModuleTest, RowsAndConstantsInOrder)
{
    Start();
    // A module dictionary keeps the order of insertion, so this fixes the order of registration as
    // well as the names. A function added in the middle changes the expected text.
    EXPECT_EQ(EvalText("repr([n for n, v in background.__dict__.items() if callable(v)])"),
              "['IsSoftwareTiling', 'EnableSoftwareTiling', 'EnableSnow', 'GlobalPositionToLocalPosition', "
              "'GlobalPositionToMapInfo', 'GetRenderShadowTime', 'LoadMap', 'Destroy', 'RegisterEnvironmentData', "
              "'SetEnvironmentData', 'GetCurrentMapName', 'GetPickingPoint', 'BeginEnvironment', 'EndEnvironment', "
              "'SetCharacterDirLight', 'SetBackgroundDirLight', 'Initialize', 'Update', 'Render', "
              "'RenderPCBlocker', 'RenderCollision', 'RenderSky', 'RenderCloud', 'RenderWater', 'RenderEffect', "
              "'RenderBeforeLensFlare', 'RenderAfterLensFlare', 'RenderCharacterShadowToTexture', 'RenderDungeon', "
              "'GetHeight', 'SetShadowLevel', 'SetVisiblePart', 'GetShadowMapColor', 'SetSplatLimit', "
              "'GetRenderedSplatNum', 'GetRenderedGraphicThingInstanceNum', 'SelectViewDistanceNum', "
              "'SetViewDistanceSet', 'GetFarClip', 'GetDistanceSetInfo', 'SetBGLoading', 'SetRenderSort', "
              "'SetTransparentTree', 'SetXMasTree', 'RegisterDungeonMapName', 'VisibleGuildArea', "
              "'DisableGuildArea', 'WarpTest']");
    // Counts the integer constants alone, so a constant added to the module or taken from it shows
    // up here.
    EXPECT_EQ(EvalLong("len([n for n, v in background.__dict__.items() if isinstance(v, int)])"), 25);
    EXPECT_EQ(EvalLong("background.PART_SKY"), 5);
    EXPECT_EQ(EvalLong("background.SHADOW_ALL_MAX"), 5);
    EXPECT_EQ(EvalLong("background.SKY_RENDER_MODE_MODULATE4X"), 5);
    EXPECT_EQ(EvalLong("background.DISTANCE4"), 4);
    EXPECT_EQ(EvalLong("background.TEXTURE_SORT"), 1);
}

TEST_F(BackgroundModuleTest, PartsAndSplatLimits)
{
    Start();
    ExpectNone({"background.Initialize()"});
    CMapOutdoor& rMap = *m_background->GetMapOutdoor();
    // The sky is switched on first, so that the script call that hides it makes a visible
    // difference.
    rMap.SetVisiblePart(CMapOutdoor::PART_SKY, true);

    EXPECT_EQ(Raised("background.SetVisiblePart(6, 1)"), "RuntimeError: ePart(6)<background.PART_NUM(6)");
    ExpectNone({"background.SetVisiblePart(5, 0)"});
    EXPECT_FALSE(rMap.IsVisiblePart(CMapOutdoor::PART_SKY));
    // A negative part is accepted without an error and leaves the sky hidden, whereas 6, the
    // number of parts, raises.
    ExpectNone({"background.SetVisiblePart(-1, 1)"});
    EXPECT_FALSE(rMap.IsVisiblePart(CMapOutdoor::PART_SKY));

    ExpectNone({"background.SetSplatLimit(0)"});
    EXPECT_EQ(Raised("background.SetSplatLimit(-1)"), "RuntimeError: background.SetSplatLimit(iSplatNum(-1)>=0)");
}

TEST_F(BackgroundModuleTest, AnswersWithoutAMapOrAnAtlasRecord)
{
    // Initialize is left out on purpose here: there is a background but no map object, and the
    // getters still have to answer with fixed defaults.
    Start();
    EXPECT_EQ(EvalText("repr(background.GlobalPositionToMapInfo(123, 456))"), "('', 0, 0)");
    EXPECT_EQ(EvalText("repr(background.GetPickingPoint())"), "(0.0, 0.0, 0.0)");
    EXPECT_EQ(EvalText("repr(background.GetDistanceSetInfo())"), "(4, 10000.0, 15000.0, 50000.0)");
    EXPECT_EQ(EvalText("repr(background.GetFarClip())"), "50000.0");
    EXPECT_EQ(EvalText("repr(background.GetRenderedSplatNum())"), "(0, 0, 0.0, '')");
    EXPECT_EQ(EvalLong("background.GetShadowMapColor(1, 2)"), 0xFFFFFFFFL);
    EXPECT_EQ(EvalText("background.GetCurrentMapName()"), "");
    // WarpTest multiplies by 100, so (5, 7) is looked up as (500, 700). With no atlas record the
    // lookup fails with a log line and not with a Python error.
    ExpectNone({"background.SetEnvironmentData(9)", "background.RenderDungeon()", "background.SetBGLoading(True)",
                "background.WarpTest(5, 7)"});
    EXPECT_TRUE(Log().find("NOT_FOUND_GLOBAL_POSITION(500, 700)") != std::string::npos) << Log();
    // 100 times the script's numbers, wrapping at 32 bits.
    ExpectNone({"background.WarpTest(42949673, 0)"});
    EXPECT_TRUE(Log().find("NOT_FOUND_GLOBAL_POSITION(4, 0)") != std::string::npos) << Log();
}

TEST_F(BackgroundModuleTest, WrongArgumentsRaiseAndChangeNothing)
{
    Start();
    ExpectNone({"background.Initialize()"});
    for (const char* c_szCall :
         {"background.SetShadowLevel('x')", "background.SetViewDistanceSet(0)", "background.LoadMap(1, 2, 3, 4)",
          "background.WarpTest(1)", "background.RegisterDungeonMapName()", "background.SetVisiblePart(1)"})
    {
        SCOPED_TRACE(c_szCall);
        // The check holds only if the text starts with TypeError. A call that did not raise gives
        // an empty text, for which rfind returns npos, and so fails too.
        EXPECT_EQ(Raised(c_szCall).rfind("TypeError", 0), 0u);
    }
    // The level is still 0 after SetShadowLevel('x'), so the bad argument was refused before it
    // reached the background.
    EXPECT_EQ(m_background->GetShadowLevel(), 0);

    // A missing environment file is reported in the log with both arguments, while the script call
    // itself returns None.
    ExpectNone({"background.RegisterEnvironmentData(1, 'none.tsenv')"});
    EXPECT_TRUE(Log().find("background.RegisterEnvironmentData(iIndex=1, szEnvironmentFileName=none.tsenv)") !=
                std::string::npos)
        << Log();
}
} // namespace

TEST_F(BackgroundModuleTest, AScriptRunsAMapThroughTheApplicationsFrameOrder)
{
    MakeMap("map_script");
    Start();
    // The warp goes to 12800, 12800, the middle of a map one sector of 25600 wide. A wrong map
    // name ends the script before the first frame. Sixty updates then move x from 12800 to 13390,
    // with the draw calls in the order a frame uses them and the environment begun and ended
    // twice.
    ASSERT_TRUE(m_launcher.RunLine(R"(
background.Initialize()
background.WarpTest(128, 128)
assert background.GetCurrentMapName() == 'map_script', background.GetCurrentMapName()
for frame in range(60):
    background.Update(12800.0 + frame * 10, 12800.0, 0.0)
    background.GetFarClip()
    background.RenderCharacterShadowToTexture()
    background.RenderSky()
    background.RenderBeforeLensFlare()
    background.RenderCloud()
    background.BeginEnvironment()
    background.Render()
    background.SetCharacterDirLight()
    background.SetBackgroundDirLight()
    background.RenderWater()
    background.RenderEffect()
    background.EndEnvironment()
    background.BeginEnvironment()
    background.RenderPCBlocker()
    background.EndEnvironment()
    background.RenderAfterLensFlare()
height = background.GetHeight(12800.0, 12800.0)
background.Destroy()
)"));
    // The script's Destroy removes the map but not the background object, which the fixture still
    // owns. The empty log shows that no step of the run complained.
    EXPECT_FALSE(m_background->IsMapCreated());
    EXPECT_EQ(Log(), "");
}
