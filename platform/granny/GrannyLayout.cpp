// Layouts, the member-by-name object conversion, name comparison and the log hook.
#include "platform/granny/GrannyInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

namespace
{
// Shared by every Log call; null until GrannySetLogCallback stores a function, and while it is
// null messages are dropped.
granny_log_function* s_pLogCallback = nullptr;

// Layouts of our own are short; a walk that finds no end member within this many stops.
constexpr int c_iMaxMembers = 64;

constexpr granny_data_type_definition Member(granny_member_type type, const char* name, int width)
{
    return {type, name, nullptr, width, 0};
}
constexpr granny_data_type_definition c_end = {GrannyEndMember, nullptr, nullptr, 0, 0};

constexpr granny_data_type_definition c_position = Member(GrannyReal32Member, "Position", 3);
constexpr granny_data_type_definition c_normal = Member(GrannyReal32Member, "Normal", 3);
constexpr granny_data_type_definition c_coordinates0 = Member(GrannyReal32Member, "TextureCoordinates0", 2);
constexpr granny_data_type_definition c_coordinates1 = Member(GrannyReal32Member, "TextureCoordinates1", 2);
constexpr granny_data_type_definition c_weights = Member(GrannyReal32Member, "BoneWeights", 4);
constexpr granny_data_type_definition c_bones = Member(GrannyUInt8Member, "BoneIndices", 4);

// Members sit back to back without padding: position at byte 0, normal at 12, coordinates at 24,
// 32 bytes in all. The second coordinate pair of s_rigid2 starts at 32 and makes it 40.
const granny_data_type_definition s_rigid1[] = {c_position, c_normal, c_coordinates0, c_end};
const granny_data_type_definition s_rigid2[] = {c_position, c_normal, c_coordinates0, c_coordinates1, c_end};
// Weights and bone indices come straight after the position, so the offsets are position 0,
// weights 12, bones 28, normal 32, coordinates 44, and the stride is 52.
const granny_data_type_definition s_deformable1[] = {c_position, c_weights, c_bones, c_normal, c_coordinates0, c_end};
const granny_data_type_definition s_deformable2[] = {c_position,     c_weights,      c_bones, c_normal,
                                                     c_coordinates0, c_coordinates1, c_end};

// Goes through double because it holds every float and every 32-bit integer exactly, so only
// WriteElement can lose precision. The memcpy calls matter: members lie at arbitrary byte offsets,
// and a cast pointer could be misaligned.
double ReadElement(const granny_data_type_definition& member, const uint8_t* p, int element)
{
    switch (member.Type)
    {
    case GrannyReal32Member:
    {
        float f;
        std::memcpy(&f, p + element * 4, 4);
        return f;
    }
    case GrannyInt32Member:
    {
        int32_t i;
        std::memcpy(&i, p + element * 4, 4);
        return i;
    }
    case GrannyUInt8Member:
        return p[element];
    default:
        return 0.0;
    }
}

// Numbers are converted by value, not rescaled: a weight of 0.5 written to a UInt8 member becomes
// 0, not 128.
void WriteElement(const granny_data_type_definition& member, uint8_t* p, int element, double value)
{
    switch (member.Type)
    {
    case GrannyReal32Member:
    {
        const float f = float(value);
        std::memcpy(p + element * 4, &f, 4);
        break;
    }
    case GrannyInt32Member:
    {
        int32_t i = 0;
        // Casting a double outside the range of int32_t is undefined, so the value is clamped
        // first and NaN or infinity becomes 0. For example 3e9 is stored as 2147483647, and -2.7
        // is cut to -2.
        if (std::isfinite(value))
            i = int32_t(std::clamp(value, double(std::numeric_limits<int32_t>::min()),
                                   double(std::numeric_limits<int32_t>::max())));
        std::memcpy(p + element * 4, &i, 4);
        break;
    }
    case GrannyUInt8Member:
        // Same rule for a byte: 300 gives 255, -4 gives 0, 1.9 gives 1.
        p[element] = std::isfinite(value) ? uint8_t(std::clamp(value, 0.0, 255.0)) : 0;
        break;
    default:
        break;
    }
}

// A width of zero or less stands for a single element, so a plain scalar member still has a size
// and is converted.
int Width(const granny_data_type_definition& member)
{
    return member.ArrayWidth > 0 ? member.ArrayWidth : 1;
}
} // namespace

const granny_data_type_definition GrannyPNT332VertexType[] = {c_position, c_normal, c_coordinates0, c_end};
const granny_data_type_definition GrannyPNTT3322VertexType[] = {c_position, c_normal, c_coordinates0, c_coordinates1,
                                                                c_end};

void GrannySetLogCallback(granny_log_function* Callback)
{
    s_pLogCallback = Callback;
}

// Sums the packed member sizes up to the end member; this is the stride the mesh and deformer code
// step by. A null layout gives 0, which callers use as a sign that there is nothing to do.
granny_int32 GrannyGetTotalTypeSize(const granny_data_type_definition* Type)
{
    int iSize = 0;
    for (int i = 0; Type && i < c_iMaxMembers && Type[i].Type != GrannyEndMember; ++i)
        iSize += granny::MemberSize(Type[i]);
    return iSize;
}

