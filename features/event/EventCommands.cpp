// The commands of a dialogue script, one at a time.
#include "actors/item/ItemData.h"
#include "actors/item/ItemManager.h"
#include "features/event/EventMiniMap.h"
#include "features/event/EventSet.h"
#include "features/event/PythonEventManager.h"
#include "features/nonplayer/PythonNonPlayer.h"
#include "foundation/base/AbstractApplication.h"
#include "foundation/base/Saturate.h"
#include "foundation/log/Debug.h"
#include "foundation/python/PythonString.h"
#include "platform/Clock.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
// QUESTBUTTON's name that always gets the highlighted button: "조각난 용혼석?...." in code page 949.
constexpr std::string_view c_strHighlightQuestName = "\xC1\xB6\xB0\xA2\xB3\xAD \xBF\xEB\xC8\xA5\xBC\xAE?....";

// Walks the arguments in script order and returns the first match, so a name given twice yields
// its first value. The result refers into the command (or to the static empty string) and must not
// be kept longer than the command itself.
const std::string& Argument(const CScriptGroup::SCmd& c_rkCommand, std::string_view name)
{
    // Static, because the function returns a reference: a missing argument must still refer to a
    // string that outlives the call.
    static const std::string s_strEmpty;
    for (const CScriptGroup::SArgument& c_rkArgument : c_rkCommand.argList)
        if (c_rkArgument.strName == name)
            return c_rkArgument.strValue;
    return s_strEmpty;
}

// Leading decimal digits, as atoi reads them; anything else gives 0. Saturated to 32 bits.
int IntArgument(const CScriptGroup::SCmd& c_rkCommand, std::string_view name)
{
    // strtoll reads in at least 64 bits, so a value such as 3000000000 is clamped to 2147483647
    // instead of wrapping. A missing argument is an empty string and gives 0.
    return SaturateInt<int>(std::strtoll(Argument(c_rkCommand, name).c_str(), nullptr, 10));
}

// A decimal fraction; text that is none, or a value that is not finite, gives 0.
float FloatArgument(const CScriptGroup::SCmd& c_rkCommand, std::string_view name)
{
    // A number too large for a float comes back from strtof as infinity, and the text "nan" as
    // NaN; the finite test turns both into 0 before they can reach colours or positions.
    const float fValue = std::strtof(Argument(c_rkCommand, name).c_str(), nullptr);
    return std::isfinite(fValue) ? fValue : 0.0f;
}

// Reads each field as a whole number before widening it to float, so "12.7" becomes 12. A field
// the script leaves out is set to 0 rather than keeping the default of SCameraSetting.
SCameraSetting CameraSettingArguments(const CScriptGroup::SCmd& c_rkCommand)
{
    SCameraSetting kSetting;
    kSetting.v3CenterPosition.x = float(IntArgument(c_rkCommand, "x"));
    kSetting.v3CenterPosition.y = float(IntArgument(c_rkCommand, "y"));
    kSetting.v3CenterPosition.z = float(IntArgument(c_rkCommand, "z"));
    kSetting.kCmrPos.m_fUpDir = float(IntArgument(c_rkCommand, "up"));
    kSetting.kCmrPos.m_fViewDir = float(IntArgument(c_rkCommand, "view"));
    kSetting.kCmrPos.m_fCrossDir = float(IntArgument(c_rkCommand, "cross"));
    kSetting.fRotation = float(IntArgument(c_rkCommand, "rot"));
    kSetting.fPitch = float(IntArgument(c_rkCommand, "pitch"));
    kSetting.fDistance = float(IntArgument(c_rkCommand, "distance"));
    return kSetting;
}

// The result is meant for the N format of Py_BuildValue, which takes over the reference; using O
// there would add a second one and leak the string.
PyObject* BuildText(std::string_view text)
{
    return Py_BuildCodePageString(text);
}
} // namespace

