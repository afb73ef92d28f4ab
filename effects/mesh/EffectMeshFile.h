#pragma once
// The effect mesh file (".tde"): sub-meshes of textured triangles, animated frame by frame. Two layouts: the first
// ("EffectData") stores the counts once per sub-mesh, the second ("TDEData002") once per frame with a flag byte.
#include "platform/Types.h"
#include "platform/d3d/D3DX8Math.h"

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

inline constexpr size_t c_uEffectMeshTagSize = 11;
inline constexpr size_t c_uEffectMeshHeaderSize = c_uEffectMeshTagSize + 4 + 4;
inline constexpr size_t c_uEffectMeshNameSize = 32;
inline constexpr size_t c_uEffectMeshTextureNameSize = 128;
inline constexpr char c_szEffectMeshTagFirst[c_uEffectMeshTagSize] = "EffectData";
inline constexpr char c_szEffectMeshTagSecond[c_uEffectMeshTagSize] = "TDEData002";

// One corner of a drawn triangle: position and texture coordinates (v as drawn, the stored v negated).
struct SEffectMeshVertex
{
    D3DXVECTOR3 position;
    float u;
    float v;
};
static_assert(sizeof(SEffectMeshVertex) == 20);

struct SEffectFrameData
{
    BYTE byChangedFrame = 0; // as stored by the second layout; not drawn
    float fVisibility = 1.0f;
    DWORD dwVertexCount = 0;
    DWORD dwTextureVertexCount = 0;
    DWORD dwIndexCount = 0;
    // A non-indexed triangle list, one vertex per stored index.
    std::vector<SEffectMeshVertex> textureVertexVector;
};

struct SEffectMeshFileMesh
{
    std::array<char, c_uEffectMeshNameSize> szObjectName{}; // as stored, not always terminated
    std::string strDiffuseMapFileName;                      // up to the first NUL of its field
    std::vector<SEffectFrameData> EffectFrameDataVector;
};

struct SEffectMeshFile
{
    DWORD dwMeshCount = 0;
    DWORD dwFrameCount = 0;
    std::vector<SEffectMeshFileMesh> meshes;
};

// False for an unknown tag, a count larger than the bytes that follow, an index not below its array's count, or
// data ending early. Counts are checked against the bytes left before anything is allocated for them.
bool ReadEffectMeshFile(std::span<const BYTE> bytes, SEffectMeshFile* pFile);
