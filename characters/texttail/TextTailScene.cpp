// The names over the characters and their chat bubbles as Render draws them, each with its text's box.
#include "characters/texttail/PythonTextTail.h"
#include "graphics/object/GraphicObjectInstance.h"
#include "graphics/text/GraphicTextInstance.h"

namespace
{
// Adds one entry named by the decimal virtual ID, with its box filled in by the text instance. A
// null text adds nothing.
void ListText(const char* c_szKind, DWORD dwVirtualID, const CGraphicTextInstance* pText, TSceneThings& rThings)
{
    if (!pText)
        return;
    SSceneThing kThing;
    kThing.strKind = c_szKind;
    kThing.strName = std::to_string(dwVirtualID);
    pText->GetScreenBox(&kThing.fLeft, &kThing.fTop, &kThing.fRight, &kThing.fBottom);
    // Both comparisons are strict, so a box without width or height is dropped: left 10 and right
    // 10 adds nothing.
    if (kThing.fLeft < kThing.fRight && kThing.fTop < kThing.fBottom)
        rThings.push_back(std::move(kThing));
}
} // namespace

void CPythonTextTail::ListSceneThings(TSceneThings& rThings) const
{
    for (const STextTail* pTextTail : m_CharacterTextTailList)
        ListText("name", pTextTail->dwVirtualID, pTextTail->pTextInstance, rThings);
    // A bubble needs an owner that is shown; the names above get no such test here.
    for (const auto& [dwVirtualID, pTextTail] : m_ChatTailMap)
        if (pTextTail->pOwner && pTextTail->pOwner->IsShow())
            ListText("bubble", dwVirtualID, pTextTail->pTextInstance, rThings);
}
