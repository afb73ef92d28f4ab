/*
 * Prepares the script host and runs the main script, system.py. RunMainScript registers the
 * built-in modules, puts __DEBUG__ and __COMMAND_LINE__ into the main dictionary, pauses if asked,
 * and then starts the script, returning false at the first of these steps that reports a failure.
 * Modules and variables come before the script because its imports and first statements may need
 * them. The command line goes through MakeScriptCommandLine first, and both the scripts and the
 * pause option see that converted text.
 */
#include "app/startup/MainScript.h"

#include "actors/events/EventManagerModule.h"
#include "actors/flying/FlyModule.h"
#include "app/module/AppModule.h"
#include "characters/modules/ChrModule.h"
#include "characters/modules/ChrmgrModule.h"
#include "characters/modules/PlayerModule.h"
#include "characters/texttail/TextTailModule.h"
#include "effects/module/EffectModule.h"
#include "features/chat/ChatModule.h"
#include "features/event/EventModule.h"
#include "features/exchange/ExchangeModule.h"
#include "features/guild/GuildModule.h"
#include "features/item/ItemModule.h"
#include "features/messenger/MessengerModule.h"
#include "features/minimap/MiniMapModule.h"
#include "features/nonplayer/NonPlayerModule.h"
#include "features/quest/QuestModule.h"
#include "features/safebox/SafeBoxModule.h"
#include "features/shop/ShopModule.h"
#include "features/skill/SkillModule.h"
#include "foundation/base/Utils.h"
#include "foundation/config/SystemSettingModule.h"
#include "foundation/ime/PythonIME.h"
#include "foundation/log/Debug.h"
#include "foundation/pack/VeskPackManager.h"
#include "foundation/python/FoundationModules.h"
#include "foundation/python/PythonLauncher.h"
#include "foundation/python/PythonModules.h"
#include "foundation/python/PythonString.h"
#include "foundation/python/PythonUtils.h"
#include "foundation/text/Base64Decode.h"
#include "protocol/module/NetModule.h"
#include "protocol/serverstate/ServerStateChecker.h"
#include "sound/module/SndModule.h"
#include "ui/module/UIModules.h"
#include "world/background/BackgroundModule.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace
{
// The modules built so far, in start-up order; the others join as their subsystems do.
const std::vector<std::pair<const char*, bool (*)()>>& BuiltinModules()
{
    // One module a line, in start-up order.
    static const std::vector<std::pair<const char*, bool (*)()>> s_modules = {
        {"pack", initpack},                             //
        {"dbg", initdbg},                               //
        {"ime", initime},                               //
        {"grp", initgrp},                               //
        {"grpImage", initgrpImage},                     //
        {"grpText", initgrpText},                       //
        {"wndMgr", initwndMgr},                         //
        {"app", initapp},                               //
        {"systemSetting", initsystemSetting},           //
        {"chr", initchr},                               //
        {"chrmgr", initchrmgr},                         //
        {"player", initplayer},                         //
        {"item", inititem},                             //
        {"nonplayer", initnonplayer},                   //
        {"exchange", initexchange},                     //
        {"chat", initchat},                             //
        {"textTail", inittextTail},                     //
        {"net", initnet},                               //
        {"miniMap", initminiMap},                       //
        {"profiler", initprofiler},                     //
        {"event", initevent},                           //
        {"effect", initeffect},                         //
        {"fly", initfly},                               //
        {"snd", initsnd},                               //
        {"eventMgr", initeventMgr},                     //
        {"shop", initshop},                             //
        {"skill", initskill},                           //
        {"quest", initquest},                           //
        {"background", initbackground},                 //
        {"messenger", initmessenger},                   //
        {"safebox", initsafebox},                       //
        {"guild", initguild},                           //
        {"ServerStateChecker", initServerStateChecker}, //
    };
    // The table is built on the first call and kept for the life of the program, so the returned
    // reference stays valid.
    return s_modules;
}

// A null poValue gives false, so callers can pass the result of a creating call directly without
// testing it. PyDict_SetItemString takes its own reference and does not steal one, hence the
// wrapper around the new object.
bool SetMainVariable(CPythonLauncher& rkLauncher, const char* c_szName, PyObject* poValue)
{
    python::PyObjectPtr value(poValue);
    PyObject* poDic = rkLauncher.GetMainDictionary();
    if (!poDic || !value || PyDict_SetItemString(poDic, c_szName, value.get()) != 0)
    {
        // The failure is reported through the return value; a Python error left pending would
        // surface in some later, unrelated call.
        PyErr_Clear();
        return false;
    }
    return true;
}

// The pack manager tells nothing of a file it does not find: a main script that the root pack does not list is
// named with the pack, ahead of the start-up's own end.
void TellMissingRootScript(const char* c_szFileName)
{
    CVeskPackManager* pkManager = CVeskPackManager::InstancePtr();
    // Stays silent without a pack manager or when the file exists; an empty description below is
    // not printed either.
    if (!pkManager || pkManager->IsExist(c_szFileName))
        return;
    const std::string where = pkManager->DescribeMissingRootFile(c_szFileName);
    if (!where.empty())
        TraceTerminalError("%s", where.c_str());
}

// Waits for one line (or the end) on standard input: the console's "press a key".
void Pause()
{
    std::fputs("Press Enter to continue . . .\n", stdout);
    // Without the flush the prompt could sit in the buffer while the program already waits, for
    // example when the output is a pipe.
    std::fflush(stdout);
    // c is an int so that EOF differs from every character. Reading on to the line's end leaves
    // none of it for a later read.
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
    {
    }
}
} // namespace

