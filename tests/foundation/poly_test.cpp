#include "foundation/base/Random.h"
#include "foundation/poly/Poly.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

namespace
{
struct SResult
{
    bool analyzed;
    double value;
};

SResult Evaluate(const char* c_szText)
{
    CPoly poly;
    poly.SetStr(c_szText);
    const bool analyzed = poly.Analyze();
    return {analyzed, poly.Eval()};
}
} // namespace

TEST(Poly, Table)
{
    const struct
    {
        const char* text;
        bool analyzed;
        double value;
    } cases[] = {
        {"1+2*3", true, 7},
        {"(1+2)*3", true, 9},
        {"2^3^2", true, 64}, // powers group from the left
        {"-2^2", true, -4},
        {"+3", true, 3},
        {"7%3", true, 1},
        {"mod(7, 3)", true, 1},
        {"10-4-3", true, 3},
        {"12/4/3", true, 1},
        {"5/0", true, 0},
        {"1+5/0", true, 0}, // a value error zeroes the whole result
        {"7%0", true, 0},
        {"sqrt(-1)", true, 0},
        {"rt(16)", true, 4},
        {"ln(0)", true, 0},
        {"log(1, 5)", true, 0},
        {"log(2, 8)", true, 3},
        {"log(-2, 8)", true, 0},
        {"min(2, 3)", true, 2},
        {"max(2, 3)", true, 3},
        {"floor(2.7)", true, 2},
        {"floor(-2.5)", true, -3},
        {"abs(-1.5)", true, 1.5},
        {"abs(0-1.5)", true, 1.5},
        {"1.25+0.5", true, 1.75},
        {"cos(0)+sin(0)", true, 1},
        {"sec(0)", true, 1},
        {"csc(0)", true, 0},
        {"cot(0)", true, 0},
        {"(-3)*2", true, -6},
        {"min(-1, 2)", true, -1},
        {"1)+2", true, 1}, // the rest after a top-level ')' is not read
        {"  4 \t* 2 ", true, 8},
        {"2+", true, 0}, // a missing operand evaluates to 0
        {"*", false, 0},
        {"2*-3", false, 0}, // a sign only at the start of an expression
        {"2^-1", false, 0},
        {"log10(100)", false, 0}, // reads as log followed by the number 10
        {"Sin(1)", false, 0},     // names are case-sensitive: a variable then '('
        {"(1+2", false, 0},
        {"min(1)", false, 0},
        {"1 2", false, 0},
        {"2 $ 3", false, 0},
        {"1.", false, 0},
        {"\x0a", false, 0}, // control characters never pass for operation codes
        {"min(1000,\x0a)", false, 0},
        {"   ", false, 0},
    };
    for (const auto& c : cases)
    {
        const SResult result = Evaluate(c.text);
        EXPECT_EQ(result.analyzed, c.analyzed) << c.text;
        EXPECT_DOUBLE_EQ(result.value, c.value) << c.text;
    }
}

TEST(Poly, ResultIsRoundedToFloat)
{
    EXPECT_EQ(Evaluate("pi*2").value, double(6.2831855f));
    EXPECT_EQ(Evaluate("e").value, double(2.7182817f));
    EXPECT_EQ(Evaluate("10^300").value, HUGE_VAL);
}

TEST(Poly, NumberLiteralsAreReadDigitByDigit)
{
    // Skill figures: the fraction's digits add up in double, so these land one above the nearest double's result.
    const std::pair<std::string, double> cases[] = {
        {"floor(0.29*100)", 29.0},
        {"floor(1.14*100)", 114.0},
        {"floor(0.57*100)", 57.0},
        {"floor(0.29*k)", 29.0},
        {"(0.3*10-3)*10^16", 4.4408920985006262},
        {"(73.172*1000-73172)*10^15", 0.0},
        {"(123.000000000000000000001-123)*10^16", 0.0},
        {"1" + std::string(400, '0'), HUGE_VAL},
        {"0." + std::string(400, '0') + "1", 0.0},
    };
    for (const auto& [text, value] : cases)
    {
        CPoly poly;
        ASSERT_TRUE(poly.Analyze(text.c_str())) << text;
        poly.SetVar("k", 100);
        EXPECT_EQ(poly.Eval(), double(float(value))) << text;
    }
}

