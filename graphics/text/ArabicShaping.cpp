#include "graphics/text/ArabicShaping.h"

#include <array>

namespace
{
constexpr char16_t c_wchFirstLetter = 0x0621;
constexpr char16_t c_wchLastLetter = 0x064A;
constexpr char16_t c_wchLam = 0x0644;
constexpr char16_t c_wchTatweel = 0x0640;

enum EJoining : unsigned char
{
    JOIN_NONE,     // no forms at all
    JOIN_ISOLATED, // only the isolated form
    JOIN_RIGHT,    // isolated and final: joins to the letter before it only
    JOIN_DUAL,     // isolated, final, initial, medial
};

struct SLetter
{
    char16_t wchIsolated;
    EJoining eJoining;
};

// U+0621 to U+064A. Presentation Forms-B lists each letter's forms in the order isolated, final, initial, medial.
constexpr std::array<SLetter, c_wchLastLetter - c_wchFirstLetter + 1> c_aLetters = {{
    {0xFE80, JOIN_ISOLATED}, // hamza
    {0xFE81, JOIN_RIGHT},    // alef with madda above
    {0xFE83, JOIN_RIGHT},    // alef with hamza above
    {0xFE85, JOIN_RIGHT},    // waw with hamza above
    {0xFE87, JOIN_RIGHT},    // alef with hamza below
    {0xFE89, JOIN_DUAL},     // yeh with hamza above
    {0xFE8D, JOIN_RIGHT},    // alef
    {0xFE8F, JOIN_DUAL},     // beh
    {0xFE93, JOIN_RIGHT},    // teh marbuta
    {0xFE95, JOIN_DUAL},     // teh
    {0xFE99, JOIN_DUAL},     // theh
    {0xFE9D, JOIN_DUAL},     // jeem
    {0xFEA1, JOIN_DUAL},     // hah
    {0xFEA5, JOIN_DUAL},     // khah
    {0xFEA9, JOIN_RIGHT},    // dal
    {0xFEAB, JOIN_RIGHT},    // thal
    {0xFEAD, JOIN_RIGHT},    // reh
    {0xFEAF, JOIN_RIGHT},    // zain
    {0xFEB1, JOIN_DUAL},     // seen
    {0xFEB5, JOIN_DUAL},     // sheen
    {0xFEB9, JOIN_DUAL},     // sad
    {0xFEBD, JOIN_DUAL},     // dad
    {0xFEC1, JOIN_DUAL},     // tah
    {0xFEC5, JOIN_DUAL},     // zah
    {0xFEC9, JOIN_DUAL},     // ain
    {0xFECD, JOIN_DUAL},     // ghain
    {0, JOIN_NONE},          {0, JOIN_NONE}, {0, JOIN_NONE},
    {0, JOIN_NONE},          {0, JOIN_NONE}, {0x0640, JOIN_ISOLATED}, // tatweel
    {0xFED1, JOIN_DUAL},                                              // feh
    {0xFED5, JOIN_DUAL},                                              // qaf
    {0xFED9, JOIN_DUAL},                                              // kaf
    {0xFEDD, JOIN_DUAL},                                              // lam
    {0xFEE1, JOIN_DUAL},                                              // meem
    {0xFEE5, JOIN_DUAL},                                              // noon
    {0xFEE9, JOIN_DUAL},                                              // heh
    {0xFEED, JOIN_RIGHT},                                             // waw
    {0xFEEF, JOIN_RIGHT},                                             // alef maksura
    {0xFEF1, JOIN_DUAL},                                              // yeh
}};

// Lam followed by alef with madda, hamza above, hamza below, plain: isolated form (the final one is the next).
char16_t LamAlefIsolated(char16_t wchAlef)
{
    switch (wchAlef)
    {
    case 0x0622:
        return 0xFEF5;
    case 0x0623:
        return 0xFEF7;
    case 0x0625:
        return 0xFEF9;
    case 0x0627:
        return 0xFEFB;
    default:
        return 0;
    }
}

bool HasForm(char16_t wch, arabic::EForm eForm)
{
    return arabic::GetForm(wch, eForm) != 0;
}

bool JoinsForward(char16_t wch)
{
    return arabic::IsArabicLetter(wch) && (HasForm(wch, arabic::FORM_INITIAL) || HasForm(wch, arabic::FORM_MEDIAL));
}

bool JoinsBackward(char16_t wch)
{
    return wch == c_wchTatweel ||
           (arabic::IsArabicLetter(wch) && (HasForm(wch, arabic::FORM_MEDIAL) || HasForm(wch, arabic::FORM_FINAL)));
}
} // namespace

