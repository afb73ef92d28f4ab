/*
 * Turns a formula text into postfix code and runs that code on a stack of doubles. Analyze resets
 * the state, primes the look-ahead with Lexan and lets Expr, Term, Power and Factor descend by
 * precedence, emitting operators after their operands; CheckStackDepth then bounds the stack Eval
 * will need. Number literals wait in their own vector in the order of the NUM codes, while an ID
 * code is followed by a symbol position. Parsing is what creates the variables, so SetVar comes
 * after Analyze; m_bError, true until a parse begins, blocks SetVar and Eval.
 */
#include "foundation/poly/Poly.h"

#include "foundation/base/Random.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <optional>

namespace
{
// Parentheses and function calls nest the parser; far beyond any formula, well within the thread's stack.
constexpr int kMaxNesting = 256;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Truncation toward zero to a 32-bit integer; out of range (and NaN) gives INT_MIN, as the original hardware did.
int Truncate(double d)
{
    // Written as a negated range test because comparisons with NaN are false, which sends NaN down
    // this branch too.
    if (!(d >= -2147483648.0 && d < 2147483648.0))
        return INT_MIN;
    return int(d);
}

// The divisor is one more than MSVC_RAND_MAX, so the result stays below 1 while msvc_rand keeps to
// that maximum; IRAND relies on this to stay within its upper bound.
double RandomUnit()
{
    return double(msvc_rand()) / double(MSVC_RAND_MAX + 1);
}

// The numbers are the values of CPoly::EToken, which is private to the class. A new operation must
// be added here as well: 0 means no operation, and Eval then answers 0.
int Arity(int iCode)
{
    switch (iCode)
    {
    case 1:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 19:
    case 20:
    case 21:
    case 27:
        return 1;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 18:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
        return 2;
    default:
        return 0;
    }
}
} // namespace

CPoly::CPoly()
{
    m_kVct_pkSymbol.reserve(50);
    Init();
}

CPoly::~CPoly() = default;

// Built-ins go in first and so take the lowest positions. Clear and GetVarName depend on that
// split.
void CPoly::Init()
{
    static constexpr struct
    {
        const char* name;
        int kind;
        // Matters for kind ID alone: Eval reads a symbol's value after an ID code, while a
        // function is emitted as its own code.
        double value;
    } c_aBuiltins[] = {
        {"min", MIN, 0.0},
        {"max", MAX, 0.0},
        {"number", IRAND, 0.0},
        {"irandom", IRAND, 0.0},
        {"irand", IRAND, 0.0},
        {"frandom", FRAND, 0.0},
        {"frand", FRAND, 0.0},
        {"rt", ROOT, 0.0},
        {"sqrt", ROOT, 0.0},
        {"cos", COS, 0.0},
        {"sin", SIN, 0.0},
        {"tan", TAN, 0.0},
        {"cot", COT, 0.0},
        {"csc", CSC, 0.0},
        {"cosec", CSC, 0.0},
        {"sec", SEC, 0.0},
        {"pi", ID, 3.141592653589793},
        {"e", ID, 2.718281828459045},
        {"log", LOG, 0.0},
        {"ln", LN, 0.0},
        {"log10", LOG10, 0.0},
        {"abs", ABS, 0.0},
        {"mod", MOD, 0.0},
        {"floor", FLOOR, 0.0},
    };
    for (const auto& builtin : c_aBuiltins)
        Insert(builtin.name, builtin.kind, builtin.value);
    // Positions below this count are built-ins; those from it on are variables of the current
    // formula.
    m_iBuiltinCount = int(m_kVct_pkSymbol.size());
}

// Drops the code and the variables with their values, but keeps the text and the built-ins.
void CPoly::Clear()
{
    m_kVct_iCode.clear();
    m_kVct_dNumber.clear();
    m_kVct_pkSymbol.resize(size_t(m_iBuiltinCount));
    // The sorted index must lose the same positions, or Find would follow them to symbols that are
    // gone.
    std::erase_if(m_kVct_iSortedIndex, [this](int i) { return i >= m_iBuiltinCount; });
}

