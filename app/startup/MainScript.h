#pragma once
// From the running interpreter to the main script: the built-in modules, the two variables the scripts read, and
// "system.py" out of the packs.
#include <string>
#include <string_view>
#include <vector>

class CPythonLauncher;

// The parts with the separator between each two.
void JoinStrings(std::string& rstrOut, const std::vector<std::string>& c_rkVec_strParts, std::string_view separator);

// Registers every built-in module that exists, in the fixed order, and creates them in the running interpreter.
void RegisterBuiltinModules();

// The command line as the scripts see it: "-cs a b" with b decoded, "-ncs a b ..." turned into "-cs a b ...",
// anything else unchanged. The result may hold a secret: it is never logged.
std::string MakeScriptCommandLine(const char* c_szCommandLine);

// Modules, __DEBUG__, __COMMAND_LINE__, then "system.py"; returns when the main script ends.
bool RunMainScript(CPythonLauncher& rkLauncher, const char* c_szCommandLine);
