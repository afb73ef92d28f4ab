/*
 * Builds the method table of the Python module "app" and registers it with the module's constants.
 * The other groups each supply a span of rows; initapp copies them into one vector, sorts them by
 * the place of their names in a fixed list and closes the table with a null row. The order of
 * these steps matters, because sorting reads each row's name and the interpreter gets a pointer
 * into the finished vector. To add a function, put its row in a group and its name in the list.
 */
#include "app/module/AppModule.h"

#include "foundation/python/PythonModules.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace
{
// The module table's order; the groups add their rows in any order, and rows that join later take their places.
constexpr std::array<std::string_view, 109> c_aszRowOrder = {
    "IsDevStage",
    "IsTestStage",
    "IsLiveStage",
    "SetTextTailLivingTime",
    "EnablePerformanceTime",
    "SetHairColorEnable",
    "SetArmorSpecularEnable",
    "SetWeaponSpecularEnable",
    "SetSkillEffectUpgradeEnable",
    "SetTwoHandedWeaponAttSpeedDecreaseValue",
    "SetRideHorseEnable",
    "SetCameraMaxDistance",
    "SetMinFog",
    "SetFrameSkip",
    "GetImageInfo",
    "GetInfo",
    "UpdateGame",
    "RenderGame",
    "Loop",
    "Create",
    "Process",
    "Exit",
    "Abort",
    "SetMouseHandler",
    "IsExistFile",
    "GetFileList",
    "SetCamera",
    "GetCamera",
    "GetCameraPitch",
    "GetCameraRotation",
    "GetTime",
    "GetGlobalTime",
    "GetGlobalTimeStamp",
    "GetUpdateFPS",
    "GetRenderFPS",
    "RotateCamera",
    "PitchCamera",
    "ZoomCamera",
    "MovieRotateCamera",
    "MoviePitchCamera",
    "MovieZoomCamera",
    "MovieResetCamera",
    "GetAvailableTextureMemory",
    "GetRenderTime",
    "GetUpdateTime",
    "GetLoad",
    "GetFaceSpeed",
    "GetFaceCount",
    "SetFPS",
    "SetGlobalCenterPosition",
    "SetCenterPosition",
    "GetCursorPosition",
    "GetRandom",
    "RunPythonFile",
    "IsWebPageMode",
    "ShowWebPage",
    "MoveWebPage",
    "HideWebPage",
    "IsPressed",
    "SetCursor",
    "GetCursor",
    "ShowCursor",
    "HideCursor",
    "IsShowCursor",
    "IsLiarCursorOn",
    "SetSoftwareCursor",
    "SetHardwareCursor",
    "SetConnectData",
    "GetConnectData",
    "GetRotatingDirection",
    "GetDegreeDifference",
    "Sleep",
    "SetDefaultFontName",
    "SetGuildSymbolPath",
    "EnableSpecialCameraMode",
    "SetCameraSpeed",
    "SaveCameraSetting",
    "LoadCameraSetting",
    "SetDefaultCamera",
    "SetCameraSetting",
    "SetSightRange",
    "IsFileExist",
    "OpenTextFile",
    "CloseTextFile",
    "GetTextFileLineCount",
    "GetTextFileLine",
    "GetLocaleServiceName",
    "GetLocaleName",
    "GetLocalePath",
    "ForceSetLocale",
    "LoadLocaleAddr",
    "LoadLocaleData",
    "SetQUILLAR",
    "IsQUILLAR",
    "GetDefaultCodePage",
    "SetControlFP",
    "SetSpecularSpeed",
    "testGetAccumulationTime",
    "testResetAccumulationTime",
    "testSetSpecularColor",
    "SetVisibleNotice",
    "IsVisibleNotice",
    "EnableTestServerFlag",
    "IsEnableTestServerFlag",
    "SetGuildMarkPath",
    "OnLogoUpdate",
    "OnLogoRender",
    "OnLogoOpen",
    "OnLogoClose",
};

// A row missing from the table comes after all of them.
size_t RowPlace(const PyMethodDef& c_rRow)
{
    // Compares text, not pointers, and case counts. "IsDevStage" gives 0 and "IsLiveStage" gives
    // 2; a name not found gives 109, the length of the list. The row's name must not be null.
    return size_t(std::find(c_aszRowOrder.begin(), c_aszRowOrder.end(), c_rRow.ml_name) - c_aszRowOrder.begin());
}
} // namespace

bool initapp()
{
    // The table lives as long as the program: the interpreter keeps pointers into it.
    static std::vector<PyMethodDef> s_appModuleMethods;
    // A second call registers the same table again. Adding the rows once more would double them
    // and could move the storage that the interpreter already points into.
    if (s_appModuleMethods.empty())
    {
        // The order of the groups matters only for rows that share a place, since the sort below
        // arranges the rest.
        for (const auto& group : {app_module::LoopMethods(), app_module::FrameMethods(), app_module::CameraMethods(),
                                  app_module::CursorMethods(), app_module::FileMethods(), app_module::LocaleMethods(),
                                  app_module::FeatureMethods()})
            s_appModuleMethods.insert(s_appModuleMethods.end(), group.begin(), group.end());
        // A stable sort keeps rows of equal place in the order they were added. Rows missing from
        // the list all share place 109, so their order stays the same from run to run.
        std::stable_sort(s_appModuleMethods.begin(), s_appModuleMethods.end(),
                         [](const PyMethodDef& a, const PyMethodDef& b) { return RowPlace(a) < RowPlace(b); });
        // CPython reads the table up to a row with a null name. It is added after the sort,
        // because RowPlace cannot take a null name and the row has to stay last.
        s_appModuleMethods.push_back({nullptr, nullptr, 0, nullptr});
    }
    // The pointer is taken after the last push_back, since a growing vector may move its rows.
    return python::RegisterModule({"app", s_appModuleMethods.data(), app_module::Constants()});
}
