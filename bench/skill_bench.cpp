// A skill's cool time, which parses its formula, binds the level and the player's points and evaluates on every call,
// against the bare evaluator doing the same parse, binding and evaluation of the same formula.
#include "features/skill/PythonSkill.h"
#include "foundation/poly/Poly.h"
#include "tests/features/FakePlayer.h"

#include <benchmark/benchmark.h>

namespace
{
// The shape of the skill tables' cool times: the skill level, a point of the player, a function.
constexpr const char* c_szFormula = "max(6, 40 - 1.5 * k * 20) + lv / 30";
constexpr float c_fLevel = 0.6f;
constexpr int c_iPlayerLevel = 42;
constexpr DWORD c_dwLevelPoint = 1;

void BM_SkillCoolTime(benchmark::State& state)
{
    testsupport::CFakePlayer player;
    player.status = {{c_dwLevelPoint, c_iPlayerLevel}};
    CPythonSkill::SSkillData data;
    data.name = "Bench";
    data.coolTimeFormula = c_szFormula;
    if (data.GetSkillCoolTime(c_fLevel) != 23)
        state.SkipWithError("unexpected cool time");
    for (auto _ : state)
        benchmark::DoNotOptimize(data.GetSkillCoolTime(c_fLevel));
}

// The yardstick: the same text parsed, its variables set and evaluated by a fresh evaluator on each call.
void BM_BarePolyEvaluate(benchmark::State& state)
{
    const std::string formula = c_szFormula;
    for (auto _ : state)
    {
        CPoly poly;
        poly.SetStr(formula);
        if (!poly.Analyze())
            state.SkipWithError("parse failed");
        for (int i = 0; i < poly.GetVarCount(); ++i)
        {
            const std::string_view name = poly.GetVarName(i);
            poly.SetVar(name, name == "k" ? c_fLevel : double(c_iPlayerLevel));
        }
        benchmark::DoNotOptimize(DWORD(float(poly.Eval())));
    }
}
} // namespace

BENCHMARK(BM_SkillCoolTime);
BENCHMARK(BM_BarePolyEvaluate);
