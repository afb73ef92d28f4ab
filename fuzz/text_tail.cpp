// Text tails driven by bytes on the headless device: character, item, chat and info tails registered under a few
// colliding VIDs with arbitrary code-page 949 texts, owners, titles and levels, removed, shown, hidden, arranged,
// drawn, picked and cleared in any order while the clock jumps and characters come and go. After every step each
// listed tail must be a live record of its map.
#include "characters/instance/InstanceBase.h"
#include "characters/texttail/PythonTextTail.h"
#include "foundation/codepage/CodePage.h"
#include "foundation/timer/Timer.h"
#include "fuzz/support/CharacterFuzzWorld.h"
#include "fuzz/support/QuietStderr.h"
#include "graphics/font/DefaultFont.h"
#include "graphics/font/GraphicText.h"
#include "platform/gdi/FixedMetricsRasterizer.h"
#include "tests/support/SingleFontSource.h"
#include "tests/support/SphereObject.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdlib>
#include <string>

namespace
{
constexpr DWORD c_dwRace = 101;
constexpr size_t c_uCharacters = 4;
constexpr size_t c_uItems = 4;

// Built once and kept for the whole process. The base class is constructed first, so its folder is
// already there when the constructor body enters it. Members are destroyed in reverse order of
// declaration, so a new member belongs after whatever it refers to.
struct STailWorld : fuzzsupport::SCharacterFuzzWorld
{
    STailWorld() : SCharacterFuzzWorld("text_tail", 0.5f)
    {
        const fuzzsupport::CWorkingFolderScope scope(folder);
        platform::gdi::SetFontRasterizer(&rasterizer);
        SetDefaultCodePage(949);
        CGraphicBase::SetPerspective(40.0f, 320.0f / 240.0f, 100.0f, 50000.0f);
        CGraphicBase::SetEyeCamera(0.0f, -2000.0f, 1500.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
        // Time advances in fixed steps and by the jumps of case 11, so a saved input does not
        // depend on how fast the machine runs.
        timer.UseFixedStepTime();
        // The world holds its own reference on the font member; the Release in the destructor
        // gives it back.
        font.AddReference();
        default_font::Reset();
        SetDefaultFontName("gulim:12");
        CPythonTextTail::Initialize();
        // The race has to exist before the loop below creates characters of it.
        MakeRace(c_dwRace, {MOTION_WAIT, MOTION_SPAWN, MOTION_DEAD});

        // The characters live for the whole run; a step takes one out of the manager or puts it back.
        for (size_t i = 0; i < c_uCharacters; ++i)
        {
            CInstanceBase::SCreateData kData;
            kData.m_bType = CInstanceBase::INSTANCE_TYPE_ENEMY;
            kData.m_dwRace = c_dwRace;
            // Index i carries VID i + 1, so the four characters are 1 to 4 and VID 0 has none. The
            // reset before each input and the default case below rely on the same mapping.
            kData.m_dwVID = DWORD(i + 1);
            kData.m_dwMovSpd = 100;
            kData.m_dwAtkSpd = 100;
            kData.m_lPosX = LONG(i) * 900;
            kData.m_lPosY = LONG(i) * 700;
            kData.m_stName = "name" + std::to_string(i);
            apkInstances[i] = CInstanceBase::New();
            apkInstances[i]->Create(kData);
            apkInstances[i]->Update();
            apkInstances[i]->Transform();
        }
        // Items sit apart from each other: item 3 lands at (150, -90, 0).
        for (size_t i = 0; i < c_uItems; ++i)
            aItems[i].SetPosition(float(i) * 50.0f, -float(i) * 30.0f, 0.0f);
    }
    // The instances' models go back before the resource manager does.
    ~STailWorld()
    {
        // Tails go first, while the characters they were registered for and the font still exist.
        // The pool is destroyed only after each instance has been handed back to it.
        tails.Destroy();
        for (CInstanceBase* pkInst : apkInstances)
            CInstanceBase::Delete(pkInst);
        CInstanceBase::DestroyPool();
        default_font::Reset();
        font.Release();
    }

    // Installed globally by address in the constructor, so it must stay alive as long as fonts may
    // be drawn.
    platform::gdi::CFixedMetricsRasterizer rasterizer;
    CTimer timer;
    CGraphicText font{"gulim:12.fnt"};
    // Takes the font above it, so the two must stay in this order.
    testsupport::CSingleFontSource fontSource{font};
    // Owned here through New and Delete; the manager's map holds only plain pointers to these
    // instances.
    std::array<CInstanceBase*, c_uCharacters> apkInstances{};
    std::array<testsupport::CSphereObject, c_uItems> aItems;
    CPythonTextTail tails;
};

// Every listed tail is a record its map holds under its VID, listed once.
void CheckLists(const CPythonTextTail& c_rkTails)
{
    // The lookup compares addresses, not just VIDs: a listed tail whose VID finds nothing, or
    // finds another record, aborts, and so does one without its text.
    for (const CPythonTextTail::STextTail* pTail : c_rkTails.GetCharacterShowingList())
        if (c_rkTails.FindCharacterTextTail(pTail->dwVirtualID) != pTail || !pTail->pTextInstance)
            std::abort();
    for (const CPythonTextTail::STextTail* pTail : c_rkTails.GetItemShowingList())
        if (c_rkTails.FindItemTextTail(pTail->dwVirtualID) != pTail || !pTail->pTextInstance)
            std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first input and shared by all later ones, so whatever a run changes has to be
    // undone: the characters just below, the tails by the Clear at the end.
    static STailWorld world;
    if (size > 4096)
        return 0;
    const fuzzsupport::CWorkingFolderScope scope(world.folder);
    FuzzedDataProvider input(data, size);
    CPythonTextTail& rTails = world.tails;
    // An earlier input may have taken characters out or chosen a main one; each run starts with
    // all four present and no main character.
    world.characters.instances.clear();
    world.characters.pkMain = nullptr;
    for (size_t i = 0; i < c_uCharacters; ++i)
        world.characters.instances[DWORD(i + 1)] = world.apkInstances[i];

    // VIDs 0 to 7: the characters' 1 to 4 and a few without a character.
    auto vid = [&] { return DWORD(input.ConsumeIntegralInRange<int>(0, 7)); };
    // At most 48 bytes of any value. The callers pass c_str(), so a zero byte ends the text early,
    // and the string is a temporary that dies when the call's statement ends.
    auto text = [&] { return input.ConsumeRandomLengthString(48); };
    // Stops after 200 steps or when the bytes run out. A step that runs dry midway still
    // completes, because the provider then returns the lowest value of each range and empty
    // strings.
    for (int iStep = 0; iStep < 200 && input.remaining_bytes() > 0; ++iStep)
    {
        switch (input.ConsumeIntegralInRange<int>(0, 15))
        {
        case 0:
        {
            const DWORD dwGuild = input.ConsumeIntegralInRange<DWORD>(0, 3);
            rTails.RegisterCharacterTextTail(dwGuild, vid(), D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f),
                                             input.ConsumeBool() ? 110.0f : 10.0f);
            break;
        }
        case 1:
        {
            const DWORD dwVID = vid();
            // Eight VIDs share four items, so VIDs 2 and 6 both attach to item 2.
            rTails.RegisterItemTextTail(dwVID, text().c_str(), &world.aItems[dwVID % c_uItems]);
            break;
        }
        case 2:
        {
            // Read in a statement of its own: the order in which call arguments are evaluated is
            // not fixed, and the VID must be taken from the input before the text.
            const DWORD dwVID = vid();
            rTails.RegisterChatTail(dwVID, text().c_str());
            break;
        }
        case 3:
        {
            const DWORD dwVID = vid();
            rTails.RegisterInfoTail(dwVID, text().c_str());
            break;
        }
        case 4:
        {
            const DWORD dwVID = vid();
            rTails.SetItemTextTailOwner(dwVID, text().c_str());
            break;
        }
        case 5:
            // Called without asking whether the tail exists, so deleting an unregistered VID is
            // covered too.
            rTails.DeleteCharacterTextTail(vid());
            break;
        case 6:
            rTails.DeleteItemTextTail(vid());
            break;
        case 7:
            if (input.ConsumeBool())
                rTails.DeleteChatTail(vid());
            else
                rTails.HideAllTextTail();
            break;
        case 8:
            rTails.ShowAllTextTail();
            break;
        case 9:
            if (input.ConsumeBool())
                rTails.ShowCharacterTextTail(vid());
            else
                rTails.ShowItemTextTail(vid());
            break;
        case 10:
            rTails.UpdateAllTextTail();
            rTails.UpdateShowingTextTail();
            break;
        case 11:
            // Moves the clock by 0 to 65535 before arranging, so tails are also arranged long
            // after they were registered.
            world.timer.Adjust(input.ConsumeIntegral<uint16_t>());
            rTails.ArrangeTextTail();
            break;
        case 12:
            // The ranges start below zero, so some picks fall left of or above the origin.
            rTails.Pick(input.ConsumeIntegralInRange<int>(-50, 400), input.ConsumeIntegralInRange<int>(-50, 300));
            break;
        case 13:
            rTails.Render();
            break;
        case 14:
        {
            const DWORD dwVID = vid();
            switch (input.ConsumeIntegralInRange<int>(0, 4))
            {
            case 0:
                rTails.AttachTitle(dwVID, text().c_str(), D3DXCOLOR(0.5f, 1.0f, 0.0f, 1.0f));
                break;
            case 1:
                rTails.AttachLevel(dwVID, text().c_str());
                break;
            case 2:
                rTails.DetachTitle(dwVID);
                break;
            case 3:
                // Red may be any finite float, and blue and alpha lie outside 0 to 1, so the
                // setter meets components that are not valid colours.
                rTails.SetCharacterTextTailColor(dwVID,
                                                 D3DXCOLOR(input.ConsumeFloatingPoint<float>(), 0.5f, 2.0f, -1.0f));
                break;
            default:
                rTails.SelectItemName(dwVID);
                break;
            }
            break;
        }
        default:
        {
            // A character leaves the manager (its tails with it, as the instance does) or comes back; or the main
            // character changes; or everything is cleared.
            const size_t i = input.ConsumeIntegralInRange<size_t>(0, c_uCharacters - 1);
            const DWORD dwVID = DWORD(i + 1);
            switch (input.ConsumeIntegralInRange<int>(0, 3))
            {
            case 0:
                // Only the map entry goes; the instance stays in apkInstances, so case 1 can put
                // the same one back later.
                world.characters.instances.erase(dwVID);
                // Otherwise the main pointer would name a character the manager no longer lists.
                if (world.characters.pkMain == world.apkInstances[i])
                    world.characters.pkMain = nullptr;
                rTails.DeleteChatTail(dwVID);
                if (rTails.IsCharacterTextTail(dwVID))
                    rTails.DeleteCharacterTextTail(dwVID);
                break;
            case 1:
                world.characters.instances[dwVID] = world.apkInstances[i];
                break;
            case 2:
                // The VID may have been erased by an earlier step, so this also asks for a main
                // character that is absent.
                world.characters.SetMainInstance(dwVID);
                break;
            default:
                rTails.Clear();
                break;
            }
            break;
        }
        }
        // Checking after each step stops the run at the step that broke the lists, not at some
        // later use.
        CheckLists(rTails);
    }

    std::string stInfo;
    rTails.GetInfo(&stInfo);
    // The world outlives this input; tails left here would carry over into the next one.
    rTails.Clear();
    return 0;
}