// Runs at most one command of the set. False tells UpdateEventSet to stop because the set can no
// longer be used; true with nothing run is the normal answer for a waiting set.
bool CPythonEventManager::__ProcessEventSet(int iIndex)
{
    SEventSet* pSet = __GetSet(iIndex);
    if (!pSet)
        return false;
    // No command is taken from the script here. The delay stays as UpdateEventSet left it, below
    // zero, and that is what ends its loop for a waiting set.
    if (pSet->isWaiting)
        return true;

    CScriptGroup::SCmd kCommand;
    if (!pSet->ScriptGroup.GetCmd(kCommand))
    {
        // With no further command to fetch, the set is parked as waiting, so later frames leave at
        // the test above instead of asking the script again.
        pSet->isWaiting = true;
        return true;
    }
    bool isClosing = false;
    if (!kCommand.name.empty() && kCommand.name.front() == '/')
    {
        // The slash is cut off before the lookup, so "/abc" finds the same id as "abc" and differs
        // only in isClosing. Commands that don't look at the flag act the same in both forms.
        isClosing = true;
        kCommand.name.erase(0, 1);
    }
    const int iCommand = GetCommandId(kCommand.name);
    if (iCommand < 0)
    {
        // An unknown name is logged and skipped. Returning true keeps the dialogue running, so one
        // bad tag costs only itself.
        Tracef(" !! PARSING ERROR - Strange Command : %s\n", kCommand.name.c_str());
        return true;
    }
    return __ProcessCommand(iIndex, iCommand, isClosing, kCommand);
}

// Adds text to the line being written and wraps once the line is full. The limit is tested after
// the append, so a piece of text is not split: with a limit of 30 and 28 counted, adding 5 leaves
// 33 on the old line and starts a new one.
void CPythonEventManager::__AppendToCurrentLine(SEventSet* pSet, const std::string& c_rstrText)
{
    pSet->strCurrentLine += c_rstrText;
    if (pSet->pCurrentTextLine)
        pSet->pCurrentTextLine->SetValueString(pSet->strCurrentLine);
    // Counts bytes, not characters, so a two-byte code page character uses up two of the
    // restricted count. The sum is made in 64 bits and then clamped, so it can't wrap to a
    // negative count.
    pSet->iCurrentLetter = SaturateInt<int>(int64_t(pSet->iCurrentLetter) + int64_t(c_rstrText.size()));
    if (pSet->iCurrentLetter >= pSet->iRestrictedCount)
        __InsertLine(pSet);
    // Makes the next command wait for the letter speed. A whole name appended by one command costs
    // the same delay as a single letter.
    pSet->iDelay = pSet->iLetterSpeed;
}

// Ends the confirm wait in each set that has one, not just in the set whose script gave the
// command. The caller must therefore look its own set up again afterwards.
void CPythonEventManager::__EndConfirmWaits()
{
    // A snapshot of indexes: CloseSelf may clear sets or register new ones.
    const size_t uCount = m_EventSetVector.size();
    for (size_t i = 0; i < uCount; ++i)
    {
        // Fetched anew in each round, because the handler called for an earlier index may have
        // cleared this one.
        SEventSet* pSet = __GetSet(int(i));
        if (!pSet || !pSet->kConfirmWait.isOn)
            continue;
        // Reset before the handler runs: if CloseSelf leads back into this function, the set no
        // longer counts as waiting and is not told to close twice.
        pSet->kConfirmWait = {};
        __CallHandler(int(i), pSet->dwSerial, "CloseSelf", [] { return PyTuple_New(0); });
    }
}

