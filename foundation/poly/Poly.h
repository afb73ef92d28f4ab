#pragma once
// The evaluator of the skill formulas: parses a formula with named variables into postfix code once, then evaluates
// it for the values the caller sets. Use one evaluator per text: SetStr, Analyze, SetVar for each GetVarName, Eval.
#include "foundation/poly/SymTable.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CPoly
{
public:
    // What number(a, b), irandom and irand yield.
    enum
    {
        RANDOM_TYPE_FREELY = 0,    // a random integer between the bounds
        RANDOM_TYPE_FORCE_MIN = 1, // the lower bound
        RANDOM_TYPE_FORCE_MAX = 2, // the upper bound
    };

    // Deeper expressions are refused.
    static constexpr size_t MAX_STACK_VALUES = 99;

    CPoly();
    virtual ~CPoly();
    CPoly(const CPoly&) = delete;
    CPoly& operator=(const CPoly&) = delete;

    void SetStr(std::string_view text);
    // Parses the text (after setting it, when one is given). An empty text returns true and evaluates to 0.
    bool Analyze(const char* c_szText = nullptr);

    int GetVarCount() const;
    const char* GetVarName(int i) const;
    bool SetVar(std::string_view name, double dValue);
    void SetRandom(int iRandomType) { m_iRandomType = iRandomType; }

    // The result rounded to single precision; 0 after a syntax error or a value error.
    double Eval() const;

private:
    enum EToken
    {
        BAD_CHAR = 0, // a control character, which must not pass for an operation code
        ROOT = 1,
        MUL = 2,
        PLUS = 3,
        POW = 4,
        MINUS = 5,
        DIV = 6,
        NUM = 9,
        ID = 10,
        FINISH = 11,
        COS = 12,
        SIN = 13,
        TAN = 14,
        CSC = 15,
        SEC = 16,
        COT = 17,
        LOG = 18,
        LN = 19,
        LOG10 = 20,
        ABS = 21,
        MIN = 22,
        MAX = 23,
        IRAND = 24,
        FRAND = 25,
        MOD = 26,
        FLOOR = 27,
    };

    void Init();
    void Clear();
    int Insert(std::string_view name, int iKind, double dValue = 0.0);
    int Find(std::string_view name) const;
    int Lexan();
    void Match(int iToken);
    void Emit(int iToken);
    void Expr();
    void Term();
    void Power();
    void Factor();
    bool CheckStackDepth();

    double m_dNumToken = 0.0; // value of the last number
    int m_iSymbol = 0;        // position of the last name
    int m_iLookAhead = FINISH;
    size_t m_uErrorPos = 0;
    bool m_bError = true;
    size_t m_uLookPos = 0;
    int m_iDepth = 0;
    int m_iRandomType = RANDOM_TYPE_FREELY;

    std::vector<int> m_kVct_iCode;
    std::vector<double> m_kVct_dNumber;
    std::vector<std::unique_ptr<CSymTable>> m_kVct_pkSymbol;
    std::vector<int> m_kVct_iSortedIndex;
    int m_iBuiltinCount = 0;
    std::string m_strData;
};