namespace arabic
{
char16_t GetForm(char16_t wch, EForm eForm)
{
    if (!IsArabicLetter(wch))
        return 0;
    const SLetter& letter = c_aLetters[wch - c_wchFirstLetter];
    switch (letter.eJoining)
    {
    case JOIN_ISOLATED:
        return eForm == FORM_ISOLATED ? letter.wchIsolated : 0;
    case JOIN_RIGHT:
        if (eForm == FORM_ISOLATED)
            return letter.wchIsolated;
        return eForm == FORM_FINAL ? char16_t(letter.wchIsolated + 1) : 0;
    case JOIN_DUAL:
        switch (eForm)
        {
        case FORM_ISOLATED:
            return letter.wchIsolated;
        case FORM_FINAL:
            return char16_t(letter.wchIsolated + 1);
        case FORM_INITIAL:
            return char16_t(letter.wchIsolated + 2);
        case FORM_MEDIAL:
            return char16_t(letter.wchIsolated + 3);
        }
        return 0;
    default:
        return 0;
    }
}

bool IsArabicLetter(char16_t wch)
{
    return wch >= c_wchFirstLetter && wch <= c_wchLastLetter;
}

bool IsPresentationForm(char16_t wch)
{
    return (wch >= 0xFB50 && wch <= 0xFDFF) || (wch >= 0xFE70 && wch <= 0xFEFF) || wch == 8;
}

bool IsNeutral(char16_t wch)
{
    return (wch >= 32 && wch <= 47) || (wch >= 58 && wch <= 64) || (wch >= 91 && wch <= 96) ||
           (wch >= 123 && wch <= 126);
}

bool IsSpaceOrTab(char16_t wch)
{
    return wch == 32 || wch == 9;
}

bool IsTransparentMark(char16_t wch)
{
    return (wch >= 0x064B && wch <= 0x0655) || wch == 0x0670 || (wch >= 0x06D6 && wch <= 0x06DC) ||
           (wch >= 0x06DF && wch <= 0x06E4) || wch == 0x06E7 || wch == 0x06E8 || (wch >= 0x06EA && wch <= 0x06ED);
}
} // namespace arabic

int ShapeArabicText(const char16_t* c_pwszSrc, int iCount, char16_t* pwszDst)
{
    int written = 0;
    for (int j = 0; j < iCount; ++j)
    {
        const char16_t a = c_pwszSrc[j];
        if (!arabic::IsArabicLetter(a))
        {
            pwszDst[written++] = a;
            continue;
        }

        int back = j - 1;
        while (back >= 0 && arabic::IsTransparentMark(c_pwszSrc[back]))
            --back;
        const bool previousJoins = back >= 0 && JoinsForward(c_pwszSrc[back]);

        int next = j + 1;
        while (next < iCount && arabic::IsTransparentMark(c_pwszSrc[next]))
            ++next;
        const bool nextJoins = next < iCount && JoinsBackward(c_pwszSrc[next]);

        // The ligature only for an alef right after the lam; with marks between them both keep their own forms.
        if (a == c_wchLam && next == j + 1 && nextJoins && LamAlefIsolated(c_pwszSrc[next]))
        {
            const char16_t ligature = LamAlefIsolated(c_pwszSrc[next]);
            pwszDst[written++] = previousJoins ? char16_t(ligature + 1) : ligature;
            ++j;
            continue;
        }

        arabic::EForm form = arabic::FORM_ISOLATED;
        if (previousJoins && nextJoins && HasForm(a, arabic::FORM_MEDIAL))
            form = arabic::FORM_MEDIAL;
        else if (previousJoins && HasForm(a, arabic::FORM_FINAL))
            form = arabic::FORM_FINAL;
        else if (nextJoins && HasForm(a, arabic::FORM_INITIAL))
            form = arabic::FORM_INITIAL;
        pwszDst[written++] = arabic::GetForm(a, form);
    }
    return written;
}

char16_t MirrorBracket(char16_t wch)
{
    switch (wch)
    {
    case u'(':
        return u')';
    case u')':
        return u'(';
    case u'<':
        return u'>';
    case u'>':
        return u'<';
    case u'[':
        return u']';
    case u']':
        return u'[';
    case u'{':
        return u'}';
    case u'}':
        return u'{';
    default:
        return wch;
    }
}

bool EndsWithPresentationForm(const char16_t* c_pwszText, int iIndex)
{
    for (int i = iIndex; i >= 1; --i)
        if (!arabic::IsSpaceOrTab(c_pwszText[i]))
            return arabic::IsPresentationForm(c_pwszText[i]);
    return false;
}
