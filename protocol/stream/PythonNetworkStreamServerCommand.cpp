// Server command lines: offered to the scripts first, then run from the built-in set (quit, the cube and accessory
// windows, the guild-war observer, the stone detector, stamina, mobile and combo flags, character emotions).
#include "characters/AbstractCharacterManager.h"
#include "characters/AbstractPlayer.h"
#include "characters/instance/InstanceBase.h"
#include "effects/manager/EffectManager.h"
#include "foundation/log/Debug.h"
#include "platform/window/Window.h"
#include "protocol/stream/PythonNetworkStream.h"
#include "protocol/stream/ServerCommandWords.h"

#include <array>
#include <climits>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace
{
using TWords = std::vector<std::string_view>;

// Folds only the ASCII letters A to Z, so the result does not depend on the locale; other bytes
// must match exactly. Texts of different length are never equal, so a prefix of a command does not
// match it.
bool EqualsNoCase(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// Links a command word to the motion number given to CInstanceBase::ActEmotion. Both tables below
// use it, but __RunServerCommand compares their names by different rules.
struct SEmotion
{
    std::string_view name;
    DWORD dwMotion;
};

// Emotions of one character whose command names the motion directly.
constexpr std::array<SEmotion, 6> c_akNamedEmotions = {{
    {"clap", 306},
    {"cheer1", 307},
    {"cheer2", 308},
    {"dance1", 326},
    {"dance2", 327},
    {"dig_motion", 325},
}};

// The emotion table for the remaining words; names match exactly.
constexpr std::array<SEmotion, 13> c_akEmotionTable = {{
    {"dance3", 328},
    {"dance4", 329},
    {"dance5", 330},
    {"dance6", 331},
    {"congratulation", 343},
    {"forgive", 344},
    {"angry", 345},
    {"attractive", 346},
    {"sad", 347},
    {"shy", 348},
    {"cheerup", 349},
    {"banter", 350},
    {"joy", 351},
}};

// The two motions go to CInstanceBase::ActDualEmotion in this order.
struct SDualEmotion
{
    std::string_view name;
    WORD wFirstMotion;
    WORD wSecondMotion;
};

// Only slap passes two different motions; for the other two the order makes no difference.
constexpr std::array<SDualEmotion, 3> c_akDualEmotions = {{
    {"french_kiss", 313, 313},
    {"kiss", 309, 309},
    {"slap", 321, 317},
}};

// The stone detector's effect by distance.
constexpr std::array<const char*, 4> c_aszStoneDetectEffects = {
    "d:/quor work/effect/etc/firecracker/find_out.tse",
    "d:/quor work/effect/etc/compass/appear_small.tse",
    "d:/quor work/effect/etc/compass/appear_middle.tse",
    "d:/quor work/effect/etc/compass/appear_large.tse",
};

// Does no bounds check: the caller must know that the line has a word at uIndex. Index 0 is the
// command itself, so arguments start at 1.
int Integer(const TWords& c_rkWords, size_t uIndex)
{
    return ServerCommandInteger(c_rkWords[uIndex]);
}

// A VID travels as the integer the word reads, taken as its 32 bits.
CInstanceBase* FindInstance(const TWords& c_rkWords, size_t uIndex)
{
    // Gives null when there is no character manager, so callers test one pointer for both cases.
    // Because words are clamped to int, a VID above 2147483647 must be written as a negative
    // number: "-1" gives 0xFFFFFFFF, while "4294967295" would end as 2147483647.
    IAbstractCharacterManager* pCharacterManager = IAbstractCharacterManager::InstancePtr();
    return pCharacterManager ? pCharacterManager->GetInstancePtr(DWORD(Integer(c_rkWords, uIndex))) : nullptr;
}

void ActEmotion(const TWords& c_rkWords, DWORD dwMotion)
{
    // Only the words the line has are read: without a VID the command is ignored.
    if (c_rkWords.size() < 2)
        return;
    // A VID without an instance is passed over silently.
    if (CInstanceBase* pInstance = FindInstance(c_rkWords, 1))
        pInstance->ActEmotion(dwMotion);
}

void ActDualEmotion(const TWords& c_rkWords, const SDualEmotion& c_rkEmotion)
{
    // Words 1 and 2 are both VIDs, so the line needs three words; a shorter one is ignored without
    // a log line.
    if (c_rkWords.size() < 3)
        return;
    CInstanceBase* pInstance = FindInstance(c_rkWords, 1);
    CInstanceBase* pPartner = FindInstance(c_rkWords, 2);
    // Both instances must exist, since the partner is handed over by reference and the motion is
    // started on the first one.
    if (pInstance && pPartner)
        pInstance->ActDualEmotion(*pPartner, c_rkEmotion.wFirstMotion, c_rkEmotion.wSecondMotion);
}

// The count logged includes the command word: "cube open" is reported as 2.
void LogStrangeCount(const char* c_szCommand, size_t uCount)
{
    TraceError("CPythonNetworkStream::ServerCommand(c_szCommand=%s) - Strange Parameter Count : %d", c_szCommand,
               int(uCount));
}
} // namespace

// Runs one line from the server. The script window sees the whole line first; only if it does not
// take it is the line split and handed to __RunServerCommand. A null line does nothing.
void CPythonNetworkStream::ServerCommand(const char* c_szCommand)
{
    if (!c_szCommand)
        return;
    // Dropped before the scripts can see it. The whole line is compared, so the word followed by
    // an argument is not caught here.
    if (EqualsNoCase(c_szCommand, "ConsoleEnable"))
        return;

    // The game window has precedence; the separate command parser window is asked only when there
    // is no game window.
    PyObject* poWnd = m_apoPhaseWnd[PHASE_WINDOW_GAME].GetObject();
    if (!poWnd)
        poWnd = m_poSerCommandParserWnd.GetObject();
    if (poWnd)
    {
        // The line counts as handled only if the call succeeded and returned true. A script call
        // that fails, or that returns false, lets the built-in set have the line.
        bool isTaken = false;
        const bool isCalled = PyCallMethodGetBoolean(poWnd, "BINARY_ServerCommand_Run",
                                                     BuildScriptArguments(std::string_view(c_szCommand)), &isTaken);
        // Gives back the reference that GetObject returned, so it must come after the call and on
        // both outcomes.
        Py_DECREF(poWnd);
        if (isCalled && isTaken)
            return;
    }

    // The words are views into c_szCommand, which therefore has to stay valid until
    // __RunServerCommand returns. The reserve only avoids regrowing; it is no limit on the number
    // of words.
    std::vector<std::string_view> words;
    words.reserve(10);
    // An empty line or one with an open quote is dropped without a log line, even if some words
    // were read before the quote.
    if (!SplitServerCommand(c_szCommand, &words) || words.empty())
        return;
    __RunServerCommand(c_szCommand, words);
}

// Picks the built-in command by the first word, ignoring case. The caller must pass at least one
// word, as word 0 is read at once. The full line is needed only for the error logs.
void CPythonNetworkStream::__RunServerCommand(const char* c_szCommand, const std::vector<std::string_view>& c_rkWords)
{
    const std::string_view c_command = c_rkWords[0];
    // Includes the command word, so hasCount(2) asks for exactly one argument.
    const size_t uCount = c_rkWords.size();
    auto is = [&](std::string_view name) { return EqualsNoCase(c_command, name); };
    // True when the line has exactly uWords words; else the error line.
    auto hasCount = [&](size_t uWords)
    {
        if (uCount == uWords)
            return true;
        LogStrangeCount(c_szCommand, uCount);
        return false;
    };

    if (is("quit"))
    {
        // Only posts WM_QUIT; the method returns normally and the program ends when its message
        // loop gets the message.
        PostQuitMessage(0);
    }
    else if (is("BettingMoney"))
    {
        if (hasCount(2))
            m_iBettingGuildWarMoney = Integer(c_rkWords, 1);
    }
    else if (is("gift"))
    {
        CallPhaseWindow(PHASE_WINDOW_GAME, "Gift_Show");
    }
    else if (is("cube"))
    {
        // The sub-command is read from word 1 without another check, so at least two words must be
        // assured here. The same holds for acce below.
        if (uCount < 2)
            LogStrangeCount(c_szCommand, uCount);
        else
            __RunCubeCommand(c_szCommand, c_rkWords);
    }
    else if (is("acce"))
    {
        if (uCount < 2)
            LogStrangeCount(c_szCommand, uCount);
        else
            __RunAcceCommand(c_szCommand, c_rkWords);
    }
    else if (is("ObserverCount"))
    {
        if (!hasCount(2))
            return;
        // Stored before the script is called, so a handler that reads the value back gets the new
        // count.
        m_iBettingGuildWarObserverCount = Integer(c_rkWords, 1);
        CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_BettingGuildWar_UpdateObserverCount", "(i)",
                        m_iBettingGuildWarObserverCount);
    }
    else if (is("ObserverMode"))
    {
        if (!hasCount(2))
            return;
        // The player receives just on or off, but the script gets the integer as sent: 2 turns the
        // mode on and reaches the script as 2.
        const int iMode = Integer(c_rkWords, 1);
        if (IAbstractPlayer* pPlayer = IAbstractPlayer::InstancePtr())
            pPlayer->SetObserverMode(iMode != 0);
        CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_BettingGuildWar_SetObserverMode", "(i)", iMode);
    }
    else if (is("ObserverTeamInfo"))
    {
    }
    else if (is("StoneDetect"))
    {
        // __RunStoneDetect reads words 1 to 3 without checking, so the exact count is a
        // precondition.
        if (hasCount(4))
            __RunStoneDetect(c_szCommand, c_rkWords);
    }
    else if (is("StartStaminaConsume"))
    {
        if (!hasCount(3))
            return;
        // The words are read as signed integers and then turned into DWORD, so a negative one
        // would wrap to a large value.
        if (IAbstractPlayer* pPlayer = IAbstractPlayer::InstancePtr())
            pPlayer->StartStaminaConsume(DWORD(Integer(c_rkWords, 1)), DWORD(Integer(c_rkWords, 2)));
    }
    else if (is("StopStaminaConsume"))
    {
        if (!hasCount(2))
            return;
        if (IAbstractPlayer* pPlayer = IAbstractPlayer::InstancePtr())
            pPlayer->StopStaminaConsume(DWORD(Integer(c_rkWords, 1)));
    }
    else if (is("sms") || is("nosms"))
    {
        // One branch serves both words; the second test only tells on from off.
        if (IAbstractPlayer* pPlayer = IAbstractPlayer::InstancePtr())
            pPlayer->SetMobileFlag(is("sms") ? TRUE : FALSE);
    }
    else if (is("mobile_auth"))
    {
        CallPhaseWindow(PHASE_WINDOW_GAME, "OnMobileAuthority");
    }
    else if (is("messenger_auth"))
    {
        if (uCount < 2)
            return;
        // Passes the word as text. A name that contains spaces arrives as one word only if the
        // line has it in double quotes.
        CallGameWindowWithTexts("OnMessengerAddFriendQuestion", c_rkWords[1]);
    }
    else if (is("combo"))
    {
        if (uCount < 2)
            return;
        const int iFlag = Integer(c_rkWords, 1);
        if (IAbstractPlayer* pPlayer = IAbstractPlayer::InstancePtr())
            pPlayer->SetComboSkillFlag(iFlag);
        // Kept here as well as in the player, and set even when there is no player instance.
        m_bComboSkillFlag = iFlag != 0;
    }
    else if (is("setblockmode"))
    {
        if (uCount >= 2)
            CallPhaseWindow(PHASE_WINDOW_GAME, "OnBlockMode", "(i)", Integer(c_rkWords, 1));
    }
    else
    {
        // The fallback for words that match no command above: paired emotions, then single ones.
        // Whole words are compared, so "kiss" cannot be mistaken for "french_kiss".
        for (const SDualEmotion& c_rkEmotion : c_akDualEmotions)
        {
            if (is(c_rkEmotion.name))
                return ActDualEmotion(c_rkWords, c_rkEmotion);
        }
        for (const SEmotion& c_rkEmotion : c_akNamedEmotions)
        {
            if (is(c_rkEmotion.name))
                return ActEmotion(c_rkWords, c_rkEmotion.dwMotion);
        }
        for (const SEmotion& c_rkEmotion : c_akEmotionTable)
        {
            // Compares exactly, not through is(): "DANCE1" starts motion 326 from the table above,
            // but "DANCE3" matches nothing and ends in the error line.
            if (c_command == c_rkEmotion.name)
                return ActEmotion(c_rkWords, c_rkEmotion.dwMotion);
        }
        // A string_view need not end in a zero byte, which %s requires, so the word is copied
        // first.
        const std::string command(c_command);
        TraceError("Unknown Server Command %s | %s", c_szCommand, command.c_str());
    }
}

