// Module quest. A wrong argument raises the bad-argument error; a position outside the list raises "Failed to find
// quest by index %d".
#include "features/quest/QuestModule.h"

#include "features/quest/PythonQuest.h"
#include "features/skill/IconHandles.h"
#include "foundation/base/Path.h"
#include "foundation/base/Saturate.h"
#include "foundation/log/Debug.h"
#include "foundation/python/PythonModules.h"
#include "foundation/python/PythonString.h"
#include "foundation/python/PythonUtils.h"
#include "graphics/image/GraphicImage.h"
#include "graphics/resource/TypedResource.h"

#include <array>
#include <cstdint>
#include <string>

namespace
{
// Only exported to the scripts as QUEST_MAX_NUM; the readers here go by the real length of the
// list.
constexpr int c_iQuestMaxNum = 5;
// The closing slash is needed because the icon name is appended directly. The default icon below
// is a complete name of its own and does not get this prefix.
constexpr const char* c_szQuestIconFolder = "d:/quor work/ui/game/quest/questicon/";
constexpr const char* c_szDefaultQuestIcon = "season1/icon/scroll_open.tga";

// The quest at the script position, or null with the script error raised.
const CPythonQuest::SQuestInstance* QuestAt(PyObject* poArgs)
{
    int iPosition = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iPosition))
    {
        // Null from here always comes with an error raised, so callers just return nullptr and the
        // script sees the exception.
        Py_BadArgument();
        return nullptr;
    }
    const CPythonQuest* pQuest = CPythonQuest::InstancePtr();
    const CPythonQuest::SQuestInstance* pInstance = nullptr;
    // The sign is tested before the cast to DWORD, and the object before its use; pInstance is
    // filled only when the last call succeeds.
    if (iPosition < 0 || !pQuest || !pQuest->GetQuestInstancePtr(DWORD(iPosition), &pInstance))
    {
        Py_BuildException("Failed to find quest by index %d", iPosition);
        return nullptr;
    }
    return pInstance;
}

// The icon's file: the name comes from the server, so one that would leave the icon folder gets the default.
std::string QuestIconFileName(const std::string& c_rstrIconFileName)
{
    // Tested first, since a quest without an icon is an ordinary case and should not be logged.
    if (c_rstrIconFileName.empty())
        return c_szDefaultQuestIcon;
    // The bare name is tested, before the folder is put in front of it.
    if (!IsInsideClientFolder(c_rstrIconFileName))
    {
        TraceError("quest.GetQuestData - the icon name \"%s\" leaves the icon folder: the default icon is shown",
                   c_rstrIconFileName.c_str());
        return c_szDefaultQuestIcon;
    }
    return c_szQuestIconFolder + c_rstrIconFileName;
}

// Answers 0 while there is no quest object, so a loop over the positions simply does not run.
PyObject* questGetQuestCount(PyObject* poSelf, PyObject* poArgs)
{
    const CPythonQuest* pQuest = CPythonQuest::InstancePtr();
    return PyLong_FromUnsignedLong(pQuest ? pQuest->GetQuestCount() : 0);
}

// Answers (title, icon handle, counter name, counter value) for a list position.
PyObject* questGetQuestData(PyObject* poSelf, PyObject* poArgs)
{
    const CPythonQuest::SQuestInstance* pInstance = QuestAt(poArgs);
    if (!pInstance)
        return nullptr;
    CGraphicImage* pImage = GetTypedResource<CGraphicImage>(QuestIconFileName(pInstance->iconFileName));
    // "N" hands the new string objects over to the tuple, so they must not be released here. "k"
    // reads an unsigned long from the variable arguments, hence the cast of the handle.
    return Py_BuildValue("(NkNi)", Py_BuildCodePageString(pInstance->title),
                         static_cast<unsigned long>(GetIconImageHandle(pImage)),
                         Py_BuildCodePageString(pInstance->counterName), pInstance->counterValue);
}

// Turns a list position into the quest's own index, the number that stays the same when other
// quests are removed and positions shift.
PyObject* questGetQuestIndex(PyObject* poSelf, PyObject* poArgs)
{
    const CPythonQuest::SQuestInstance* pInstance = QuestAt(poArgs);
    if (!pInstance)
        return nullptr;
    return PyLong_FromUnsignedLong(pInstance->index);
}

// Answers (clock name, seconds left), not a point in time. Start 100 with a clock of 60 gives 30
// at second 130 and -40 at second 200: an expired clock goes negative and is not held at 0.
PyObject* questGetQuestLastTime(PyObject* poSelf, PyObject* poArgs)
{
    const CPythonQuest::SQuestInstance* pInstance = QuestAt(poArgs);
    if (!pInstance)
        return nullptr;
    // Stays 0 for a negative clock value, which is the same number a clock gives in the second it
    // runs out.
    int iLastTime = 0;
    // In 64 bits: a clock near 2^31 set a while ago must not wrap.
    if (pInstance->clockValue >= 0)
        iLastTime =
            SaturateInt<int>(int64_t(pInstance->startTime) + pInstance->clockValue - CPythonQuest::GetCurrentSecond());
    return Py_BuildValue("(Ni)", Py_BuildCodePageString(pInstance->clockName), iLastTime);
}

// The one method of this module that changes the list; without a quest object it does nothing and
// still answers None.
PyObject* questClear(PyObject* poSelf, PyObject* poArgs)
{
    if (CPythonQuest* pQuest = CPythonQuest::InstancePtr())
        pQuest->Clear();
    return Py_BuildNone();
}

// The entry of nulls ends the table for Python and must stay last.
PyMethodDef s_questModuleMethods[] = {
    {"GetQuestCount", questGetQuestCount, METH_VARARGS, nullptr},
    {"GetQuestData", questGetQuestData, METH_VARARGS, nullptr},
    {"GetQuestIndex", questGetQuestIndex, METH_VARARGS, nullptr},
    {"GetQuestLastTime", questGetQuestLastTime, METH_VARARGS, nullptr},
    {"Clear", questClear, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

constexpr std::array<SPythonIntConstant, 1> c_aQuestModuleConstants = {{
    {"QUEST_MAX_NUM", c_iQuestMaxNum},
}};
} // namespace

// Passes on the result of the registration, so the caller learns whether the module is there.
bool initquest()
{
    return python::RegisterModule({"quest", s_questModuleMethods, c_aQuestModuleConstants});
}