void CPoly::SetStr(std::string_view text)
{
    m_strData.assign(text);
}

// Binary search through positions sorted by name. The symbols themselves stay in insertion order,
// because the emitted code refers to them by position.
int CPoly::Find(std::string_view name) const
{
    const auto it =
        std::lower_bound(m_kVct_iSortedIndex.begin(), m_kVct_iSortedIndex.end(), name,
                         [this](int i, std::string_view key) { return m_kVct_pkSymbol[size_t(i)]->m_strName < key; });
    if (it == m_kVct_iSortedIndex.end() || m_kVct_pkSymbol[size_t(*it)]->m_strName != name)
        return -1;
    return *it;
}

// Does not look for an existing entry; Lexan calls Find first so that a name gets one symbol.
int CPoly::Insert(std::string_view name, int iKind, double dValue)
{
    const int iPos = int(m_kVct_pkSymbol.size());
    m_kVct_pkSymbol.push_back(std::make_unique<CSymTable>(iKind, name, dValue));
    const auto it =
        std::lower_bound(m_kVct_iSortedIndex.begin(), m_kVct_iSortedIndex.end(), name,
                         [this](int i, std::string_view key) { return m_kVct_pkSymbol[size_t(i)]->m_strName < key; });
    m_kVct_iSortedIndex.insert(it, iPos);
    return iPos;
}

// Moves m_uLookPos past one token and returns its kind: an EToken value, or the character itself
// for operators and brackets. The number or symbol behind NUM and ID is left in m_dNumToken or
// m_iSymbol until the next call overwrites it.
int CPoly::Lexan()
{
    const size_t len = m_strData.size();
    while (m_uLookPos < len)
    {
        const char c = m_strData[m_uLookPos];
        if (c == ' ' || c == '\t')
        {
            ++m_uLookPos;
            continue;
        }

        if (IsDigit(c))
        {
            // Digit by digit in double, each fraction digit a tenth of the previous one's weight: the server reads
            // formulas this way, so 0.29 gives 0.29000000000000004 and floor(0.29*100) 29 on both sides.
            double dValue = 0.0;
            while (m_uLookPos < len && IsDigit(m_strData[m_uLookPos]))
                dValue = dValue * 10.0 + double(m_strData[m_uLookPos++] - '0');
            // A point counts as part of the number if a digit follows. In "2." it is left as a
            // token of its own, which the parser refuses.
            if (m_uLookPos + 1 < len && m_strData[m_uLookPos] == '.' && IsDigit(m_strData[m_uLookPos + 1]))
            {
                ++m_uLookPos;
                double dFraction = 0.0;
                double dWeight = 0.1;
                while (m_uLookPos < len && IsDigit(m_strData[m_uLookPos]))
                {
                    dFraction += dWeight * double(m_strData[m_uLookPos++] - '0');
                    dWeight /= 10.0;
                }
                dValue += dFraction;
            }
            m_dNumToken = dValue;
            return NUM;
        }

        if (IsLetter(c))
        {
            const size_t start = m_uLookPos;
            while (m_uLookPos < len && IsLetter(m_strData[m_uLookPos]))
                ++m_uLookPos;
            const std::string_view name(m_strData.data() + start, m_uLookPos - start);
            int iPos = Find(name);
            // An unknown name becomes a variable with value 0 until SetVar changes it; a repeated
            // name finds the same symbol.
            if (iPos < 0)
                iPos = Insert(name, ID);
            m_iSymbol = iPos;
            return m_kVct_pkSymbol[size_t(iPos)]->m_iType;
        }

        ++m_uLookPos;
        const auto code = static_cast<unsigned char>(c);
        // Characters from 32 up cannot collide with the token values, which end at 27. A line feed
        // is 10 and would otherwise read as ID.
        return code < 32 ? BAD_CHAR : int(code);
    }
    return FINISH;
}