// Runs the cube sub-command in word 1, which the caller has made sure exists. Sub-commands match
// case exactly, unlike the command word, and an unknown one does nothing and logs nothing.
void CPythonNetworkStream::__RunCubeCommand(const char* c_szCommand, const std::vector<std::string_view>& c_rkWords)
{
    const std::string_view c_sub = c_rkWords[1];
    const size_t uCount = c_rkWords.size();
    auto word = [&](size_t uIndex) { return Integer(c_rkWords, uIndex); };

    if (c_sub == "open")
    {
        // A minimum only: extra words are ignored here, whereas info and success want the exact
        // count.
        if (uCount < 3)
            return LogStrangeCount(c_szCommand, uCount);
        CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_Cube_Open", "(i)", word(2));
    }
    else if (c_sub == "close")
    {
        CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_Cube_Close");
    }
    else if (c_sub == "info")
    {
        // Five words are "cube", "info" and the three integers that the format "(iii)" takes.
        // Changing one of these means changing the others.
        if (uCount != 5)
            return LogStrangeCount(c_szCommand, uCount);
        CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_Cube_UpdateInfo", "(iii)", word(2), word(3), word(4));
    }
    else if (c_sub == "success")
    {
        if (uCount != 4)
            return LogStrangeCount(c_szCommand, uCount);
        CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_Cube_Succeed", "(ii)", word(2), word(3));
    }
    else if (c_sub == "fail")
    {
        CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_Cube_Failed");
    }
    else if (c_sub == "r_list" || c_sub == "m_info")
    {
        // These two have always reported the count they want rather than the one they got.
        if (uCount != 5)
            return LogStrangeCount(c_szCommand, 5);
        // The last word is passed on as text, unparsed. For r_list word 3 is required by the count
        // but not handed to the script; m_info passes it as an integer.
        if (c_sub == "r_list")
            CallGameWindowWithTexts("BINARY_Cube_ResultList", word(2), c_rkWords[4]);
        else
            CallGameWindowWithTexts("BINARY_Cube_MaterialInfo", word(2), word(3), c_rkWords[4]);
    }
}