// Carries out one command on a set that the caller has just found to exist; pSet is used without a
// null test. Python handlers and the other interfaces may change the sets, so after such a call
// pSet is touched again only when the call returned true. False means the caller must drop its
// pointer.
bool CPythonEventManager::__ProcessCommand(int iIndex, int iCommand, bool isClosing,
                                           const CScriptGroup::SCmd& c_rkCommand)
{
    SEventSet* pSet = __GetSet(iIndex);
    // Taken before any outside call. The index alone is not enough to recognise the set, since
    // another one may be registered in the same place while a handler runs.
    const DWORD dwSerial = pSet->dwSerial;
    const auto Handler = [&](const char* c_szMethod, FBuildArgs fnBuildArgs)
    { return __CallHandler(iIndex, dwSerial, c_szMethod, fnBuildArgs); };
    const auto NoArguments = [] { return PyTuple_New(0); };
    // The lambda returns a copy, as its deduced return type drops the reference. The const
    // references bound to its result below keep that copy alive to the end of their scope.
    const auto Text = [&](const char* c_szName) { return Argument(c_rkCommand, c_szName); };
    const auto Int = [&](const char* c_szName) { return IntArgument(c_rkCommand, c_szName); };
    const auto Float = [&](const char* c_szName) { return FloatArgument(c_rkCommand, c_szName); };

    switch (iCommand)
    {
    case EVENT_TYPE_LETTER:
        // The colour is applied again with each letter command because __StartCurrentLine makes
        // every new line white. After a wrap, the next letter restores the script's colour.
        if (pSet->pCurrentTextLine)
            pSet->pCurrentTextLine->SetColorRGBA(pSet->fColor[0], pSet->fColor[1], pSet->fColor[2], 1.0f);
        __AppendToCurrentLine(pSet, Text("value"));
        return true;

    case EVENT_TYPE_COLOR:
    case EVENT_TYPE_COLOR256:
    {
        // One form takes components from 0 to 1, the other from 0 to 255: r=128 in the 256 form
        // gives 128 / 255, about 0.502. A missing component counts as 0, and the closing form goes
        // back to white.
        const float fScale = iCommand == EVENT_TYPE_COLOR256 ? 255.0f : 1.0f;
        if (isClosing)
            pSet->fColor[0] = pSet->fColor[1] = pSet->fColor[2] = 1.0f;
        else
        {
            pSet->fColor[0] = Float("r") / fScale;
            pSet->fColor[1] = Float("g") / fScale;
            pSet->fColor[2] = Float("b") / fScale;
        }
        pSet->fColor[3] = 1.0f;
        return true;
    }

    case EVENT_TYPE_DELAY:
        // Changes the pause after later appends, not the delay now running. With a value of 0,
        // UpdateEventSet still has time left after each letter, so a run of letters appears within
        // one frame. The closing form sets 10.
        pSet->iLetterSpeed = isClosing ? 10 : Int("value");
        return true;

    case EVENT_TYPE_ENTER:
        __InsertLine(pSet);
        return true;

    case EVENT_TYPE_WAIT:
        // Sends the writing position back to the top of the box; the line being written follows at
        // the next __RefreshLinePosition.
        pSet->iyLocal = 0;
        pSet->isWaiting = true;
        return true;

    case EVENT_TYPE_CLEAR:
    case EVENT_TYPE_CLEAR_TEXT:
        __ClearLines(pSet);
        // Cleared here as well as in __StartCurrentLine, which returns before its own clearing
        // when there is no font or no free line. Otherwise the old text would come back with the
        // next letter.
        pSet->strCurrentLine.clear();
        pSet->iCurrentLetter = 0;
        __StartCurrentLine(pSet, false);
        return true;

    case EVENT_TYPE_QUESTION:
    {
        // Each argument of the command is one answer, whatever its name, and its position becomes
        // the number given to AppendQuestion. Three answers give MakeQuestion(3), then
        // AppendQuestion with 0, 1 and 2.
        const std::vector<CScriptGroup::SArgument> answers(c_rkCommand.argList.begin(), c_rkCommand.argList.end());
        if (answers.empty())
            return true;
        if (!Handler("MakeQuestion", [&] { return Py_BuildValue("(i)", SaturateInt<int>(answers.size())); }))
            return false;
        for (size_t i = 0; i < answers.size(); ++i)
            if (!Handler("AppendQuestion",
                         [&] { return Py_BuildValue("(Ni)", BuildText(answers[i].strValue), SaturateInt<int>(i)); }))
                return false;
        return true;
    }

    case EVENT_TYPE_NEXT:
    case EVENT_TYPE_DONE:
    {
        const bool isDone = iCommand == EVENT_TYPE_DONE;
        // Leaves 21 units of height for the button below the text. The add saturates, so repeated
        // buttons can't wrap the position.
        pSet->iyLocal = SaturateAdd(pSet->iyLocal, 21);
        const int iButtonType = isDone ? BUTTON_TYPE_DONE : BUTTON_TYPE_NEXT;
        if (!Handler("MakeNextButton", [&] { return Py_BuildValue("(i)", iButtonType); }))
            return false;
        // DoneEvent follows only a successful MakeNextButton, and only for the done form. If
        // either call fails, pSet is not touched again.
        if (isDone && !Handler("DoneEvent", NoArguments))
            return false;
        // The handlers count the lines without the button's: it joins them once they have made it.
        pSet->iAdjustLine = SaturateAdd(pSet->iAdjustLine, 2);
        return true;
    }

    case EVENT_TYPE_LEFT_IMAGE:
    case EVENT_TYPE_TOP_IMAGE:
    case EVENT_TYPE_BACKGROUND_IMAGE:
    case EVENT_TYPE_TITLE_IMAGE:
    {
        // The four commands differ only in the handler method; each passes the image name as its
        // single argument.
        const char* c_szMethod = iCommand == EVENT_TYPE_LEFT_IMAGE    ? "OnLeftImage"
                                 : iCommand == EVENT_TYPE_TOP_IMAGE   ? "OnTopImage"
                                 : iCommand == EVENT_TYPE_TITLE_IMAGE ? "OnTitleImage"
                                                                      : "OnBackgroundImage";
        return Handler(c_szMethod, [&] { return Py_BuildValue("(N)", BuildText(Text("src"))); });
    }

    case EVENT_TYPE_IMAGE:
        return Handler("OnImage", [&] { return Py_BuildValue("(iiN)", Int("x"), Int("y"), BuildText(Text("src"))); });

    case EVENT_TYPE_ADD_MAP_SIGNAL:
        if (IEventMiniMap* pMiniMap = IEventMiniMap::InstancePtr())
        {
            // The point is added before the atlas window is shown. Without a minimap both steps
            // are skipped and the script goes on.
            pMiniMap->AddSignalPoint(Float("x"), Float("y"));
            pMiniMap->ShowAtlasWindow();
        }
        return __IsSameSet(iIndex, dwSerial);

    case EVENT_TYPE_CLEAR_MAP_SIGNAL:
        if (IEventMiniMap* pMiniMap = IEventMiniMap::InstancePtr())
            pMiniMap->ClearAllSignalPoint();
        return true;

    case EVENT_TYPE_SET_CENTER_MAP_POSITION:
        if (IEventMiniMap* pMiniMap = IEventMiniMap::InstancePtr())
            pMiniMap->SetAtlasCenterPosition(Int("x"), Int("y"));
        return __IsSameSet(iIndex, dwSerial);

    // Accepted without effect, so scripts that contain these commands simply continue with the
    // next one.
    case EVENT_TYPE_SET_MESSAGE_POSITION:
    case EVENT_TYPE_ADJUST_MESSAGE_POSITION:
    case EVENT_TYPE_RUN_CINEMA:
        return true;

    case EVENT_TYPE_QUEST_BUTTON:
    {
        const std::string& c_rstrIconType = Text("icon_type");
        const std::string& c_rstrName = Text("name");
        const int iIdx = Int("idx");
        // The name is tested before the icon type, so the highlighted quest gets its fixed icon
        // even if the script names another. Otherwise an empty icon type selects the two-argument
        // RecvQuest, and a filled one the four-argument call.
        if (c_rstrName == c_strHighlightQuestName)
            __CallInterface("BINARY_RecvQuest",
                            [&] {
                                return Py_BuildValue("(iNNN)", iIdx, BuildText(c_rstrName), BuildText("highlight"),
                                                     BuildText(""));
                            });
        else if (c_rstrIconType.empty())
            __CallInterface("RecvQuest", [&] { return Py_BuildValue("(iN)", iIdx, BuildText(c_rstrName)); });
        else
            __CallInterface("BINARY_RecvQuest",
                            [&]
                            {
                                return Py_BuildValue("(iNNN)", iIdx, BuildText(c_rstrName), BuildText(c_rstrIconType),
                                                     BuildText(Text("icon_name")));
                            });
        return __IsSameSet(iIndex, dwSerial);
    }

    case EVENT_TYPE_QUEST_BUTTON_CLOSE:
        __CallInterface("BINARY_ClearQuest", [&] { return Py_BuildValue("(i)", Int("idx")); });
        return __IsSameSet(iIndex, dwSerial);

    case EVENT_TYPE_SLEEP:
        // A single pause that leaves the letter speed alone. Time already overshot counts towards
        // it: with 4 ms left over, a sleep of 100 has 96 ms to go.
        pSet->iDelay = Int("value");
        return true;

    case EVENT_TYPE_SET_CAMERA:
        if (IAbstractApplication* pApplication = IAbstractApplication::InstancePtr())
            pApplication->SetCameraSetting(CameraSettingArguments(c_rkCommand));
        return __IsSameSet(iIndex, dwSerial);

    case EVENT_TYPE_BLEND_CAMERA:
        if (IAbstractApplication* pApplication = IAbstractApplication::InstancePtr())
            pApplication->BlendCameraSetting(CameraSettingArguments(c_rkCommand), float(Int("blendtime")));
        return __IsSameSet(iIndex, dwSerial);

    case EVENT_TYPE_RESTORE_CAMERA:
        if (IAbstractApplication* pApplication = IAbstractApplication::InstancePtr())
            pApplication->SetDefaultCamera();
        return __IsSameSet(iIndex, dwSerial);

    case EVENT_TYPE_FADE_OUT:
    case EVENT_TYPE_FADE_IN:
    case EVENT_TYPE_WHITE_OUT:
    case EVENT_TYPE_WHITE_IN:
    {
        const char* c_szMethod = iCommand == EVENT_TYPE_FADE_OUT    ? "FadeOut"
                                 : iCommand == EVENT_TYPE_FADE_IN   ? "FadeIn"
                                 : iCommand == EVENT_TYPE_WHITE_OUT ? "WhiteOut"
                                                                    : "WhiteIn";
        // Locked before the handler: a handler that ends the fade at once (EndEventProcess inside the call) would
        // otherwise be followed by a lock that nothing ends, and the dialogue would stop for good.
        pSet->isLock = true;
        // The "f" format of Py_BuildValue reads a double from the argument list.
        const double dSpeed = Float("speed");
        return Handler(c_szMethod, [&] { return Py_BuildValue("(f)", dSpeed); });
    }

    case EVENT_TYPE_TEXT_HORIZONTAL_ALIGN_CENTER:
        // The mode stays on for lines started later; the line already begun was aligned when it
        // was created and has to be switched separately.
        pSet->isTextCenterMode = true;
        if (pSet->pCurrentTextLine)
            pSet->pCurrentTextLine->SetHorizontalAlign(CGraphicTextInstance::HORIZONTAL_ALIGN_CENTER);
        return true;

    case EVENT_TYPE_DUNGEON_RESULT:
    {
        // The order here is the order of the tuple that ShowDungeonResult receives, so it must
        // change together with the script. Values the command leaves out arrive as 0.
        const int aiValues[] = {Int("killstone_count"), Int("killmob_count"), Int("find_hidden"),
                                Int("hidden_total"),    Int("use_potion"),    Int("is_revived"),
                                Int("killallmob"),      Int("total_time"),    Int("bonus_exp")};
        __CallInterface("ShowDungeonResult",
                        [&]
                        {
                            return Py_BuildValue("(iiiiiiiii)", aiValues[0], aiValues[1], aiValues[2], aiValues[3],
                                                 aiValues[4], aiValues[5], aiValues[6], aiValues[7], aiValues[8]);
                        });
        return __IsSameSet(iIndex, dwSerial);
    }

    case EVENT_TYPE_ITEM_NAME:
    {
        CItemManager* pItemManager = CItemManager::InstancePtr();
        CItemData* pItemData = nullptr;
        // An item that can't be found prints nothing and causes no delay; the dialogue goes on
        // with the next command.
        if (!pItemManager || !pItemManager->GetItemDataPointer(DWORD(Int("value")), &pItemData) || !pItemData)
            return true;
        const std::string strName = pItemData->GetName();
        if (pSet->pCurrentTextLine)
            pSet->pCurrentTextLine->SetColorRGBA(1.0f, 0.2f, 0.2f, 1.0f);
        __AppendToCurrentLine(pSet, strName);
        return true;
    }

    case EVENT_TYPE_MONSTER_NAME:
    {
        const CPythonNonPlayer* pNonPlayer = CPythonNonPlayer::InstancePtr();
        const char* c_szName = nullptr;
        if (!pNonPlayer || !pNonPlayer->GetName(DWORD(Int("value")), &c_szName) || !c_szName)
            return true;
        // Unlike an item name, a monster name keeps the colour the line already has.
        __AppendToCurrentLine(pSet, c_szName);
        return true;
    }

    case EVENT_TYPE_WINDOW_SIZE:
        return Handler("OnSize", [&] { return Py_BuildValue("(ii)", Int("width"), Int("height")); });

    case EVENT_TYPE_INPUT:
        // Closes the line being written first, so text after the input starts on a line of its
        // own.
        __InsertLine(pSet);
        return Handler("OnInput", NoArguments);

    case EVENT_TYPE_CONFIRM_WAIT:
    {
        pSet->kConfirmWait.isOn = true;
        // Must be taken before __InsertLine, which moves this line to the finished ones and puts a
        // new one in its place. UpdateEventSet goes on rewriting the finished line through this
        // pointer to show the countdown.
        pSet->kConfirmWait.pInstance = pSet->pCurrentTextLine;
        // Kept in whole seconds of the system clock: at 50000 ms a timeout of 10 gives 60, and at
        // 53000 ms the countdown shows 60 - 53 = 7.
        pSet->kConfirmWait.iEndTime = int64_t(timeGetTime() / 1000) + Int("timeout");
        __InsertLine(pSet, true);
        pSet->iyLocal = SaturateAdd(pSet->iyLocal, 21);
        return Handler("MakeNextButton", [] { return Py_BuildValue("(i)", int(BUTTON_TYPE_CANCEL)); });
    }

    case EVENT_TYPE_END_CONFIRM_WAIT:
        __EndConfirmWaits();
        return __IsSameSet(iIndex, dwSerial);

    case EVENT_TYPE_INSERT_IMAGE:
    {
        const std::string& c_rstrImageName = Text("image_name");
        const int iIndexValue = Int("index");
        const int iTotal = Int("total");
        // The image name decides the form: without one, the picture is an item icon chosen by idx;
        // with one, the name itself is passed.
        if (c_rstrImageName.empty())
            return Handler("OnInsertItemIcon",
                           [&]
                           {
                               return Py_BuildValue("(NiNNii)", BuildText(Text("image_type")), Int("idx"),
                                                    BuildText(Text("title")), BuildText(Text("desc")), iIndexValue,
                                                    iTotal);
                           });
        return Handler("OnInsertImage",
                       [&]
                       {
                           return Py_BuildValue("(NNNNii)", BuildText(c_rstrImageName), BuildText(Text("title")),
                                                BuildText(Text("title")), BuildText(Text("desc")), iIndexValue, iTotal);
                       });
    }

    case EVENT_TYPE_SELECT_ITEM:
        __CallInterface("BINARY_OpenSelectItemWindow", NoArguments);
        return __IsSameSet(iIndex, dwSerial);

    default:
        // Ids that have a name but no case here are skipped, and the script continues.
        return true;
    }
}