// On a mismatch the look-ahead stays where it is and the error is recorded; callers run on, and
// their loops stop at m_bError.
void CPoly::Match(int iToken)
{
    if (m_iLookAhead == iToken)
    {
        m_iLookAhead = Lexan();
        return;
    }
    m_bError = true;
    m_uErrorPos = m_uLookPos;
}

void CPoly::Emit(int iToken)
{
    m_kVct_iCode.push_back(iToken);
}

void CPoly::Expr()
{
    // The parser recurses through Expr, so counting here limits brackets and function calls alike.
    if (m_iDepth >= kMaxNesting)
    {
        m_bError = true;
        m_uErrorPos = m_uLookPos;
        return;
    }
    ++m_iDepth;

    // A leading sign reads as 0 plus or 0 minus what follows: step back onto the sign and take a 0 first.
    if (m_iLookAhead == '+' || m_iLookAhead == '-')
    {
        // Lexan has just consumed the sign as a single character, so one step back lands on it.
        // "-2^2" thus becomes 0 2 2 ^ -, which is -4. This applies at the start of an expression,
        // so "2*-3" is an error.
        --m_uLookPos;
        m_iLookAhead = NUM;
        m_dNumToken = 0.0;
    }

    Term();
    while (!m_bError)
    {
        // A closing bracket or comma belongs to the Factor call that opened the bracket, which
        // matches it after this returns.
        if (m_iLookAhead == FINISH || m_iLookAhead == ')' || m_iLookAhead == ',')
            break;
        if (m_iLookAhead == '+' || m_iLookAhead == '-')
        {
            const int iOperator = m_iLookAhead;
            Match(iOperator);
            Term();
            // Emitting after the right-hand term makes the operators group from the left: "7-2+1"
            // becomes 7 2 - 1 + and gives 6.
            Emit(iOperator == '+' ? PLUS : MINUS);
        }
        else
        {
            m_bError = true;
            m_uErrorPos = m_uLookPos;
        }
    }
    --m_iDepth;
}

void CPoly::Term()
{
    Power();
    while (!m_bError && (m_iLookAhead == '*' || m_iLookAhead == '/' || m_iLookAhead == '%'))
    {
        const int iOperator = m_iLookAhead;
        Match(iOperator);
        Power();
        Emit(iOperator == '*' ? MUL : iOperator == '/' ? DIV : MOD);
    }
}

// The loop groups powers from the left: "2^3^2" is (2^3)^2, or 64, not 2^9.
void CPoly::Power()
{
    Factor();
    while (!m_bError && m_iLookAhead == '^')
    {
        Match('^');
        Factor();
        Emit(POW);
    }
}

void CPoly::Factor()
{
    const int iToken = m_iLookAhead;
    switch (iToken)
    {
    case ROOT:
    case COS:
    case SIN:
    case TAN:
    case CSC:
    case SEC:
    case COT:
    case LN:
    case LOG10:
    case ABS:
    case FLOOR:
        // The function's code is emitted after its arguments, as postfix order needs, so iToken
        // has to be kept while Match moves the look-ahead on.
        Match(iToken);
        Match('(');
        Expr();
        Match(')');
        Emit(iToken);
        break;
    case LOG:
    case MIN:
    case MAX:
    case IRAND:
    case FRAND:
    case MOD:
        Match(iToken);
        Match('(');
        Expr();
        Match(',');
        Expr();
        Match(')');
        Emit(iToken);
        break;
    case NUM:
        Emit(NUM);
        // Stored before Match, which reads the next token and may overwrite m_dNumToken; the
        // symbol position below is emitted early for the same reason.
        m_kVct_dNumber.push_back(m_dNumToken);
        Match(NUM);
        break;
    case ID:
        Emit(ID);
        Emit(m_iSymbol);
        Match(ID);
        break;
    case '(':
        Match('(');
        Expr();
        Match(')');
        break;
    // The text may end where an operand is due. Nothing is emitted, so "2+" leaves PLUS with one
    // value and Eval answers 0.
    case FINISH:
        break;
    default:
        m_bError = true;
        m_uErrorPos = m_uLookPos;
        break;
    }
}