// The counterpart of __RunCubeCommand for the accessory windows, with the same rules: word 1 must
// exist, case matters and an unknown sub-command is ignored.
void CPythonNetworkStream::__RunAcceCommand(const char* c_szCommand, const std::vector<std::string_view>& c_rkWords)
{
    const std::string_view c_sub = c_rkWords[1];
    const size_t uCount = c_rkWords.size();
    auto word = [&](size_t uIndex) { return Integer(c_rkWords, uIndex); };

    if (c_sub == "open" || c_sub == "open_absorption")
    {
        if (uCount < 3)
            return LogStrangeCount(c_szCommand, uCount);
        // Both kinds of opening need the same one integer and differ only in the script method
        // called.
        CallPhaseWindow(PHASE_WINDOW_GAME, c_sub == "open" ? "BINARY_Acce_Open" : "BINARY_Acce_Abs_Open", "(i)",
                        word(2));
    }
    else if (c_sub == "success_absorption")
    {
        CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_Acce_Abs_Succeed");
    }
    else if (c_sub == "close")
    {
        CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_Acce_Close");
    }
    else if (c_sub == "info")
    {
        // "acce" and "info" plus five integers make the seven words, matching "(iiiii)".
        if (uCount != 7)
            return LogStrangeCount(c_szCommand, uCount);
        CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_Acce_UpdateInfo", "(iiiii)", word(2), word(3), word(4), word(5),
                        word(6));
    }
    else if (c_sub == "success")
    {
        if (uCount != 4)
            return LogStrangeCount(c_szCommand, uCount);
        CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_Acce_Succeed", "(ii)", word(2), word(3));
    }
    else if (c_sub == "fail")
    {
        CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_Acce_Failed");
    }
}