// The result is cleared before the other arguments are checked, so after a failed call it is empty
// rather than left over from an earlier search.
bool GrannyFindMatchingMember(const granny_data_type_definition* SourceType, const void* SourceObject,
                              const char* DestMemberName, granny_variant* Result)
{
    if (!Result)
        return false;
    *Result = {};
    if (!SourceType || !SourceObject || !DestMemberName)
        return false;
    int iOffset = 0;
    const granny_data_type_definition* pMember = granny::FindMember(SourceType, DestMemberName, &iOffset);
    if (!pMember)
        return false;
    // The layout from that member on with the object from that member on: a consistent pair whose first member is
    // the one asked for.
    Result->Type = pMember;
    // For the s_deformable1 layout, asking for "Normal" gives the object address plus 32.
    Result->Object = static_cast<const uint8_t*>(SourceObject) + iOffset;
    return true;
}

void GrannyConvertSingleObject(const granny_data_type_definition* SourceType, const void* SourceObject,
                               const granny_data_type_definition* DestType, void* DestObject)
{
    granny::ConvertObject(SourceType, SourceObject, DestType, DestObject);
}

namespace granny
{
void Log(const char* c_szFormat, ...)
{
    if (!s_pLogCallback)
        return;
    // A longer message is cut to 511 characters; vsnprintf still terminates it. The text lives on
    // the stack, so the callback must copy what it wants to keep.
    char szBuf[512];
    va_list args;
    va_start(args, c_szFormat);
    std::vsnprintf(szBuf, sizeof(szBuf), c_szFormat, args);
    va_end(args);
    s_pLogCallback(szBuf);
}

// Folds only the letters A to Z, so the outcome doesn't depend on the locale; other bytes must
// match exactly.
bool NamesEqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char ca = a[i], cb = b[i];
        if (ca >= 'A' && ca <= 'Z')
            ca = char(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = char(cb - 'A' + 'a');
        if (ca != cb)
            return false;
    }
    return true;
}

// A type not handled here takes no room. FindMember, GrannyGetTotalTypeSize and ConvertObject all
// measure with this method, so offsets and strides stay consistent with each other; a new member
// type must be added here and in ReadElement and WriteElement together.
int MemberSize(const granny_data_type_definition& member)
{
    switch (member.Type)
    {
    case GrannyReal32Member:
    case GrannyInt32Member:
        return 4 * Width(member);
    case GrannyUInt8Member:
        return Width(member);
    default:
        return 0;
    }
}

// The offset is the sum of the sizes of the members passed on the way. With two members of the
// same name the first wins. On a miss piOffset is left untouched, which Real32Offset relies on.
const granny_data_type_definition* FindMember(const granny_data_type_definition* pType, std::string_view name,
                                              int* piOffset)
{
    int iOffset = 0;
    for (int i = 0; pType && i < c_iMaxMembers && pType[i].Type != GrannyEndMember; ++i)
    {
        if (pType[i].Name && NamesEqualNoCase(pType[i].Name, name))
        {
            if (piOffset)
                *piOffset = iOffset;
            return &pType[i];
        }
        iOffset += MemberSize(pType[i]);
    }
    return nullptr;
}

// The destination layout drives the work: each of its members is looked up by name in the source,
// and what the source lacks is filled with zeros. Source members nobody asks for are ignored, so
// the two layouts may differ in order, type and width.
void ConvertObject(const granny_data_type_definition* pSourceType, const void* pvSource,
                   const granny_data_type_definition* pDestType, void* pvDest)
{
    if (!pDestType || !pvDest)
        return;
    const auto* pSource = static_cast<const uint8_t*>(pvSource);
    auto* pDest = static_cast<uint8_t*>(pvDest);
    for (int i = 0; i < c_iMaxMembers && pDestType[i].Type != GrannyEndMember; ++i)
    {
        const granny_data_type_definition& dest = pDestType[i];
        int iSourceOffset = 0;
        // With a null source no lookup is made, and the whole destination object is zeroed member
        // by member.
        const granny_data_type_definition* pFrom =
            (pSource && dest.Name) ? FindMember(pSourceType, dest.Name, &iSourceOffset) : nullptr;
        for (int e = 0; e < Width(dest); ++e)
        {
            // Surplus source elements are dropped and absent ones read as 0: from width 2 to width
            // 3 the third element becomes 0.
            const double value = (pFrom && e < Width(*pFrom)) ? ReadElement(*pFrom, pSource + iSourceOffset, e) : 0.0;
            WriteElement(dest, pDest, e, value);
        }
        pDest += MemberSize(dest);
    }
}

// Returns one of the static tables, so the pointer stays valid and must not be freed.
const granny_data_type_definition* MeshVertexType(bool bDeformable, bool bSecondCoordinates)
{
    if (bDeformable)
        return bSecondCoordinates ? s_deformable2 : s_deformable1;
    return bSecondCoordinates ? s_rigid2 : s_rigid1;
}

// Builds a rotation and puts the position in the fourth row, the place of the translation for
// Direct3D's row vectors. Multiplying on the right by a parent matrix therefore applies the local
// transform first.
D3DXMATRIX TransformMatrix(const granny_transform& transform)
{
    const D3DXQUATERNION q(transform.Orientation);
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &q);
    m._41 = transform.Position[0];
    m._42 = transform.Position[1];
    m._43 = transform.Position[2];
    return m;
}
} // namespace granny

granny_texture* GrannyGetMaterialTextureByType(const granny_material* Material, granny_int32 Type)
{
    if (!Material)
        return nullptr;
    // The first entry of the type ends the search, even if its texture pointer is null.
    for (granny_int32 i = 0; i < Material->TextureCount; ++i)
        if (Material->Textures[i].Type == Type)
            return Material->Textures[i].Texture;
    return nullptr;
}
