// One frame of the text-tail steps (distances, show, screen positions, layout, drawing) for 300 character names and
// 100 item names, against the same text instances placed, laid out and drawn in a plain loop: what the tail
// bookkeeping (and the item boxes) add to the texts it draws.
#include "bench/BenchActorScene.h"
#include "characters/instance/InstanceBase.h"
#include "characters/texttail/PythonTextTail.h"
#include "foundation/codepage/CodePage.h"
#include "graphics/font/DefaultFont.h"
#include "graphics/font/GraphicText.h"
#include "graphics/text/GraphicTextInstance.h"
#include "tests/characters/FakeCharacterLayers.h"
#include "tests/support/SingleFontSource.h"
#include "tests/support/SphereObject.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int c_iCharacters = 300;
constexpr int c_iItems = 100;
constexpr DWORD c_dwItemBaseVID = 100000;

std::string CharacterName(int i)
{
    return "Wanderer" + std::to_string(i);
}

std::string ItemName(int i)
{
    return "Long Sword +" + std::to_string(i % 10);
}

// Characters in a 20 x 15 grid around the first one, items in a 10 x 10 grid between them: all within the show
// distance, the item names apart from each other.
struct STextTailScene
{
    STextTailScene()
    {
        SetDefaultCodePage(1252);
        font.AddReference();
        default_font::Reset();
        SetDefaultFontName("dejavu sans:12");
        CPythonTextTail::Initialize();
        for (int i = 0; i < c_iCharacters; ++i)
        {
            CInstanceBase* pkInst = CInstanceBase::New();
            CInstanceBase::SCreateData kData;
            kData.m_bType = CInstanceBase::INSTANCE_TYPE_ENEMY;
            kData.m_dwRace = benchscene::SActorScene::c_dwRace;
            kData.m_dwVID = DWORD(i + 1);
            kData.m_dwMovSpd = 100;
            kData.m_dwAtkSpd = 100;
            kData.m_lPosX = (i % 20) * 120 - 1200;
            kData.m_lPosY = (i / 20) * 120 - 900;
            kData.m_stName = CharacterName(i);
            pkInst->Create(kData);
            pkInst->Update();
            pkInst->Transform();
            characters.instances[kData.m_dwVID] = pkInst;
        }
        characters.SetMainInstance(1);
        for (int i = 0; i < c_iItems; ++i)
        {
            items.emplace_back(10.0f);
            items.back().SetPosition(float((i % 10) * 240 - 1200), -float((i / 10) * 180 - 900), 0.0f);
        }
    }
    ~STextTailScene()
    {
        for (auto& [dwVID, pkInst] : characters.instances)
            CInstanceBase::Delete(pkInst);
        CInstanceBase::DestroyPool();
        default_font::Reset();
        font.Release();
    }

    benchscene::SUsualActorScene scene;
    CGraphicText font{"dejavu sans:12.fnt"};
    testsupport::CSingleFontSource fontSource{font};
    chartest::CFakeCharacterManager characters;
    std::deque<testsupport::CSphereObject> items;
};

void Register(STextTailScene& rWorld, CPythonTextTail& rTails)
{
    for (int i = 0; i < c_iCharacters; ++i)
        rTails.RegisterCharacterTextTail(0, DWORD(i + 1), D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
    for (int i = 0; i < c_iItems; ++i)
        rTails.RegisterItemTextTail(c_dwItemBaseVID + DWORD(i), ItemName(i).c_str(), &rWorld.items[size_t(i)]);
}

void BM_TextTailFrame(benchmark::State& state)
{
    STextTailScene world;
    CPythonTextTail tails;
    Register(world, tails);
    for (auto _ : state)
    {
        tails.UpdateAllTextTail();
        tails.HideAllTextTail();
        tails.ShowAllTextTail();
        tails.UpdateShowingTextTail();
        tails.ArrangeTextTail();
        tails.Render();
    }
    if (tails.GetCharacterShowingList().size() != size_t(c_iCharacters) ||
        tails.GetItemShowingList().size() != size_t(c_iItems))
        state.SkipWithError("not every tail was shown");
    tails.Destroy();
    state.SetItemsProcessed(int64_t(state.iterations()) * (c_iCharacters + c_iItems));
}

// The yardstick: the tails' own text instances (outlined names, item names), each placed, laid out and drawn in a
// plain loop.
void BM_PlainTextFrame(benchmark::State& state)
{
    STextTailScene world;
    CPythonTextTail tails;
    Register(world, tails);
    std::vector<CGraphicTextInstance*> texts;
    for (int i = 0; i < c_iCharacters; ++i)
        texts.push_back(tails.FindCharacterTextTail(DWORD(i + 1))->pTextInstance);
    for (int i = 0; i < c_iItems; ++i)
        texts.push_back(tails.FindItemTextTail(c_dwItemBaseVID + DWORD(i))->pTextInstance);
    float fShift = 0.0f;
    for (auto _ : state)
    {
        fShift = fShift > 0.5f ? 0.0f : fShift + 1.0f;
        int i = 0;
        for (CGraphicTextInstance* pText : texts)
        {
            pText->SetPosition(float(i % 40) * 20.0f + fShift, float(i / 40) * 20.0f, 0.0f);
            pText->Update();
            pText->Render();
            ++i;
        }
    }
    tails.Destroy();
    state.SetItemsProcessed(int64_t(state.iterations()) * (c_iCharacters + c_iItems));
}

BENCHMARK(BM_TextTailFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTextFrame)->Unit(benchmark::kMillisecond);
} // namespace