// Shows the detector effect at the character of word 1. Word 2 selects the effect and word 3 gives
// the angle. Every check comes before the effect is created, so a refused line leaves nothing on
// screen.
void CPythonNetworkStream::__RunStoneDetect(const char* c_szCommand, const std::vector<std::string_view>& c_rkWords)
{
    const int iVID = Integer(c_rkWords, 1);
    // Keeps the low eight bits without a sign: -1 becomes 255, which the range check below
    // refuses, so the table index cannot be negative.
    const BYTE byDistance = BYTE(Integer(c_rkWords, 2));
    const std::optional<float> angle = ServerCommandNumber(c_rkWords[3]);
    // A heading cannot be made of an infinite angle.
    if (!angle)
    {
        TraceError("CPythonNetworkStream::ServerCommand(c_szCommand=%s) - Strange Angle", c_szCommand);
        return;
    }
    // Computes 180 minus the angle; the extra full turn keeps the result from going negative for
    // angles up to 540. An angle of 0 gives 180, 90 gives 90 and 270 gives 270. Above 540 fmod
    // keeps the sign: 600 gives -60.
    const float fHeading = std::fmod(540.0f - *angle, 360.0f);
    // Beyond the range of an int the logged whole degrees stop growing.
    const float fWhole = std::trunc(*angle);
    // Converting a float outside the int range is undefined, so it is tested first. The upper
    // bound is 2^31 because INT_MAX has no exact float; -2^31 itself still fits, hence the strict
    // comparison.
    const int iWholeAngle = fWhole >= 2147483648.0f ? INT_MAX : fWhole < -2147483648.0f ? INT_MIN : int(fWhole);
    Tracef("StoneDetect [VID:%d] [Distance:%d] [Angle:%d->%f]\n", iVID, int(byDistance), iWholeAngle, double(fHeading));

    IAbstractCharacterManager* pCharacterManager = IAbstractCharacterManager::InstancePtr();
    CInstanceBase* pInstance = pCharacterManager ? pCharacterManager->GetInstancePtr(DWORD(iVID)) : nullptr;
    if (!pInstance)
    {
        TraceError("CPythonNetworkStream::ServerCommand(c_szCommand=%s) - Not Exist Instance", c_szCommand);
        return;
    }
    // The table has four entries, so 0 to 3 are accepted.
    if (byDistance >= c_aszStoneDetectEffects.size())
    {
        TraceError("CPythonNetworkStream::ServerCommand(c_szCommand=%s) - Strange Distance", c_szCommand);
        return;
    }

    TPixelPosition kPosition;
    pInstance->GetPixelPosition(&kPosition);
    // The pixel position comes with its y negated; the effect wants it back.
    kPosition.y = -kPosition.y;
    // The heading goes in as the rotation about z, the only axis used.
    const D3DXVECTOR3 v3Rotation(0.0f, 0.0f, fHeading);
    CEffectManager* pEffectManager = CEffectManager::InstancePtr();
    if (!pEffectManager)
        return;
    const char* c_szEffect = c_aszStoneDetectEffects[byDistance];
    pEffectManager->RegisterEffect(c_szEffect);
    pEffectManager->CreateEffectByName(c_szEffect, kPosition, v3Rotation);
}