// Puts the separator between parts only: "a", "b", "c" with " " gives "a b c", and no parts give
// an empty string. The output is cleared first, so it must not be one of the parts or the text
// behind the separator.
void JoinStrings(std::string& rstrOut, const std::vector<std::string>& c_rkVec_strParts, std::string_view separator)
{
    rstrOut.clear();
    for (size_t i = 0; i < c_rkVec_strParts.size(); ++i)
    {
        if (i > 0)
            rstrOut += separator;
        rstrOut += c_rkVec_strParts[i];
    }
}

void RegisterBuiltinModules()
{
    // Skipping names already registered lets this run again, or after a caller has registered some
    // modules itself, without adding them twice.
    for (const auto& [c_szName, fnInit] : BuiltinModules())
        if (!python::IsModuleRegistered(c_szName))
            fnInit();
    // Runs after the loop, once the whole table has been gone through.
    python::InitializeModules();
}

// Turns the program's command line into the text the scripts get. "-cs X dGVzdA==" becomes "-cs X
// test", with the third token decoded from base64; "-ncs X test" becomes the same text, because
// its values are already plain and only the tag changes. A null pointer counts as an empty line.
std::string MakeScriptCommandLine(const char* c_szCommandLine)
{
    const std::string commandLine = c_szCommandLine ? c_szCommandLine : "";
    std::vector<std::string> tokens;
    SplitText(commandLine, " ", &tokens);

    // Exactly three tokens are required here, while "-ncs" below also accepts more and keeps them.
    if (tokens.size() == 3 && tokens[0] == "-cs")
    {
        // Zero-filled and one longer than the encoded text. Decoding shrinks the text, 8
        // characters giving at most 6 bytes, so a zero remains behind it to end the C string read
        // below; a zero byte within the decoded data would cut the text there.
        std::vector<char> decoded(tokens[2].size() + 1);
        Base64Decode(tokens[2], decoded);
        tokens[2] = decoded.data();
        std::string text;
        JoinStrings(text, tokens, " ");
        return text;
    }
    if (tokens.size() >= 3 && tokens[0] == "-ncs")
    {
        tokens[0] = "-cs";
        std::string text;
        JoinStrings(text, tokens, " ");
        return text;
    }
    // The original text is returned, not the joined tokens, so its spacing is preserved.
    return commandLine;
}

bool RunMainScript(CPythonLauncher& rkLauncher, const char* c_szCommandLine)
{
    RegisterBuiltinModules();

    if (!SetMainVariable(rkLauncher, "__DEBUG__", PyLong_FromLong(0)))
    {
        TraceError("RegisterDebugFlag Error");
        return false;
    }

    // A value, never a statement: the text reaches the scripts byte for byte, quotes and backslashes included.
    const std::string scriptCommandLine = MakeScriptCommandLine(c_szCommandLine);
    if (!SetMainVariable(rkLauncher, "__COMMAND_LINE__", Py_BuildCodePageString(scriptCommandLine)))
    {
        TraceError("RegisterCommandLine Error");
        return false;
    }

    // The option counts only as the very first token, so a line that starts with "-cs" or "-ncs"
    // does not pause. The wait comes before system.py has run at all.
    std::vector<std::string> tokens;
    SplitText(scriptCommandLine, " ", &tokens);
    if (!tokens.empty() && tokens[0] == "--pause-before-create-window")
        Pause();

    // Asked before the run so that the specific reason appears ahead of the general error; it does
    // not stop the attempt itself.
    TellMissingRootScript("system.py");
    if (!rkLauncher.RunFile("system.py"))
    {
        // A main script that ended itself with a failure has told the terminal why: the log alone keeps the end, and
        // without a log nobody does.
        if (rkLauncher.HasScriptEndedItself())
            TraceLogOnly("RunMain Error");
        else
            TraceTerminalError("RunMain Error");
        return false;
    }
    return true;
}
