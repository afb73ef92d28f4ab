#include "features/skill/AffectFormat.h"

#include "foundation/text/CheckedFormat.h"

std::string FormatAffectText(std::string_view format, double dMin, double dMax)
{
    return FormatCheckedFloats(format, dMin, dMax);
}