TEST(Poly, VariablesInOrderOfFirstAppearance)
{
    CPoly poly;
    ASSERT_TRUE(poly.Analyze("k*SkillPoint+k+atk"));
    ASSERT_EQ(poly.GetVarCount(), 3);
    EXPECT_STREQ(poly.GetVarName(0), "k");
    EXPECT_STREQ(poly.GetVarName(1), "SkillPoint");
    EXPECT_STREQ(poly.GetVarName(2), "atk");
    EXPECT_STREQ(poly.GetVarName(3), "");
    EXPECT_TRUE(poly.SetVar("k", 2));
    EXPECT_TRUE(poly.SetVar("SkillPoint", 10));
    EXPECT_TRUE(poly.SetVar("atk", 0.5));
    EXPECT_FALSE(poly.SetVar("missing", 1));
    EXPECT_FALSE(poly.SetVar("K", 1));
    EXPECT_DOUBLE_EQ(poly.Eval(), 22.5);
    // Built-in constants can be overridden by name.
    CPoly circle;
    ASSERT_TRUE(circle.Analyze("pi"));
    EXPECT_EQ(circle.GetVarCount(), 0);
    EXPECT_TRUE(circle.SetVar("pi", 3));
    EXPECT_DOUBLE_EQ(circle.Eval(), 3);
}

TEST(Poly, FreshAndFailedEvaluatorsGiveZero)
{
    CPoly fresh;
    EXPECT_DOUBLE_EQ(fresh.Eval(), 0);
    EXPECT_FALSE(fresh.SetVar("pi", 1));

    CPoly empty;
    EXPECT_TRUE(empty.Analyze(""));
    EXPECT_DOUBLE_EQ(empty.Eval(), 0);

    CPoly broken;
    EXPECT_FALSE(broken.Analyze("x*-1"));
    EXPECT_FALSE(broken.SetVar("x", 1));
    EXPECT_DOUBLE_EQ(broken.Eval(), 0);
}

TEST(Poly, SecondAnalysisStartsAfresh)
{
    CPoly poly;
    ASSERT_TRUE(poly.Analyze("a+1"));
    ASSERT_TRUE(poly.Analyze("2*b"));
    ASSERT_EQ(poly.GetVarCount(), 1);
    EXPECT_STREQ(poly.GetVarName(0), "b");
    poly.SetVar("b", 4);
    EXPECT_DOUBLE_EQ(poly.Eval(), 8);
}

TEST(Poly, StackDepthAndNestingAreBounded)
{
    // Each open "1+(" leaves one value on the stack until the end.
    auto nested = [](int n)
    {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += "1+(";
        text += "1";
        text += std::string(size_t(n), ')');
        return text;
    };
    EXPECT_EQ(Evaluate(nested(98).c_str()).value, 99);
    EXPECT_FALSE(Evaluate(nested(99).c_str()).analyzed);
    // Plain parentheses need no stack but still nest the parser.
    const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
    EXPECT_FALSE(Evaluate(deep.c_str()).analyzed);
    const std::string fine = std::string(200, '(') + "1" + std::string(200, ')');
    EXPECT_EQ(Evaluate(fine.c_str()).value, 1);
}

TEST(Poly, RandomFunctions)
{
    msvc_srand(1); // first draw 41: r = 41 / 32768
    EXPECT_DOUBLE_EQ(Evaluate("irandom(1, 10)").value, 1);
    msvc_srand(1);
    EXPECT_DOUBLE_EQ(Evaluate("frand(0, 32768)").value, 41);
    for (int i = 0; i < 200; ++i)
    {
        const double value = Evaluate("number(3, 5)").value;
        EXPECT_GE(value, 3);
        EXPECT_LE(value, 5);
    }
    // Out of the 32-bit range the truncation gives INT_MIN; this seed draws 0 first, so nothing is added to it.
    msvc_srand(2708534849u);
    EXPECT_DOUBLE_EQ(Evaluate("irand(2^40, 2^40)").value, double(INT_MIN));

    CPoly forced;
    ASSERT_TRUE(forced.Analyze("number(2, 9)"));
    forced.SetRandom(CPoly::RANDOM_TYPE_FORCE_MIN);
    EXPECT_DOUBLE_EQ(forced.Eval(), 2);
    forced.SetRandom(CPoly::RANDOM_TYPE_FORCE_MAX);
    EXPECT_DOUBLE_EQ(forced.Eval(), 9);
}
