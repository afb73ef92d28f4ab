#pragma once
// The states that change the generated program of the fixed-function pipeline. Everything else reaches the program
// as uniform values, so programs stay few and are compiled once per key.
#include "platform/Types.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace platform::d3d::gl
{
constexpr int MAX_STAGES = 8;
constexpr int MAX_LIGHTS = 8;

// Fog modes as the program sees them.
enum EFogKind : uint8_t
{
    FOG_OFF = 0,
    // The vertex's specular alpha is the fog factor (pre-lit or pre-transformed vertices).
    FOG_SPECULAR_ALPHA,
    FOG_VERTEX_EXP,
    FOG_VERTEX_EXP2,
    FOG_VERTEX_LINEAR,
    FOG_TABLE_EXP,
    FOG_TABLE_EXP2,
    FOG_TABLE_LINEAR,
};

struct SStageKey
{
    uint8_t colorOp;
    uint8_t colorArg[3]; // arg0, arg1, arg2
    uint8_t alphaOp;
    uint8_t alphaArg[3];
    uint8_t resultToTemp;
    uint8_t hasTexture;
    // Which coordinates feed the sampler: a set of the vertex (0..7, 8 = none) or a generated vector (texGen 1..3).
    uint8_t texCoordSet;
    uint8_t texGen;
    // Texture transform: the count of output components (0 = off) and whether they are divided by the last.
    uint8_t transformCount;
    uint8_t projected;
};

struct SProgramKey
{
    uint8_t rhw;
    uint8_t normal;
    uint8_t diffuse;
    uint8_t specular;
    uint8_t texSets;
    std::array<uint8_t, MAX_STAGES> texSize;
    uint8_t lighting;
    // Material sources after the colour-vertex rule: 0 material, 1 vertex diffuse, 2 vertex specular.
    uint8_t diffuseSource;
    uint8_t ambientSource;
    uint8_t specularSource;
    uint8_t emissiveSource;
    uint8_t specularEnable;
    uint8_t localViewer;
    uint8_t normalize;
    uint8_t fog;
    uint8_t rangeFog;
    uint8_t flat;
    // D3DCMPFUNC, or 0 without alpha testing.
    uint8_t alphaFunc;
    uint8_t stageCount;
    std::array<SStageKey, MAX_STAGES> stages;

    std::string Bytes() const { return std::string(reinterpret_cast<const char*>(this), sizeof(*this)); }
    bool operator==(const SProgramKey& other) const { return std::memcmp(this, &other, sizeof(*this)) == 0; }
};

struct SProgramSource
{
    std::string vertex;
    std::string fragment;
};

// The program's uniform block, laid out as std140 declares it. Matrices are the D3D matrices as stored: row-major
// matrices read column-major are their transpose, so the shaders' M * v is D3D's v * M.
struct SLightBlock
{
    float diffuse[4];
    float specular[4];
    float ambient[4];
    float position[4];    // camera space; w: type (1 point, 2 spot, 3 directional)
    float direction[4];   // camera space, normalised
    float attenuation[4]; // a0, a1, a2, range
    float spot[4];        // falloff, cos(theta / 2), cos(phi / 2)
};

struct SUniformBlock
{
    float worldView[16];
    float worldViewProjection[16];
    float normalMatrix[16];
    float textureMatrix[MAX_STAGES][16];
    // x, y, width, height of the viewport in pixels.
    float viewport[4];
    float materialDiffuse[4];
    float materialAmbient[4];
    float materialSpecular[4];
    float materialEmissive[4];
    float globalAmbient[4];
    // power, fog start, fog end, fog density
    float misc[4];
    float fogColor[4];
    float textureFactor[4];
    // alpha reference (0..255), light count, table fog uses the eye depth (1) or the depth buffer's value (0)
    float misc2[4];
    SLightBlock lights[MAX_LIGHTS];
};

SProgramSource GenerateProgram(const SProgramKey& key);

// Clears the arguments a stage's operations do not read, so states left behind by earlier draws do not make a
// program of their own (each new program costs a compile at its first draw).
void DropUnusedArguments(SStageKey& stage);
} // namespace platform::d3d::gl
