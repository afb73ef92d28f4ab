#pragma once
// Module "app": the scripts' access to the application object. Its rows come in groups, each in its own file, and
// are registered in the module table's fixed order.
#include "foundation/python/PythonApi.h"
#include "foundation/python/PythonModules.h"

#include <span>
#include <string>

// Registers the module with the script host.
bool initapp();

namespace app_module
{
// Create, Loop, Process, Exit and the script handler.
std::span<const PyMethodDef> LoopMethods();
// Stages, frame statistics, timing and script flags.
std::span<const PyMethodDef> FrameMethods();
std::span<const PyMethodDef> CameraMethods();
std::span<const PyMethodDef> CursorMethods();
// Files, text files and image sizes.
std::span<const PyMethodDef> FileMethods();
std::span<const PyMethodDef> LocaleMethods();
// Feature switches, fonts, connection data, the web page and the logo.
std::span<const PyMethodDef> FeatureMethods();
// INFO, cursor, CAMERA, ENABLE, OPENID values and the key codes.
std::span<const SPythonIntConstant> Constants();

// A disk path for a name a script gave, inside the client's folder; false for a name that would leave it.
bool GetClientDiskPath(const std::string& c_rstName, std::string* pstPath);
} // namespace app_module