// Replays the code counting values instead of computing them. "1+2*3" is 1 2 3 * +, with depths 1,
// 2, 3, 2, 1, so it needs three places.
bool CPoly::CheckStackDepth()
{
    size_t depth = 0;
    for (size_t i = 0; i < m_kVct_iCode.size(); ++i)
    {
        const int iCode = m_kVct_iCode[i];
        if (iCode == NUM || iCode == ID)
        {
            ++depth;
            // Steps over the symbol position, which would otherwise be taken for a code.
            if (iCode == ID)
                ++i;
        }
        else
        {
            // A missing operand is left to Eval, which answers 0.
            const size_t arity = size_t(Arity(iCode));
            // Taking the larger of the two first keeps the unsigned subtraction from wrapping:
            // depth 1 with arity 2 gives 2 - 2 + 1 = 1.
            depth = std::max(depth, arity) - arity + 1;
        }
        if (depth > MAX_STACK_VALUES)
        {
            m_bError = true;
            m_uErrorPos = m_strData.size();
            return false;
        }
    }
    return true;
}

bool CPoly::Analyze(const char* c_szText)
{
    // Null keeps the text given earlier through SetStr.
    if (c_szText)
        SetStr(c_szText);
    if (m_strData.empty())
        return true;

    // A second analysis starts from nothing rather than appending to the earlier code.
    Clear();
    m_bError = false;
    m_uErrorPos = 0;
    m_uLookPos = 0;
    m_iDepth = 0;
    m_iLookAhead = Lexan();
    Expr();
    if (!m_bError)
        CheckStackDepth();
    // A text of blanks parses without an error but emits nothing, and counts as a failure.
    return !m_bError && !m_kVct_iCode.empty();
}

int CPoly::GetVarCount() const
{
    return int(m_kVct_pkSymbol.size()) - m_iBuiltinCount;
}

// Variables are numbered in the order they first appear in the formula. The pointer is good until
// the next analysis destroys the symbols; an index out of range gives an empty name.
const char* CPoly::GetVarName(int i) const
{
    if (i < 0 || i >= GetVarCount())
        return "";
    return m_kVct_pkSymbol[size_t(m_iBuiltinCount + i)]->m_strName.c_str();
}

bool CPoly::SetVar(std::string_view name, double dValue)
{
    if (m_bError)
        return false;
    const int iPos = Find(name);
    if (iPos < 0)
        return false;
    m_kVct_pkSymbol[size_t(iPos)]->m_dVal = dValue;
    return true;
}

// Walks the code once, pushing values and replacing operands with results. With IRAND or FRAND in
// the formula, two calls may differ.
double CPoly::Eval() const
{
    if (m_bError)
        return 0.0;

    std::array<double, MAX_STACK_VALUES> stack;
    size_t top = 0;
    size_t uNumber = 0;

    // Each operation answers its value, or nothing for a value error, which makes the whole result 0.
    auto apply = [this](int iCode, double a, double b) -> std::optional<double>
    {
        switch (iCode)
        {
        case PLUS:
            return a + b;
        case MINUS:
            return a - b;
        case MUL:
            return a * b;
        case DIV:
            if (b == 0.0)
                return std::nullopt;
            return a / b;
        case POW:
            return std::pow(a, b);
        case MOD:
            if (b == 0.0)
                return std::nullopt;
            // fmod takes the sign of the first operand, so (0-7)%3 is -1.
            return std::fmod(a, b);
        case ROOT:
            if (b < 0.0)
                return std::nullopt;
            return std::sqrt(b);
        case COS:
            return std::cos(b);
        case SIN:
            return std::sin(b);
        case TAN:
            if (std::cos(b) == 0.0)
                return std::nullopt;
            return std::tan(b);
        case CSC:
            if (std::sin(b) == 0.0)
                return std::nullopt;
            return 1.0 / std::sin(b);
        case SEC:
            if (std::cos(b) == 0.0)
                return std::nullopt;
            return 1.0 / std::cos(b);
        case COT:
            if (std::sin(b) == 0.0)
                return std::nullopt;
            return std::cos(b) / std::sin(b);
        case LOG:
            // The base comes first: log(2, 8) is ln 8 / ln 2 = 3. Base 1 is refused because its
            // logarithm, the divisor, is 0.
            if (b <= 0.0 || a <= 0.0 || a == 1.0)
                return std::nullopt;
            return std::log(b) / std::log(a);
        case LN:
            if (b <= 0.0)
                return std::nullopt;
            return std::log(b);
        case LOG10:
            if (b <= 0.0)
                return std::nullopt;
            return std::log10(b);
        case ABS:
            return std::fabs(b);
        case FLOOR:
            return std::floor(b);
        case MIN:
            return a < b ? a : b;
        case MAX:
            return a > b ? a : b;
        case IRAND:
            // A forced bound is returned as it stands, without the rounding of the random case.
            if (m_iRandomType == RANDOM_TYPE_FORCE_MIN)
                return a;
            if (m_iRandomType == RANDOM_TYPE_FORCE_MAX)
                return b;
            {
                // The span wraps as the original's 32-bit arithmetic did.
                const auto span = int32_t(int64_t(Truncate(b - a + 0.5)) + 1);
                // For irand(1, 6) the span is 5 + 1 = 6 and the rounded lower bound 1; a unit
                // value of 0.5 gives 0.5 * 6 + 1 = 4, and values just under 1 give 6.
                return double(Truncate(RandomUnit() * double(span) + double(Truncate(a + 0.5))));
            }
        case FRAND:
            // The forced modes do not reach this one: it draws a value whatever m_iRandomType
            // says.
            return a + RandomUnit() * (b - a);
        default:
            return std::nullopt;
        }
    };

    for (size_t i = 0; i < m_kVct_iCode.size(); ++i)
    {
        const int iCode = m_kVct_iCode[i];
        if (iCode == NUM || iCode == ID)
        {
            double dValue;
            if (iCode == NUM)
            {
                if (uNumber >= m_kVct_dNumber.size())
                    return 0.0;
                dValue = m_kVct_dNumber[uNumber++];
            }
            else
            {
                if (++i >= m_kVct_iCode.size())
                    return 0.0;
                const int iPos = m_kVct_iCode[i];
                if (iPos < 0 || size_t(iPos) >= m_kVct_pkSymbol.size())
                    return 0.0;
                dValue = m_kVct_pkSymbol[size_t(iPos)]->m_dVal;
            }
            if (top >= stack.size())
                return 0.0;
            stack[top++] = dValue;
            continue;
        }

        const int arity = Arity(iCode);
        if (arity == 0 || top < size_t(arity))
            return 0.0;
        // The right operand was pushed last and is on top: for "7-2", b is 2 and a is 7. Functions
        // of one argument find it in b.
        const double b = stack[top - 1];
        const double a = arity == 2 ? stack[top - 2] : 0.0;
        top -= size_t(arity);
        const std::optional<double> result = apply(iCode, a, b);
        if (!result)
            return 0.0;
        stack[top++] = *result;
    }

    if (top == 0)
        return 0.0;
    const double dResult = stack[top - 1];
    // Beyond the float range the rounding goes to infinity, said explicitly since the conversion itself is undefined.
    if (dResult > double(FLT_MAX))
        return HUGE_VAL;
    if (dResult < -double(FLT_MAX))
        return -HUGE_VAL;
    // Going through float drops the extra digits of the double: 0.1 comes back as about
    // 0.10000000149. NaN fails both range tests above and stays NaN.
    return double(float(dResult));
}
