#include "tools/mapmaker/ScenicMap.h"

#include "platform/tree/TreeFormat.h"
#include "tools/mapmaker/MapBytes.h"
#include "tools/modelmaker/ModelBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace mapmaker
{
namespace
{
constexpr unsigned c_uCells = 128;     // height cells a terrain each way
constexpr unsigned c_uAttrCells = 256; // attribute cells a terrain each way, after a header of three words
constexpr unsigned c_uAttrHeader = 6;
constexpr uint8_t c_byAttrWater = 2;
constexpr float c_fCellSize = 200.0f;  // world units a cell (the setting's CellScale)
constexpr float c_fHeightScale = 0.5f; // world units a height step (the setting's HeightScale)
constexpr unsigned c_uTexture = 256;
// The minimap's picture: a pixel a cell, as fine as the ground's kinds are painted.
constexpr unsigned c_uMiniMap = c_uCells;
constexpr double c_dTwoPi = 6.283185307179586;
// The house by the clearing: where it stands (pixels), its turn in degrees and its roof's half size.
constexpr float c_fHouseX = c_fScenicCentreX - 1300.0f, c_fHouseY = c_fScenicCentreY - 1500.0f;
constexpr int c_iHouseYaw = 15;
constexpr float c_fRoofHalfX = 460.0f, c_fRoofHalfY = 370.0f;

enum EGround
{
    GROUND_GRASS = 1,
    GROUND_EARTH,
    GROUND_ROCK,
    GROUND_SAND,
    GROUND_COUNT = GROUND_SAND,
};

struct SColour
{
    float r, g, b;
};

SColour Mix(const SColour& a, const SColour& b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

uint8_t Byte(float f)
{
    return uint8_t(std::clamp(f, 0.0f, 255.0f));
}

// Value noise on a lattice that repeats every period cells, so textures tile without seams.
class CNoise
{
public:
    explicit CNoise(uint32_t seed) : m_seed(seed * 0x9E3779B9u + 0x7F4A7C15u) {}

    float Lattice(int x, int y, int period) const
    {
        if (period > 0)
        {
            x = ((x % period) + period) % period;
            y = ((y % period) + period) % period;
        }
        uint32_t h = uint32_t(x) * 0x8DA6B343u ^ uint32_t(y) * 0xD8163841u ^ m_seed;
        h ^= h >> 13;
        h *= 0x5BD1E995u;
        h ^= h >> 15;
        return float(h & 0xFFFFFF) / float(0x1000000);
    }

    // Smooth noise in 0..1 at (x, y) in lattice cells.
    float At(float x, float y, int period = 0) const
    {
        const int ix = int(std::floor(x)), iy = int(std::floor(y));
        const float fx = x - float(ix), fy = y - float(iy);
        const float sx = fx * fx * (3.0f - 2.0f * fx), sy = fy * fy * (3.0f - 2.0f * fy);
        const float a = Lattice(ix, iy, period), b = Lattice(ix + 1, iy, period);
        const float c = Lattice(ix, iy + 1, period), d = Lattice(ix + 1, iy + 1, period);
        return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
    }

    // Octaves of the noise, each twice as fine and half as strong; 0..1.
    float Fractal(float x, float y, int octaves, int period = 0) const
    {
        float sum = 0.0f, weight = 1.0f, total = 0.0f;
        for (int i = 0; i < octaves; ++i)
        {
            sum += At(x, y, period) * weight;
            total += weight;
            x *= 2.0f;
            y *= 2.0f;
            period *= 2;
            weight *= 0.5f;
        }
        return sum / total;
    }

private:
    uint32_t m_seed;
};

// The ground's height in height steps at (gx, gy), in cells from the map's corner: long low hills, a little
// roughness, rocky knolls, and a hollow for the lake ahead of the clearing.
class CGround
{
public:
    explicit CGround(uint32_t seed) : m_noise(seed), m_rocks(seed + 1) {}

    static constexpr float c_fLakeX = c_fScenicCentreX / c_fCellSize + 9.0f;
    static constexpr float c_fLakeY = c_fScenicCentreY / c_fCellSize - 14.0f;
    static constexpr float c_fLakeRadius = 16.0f; // cells

    float Height(float gx, float gy) const
    {
        float h = 16400.0f;
        h += 260.0f * float(1.0 - std::cos(gx * c_dTwoPi / 90.0)) +
             200.0f * float(1.0 - std::cos(gy * c_dTwoPi / 120.0));
        h += 260.0f * m_noise.Fractal(gx / 14.0f, gy / 14.0f, 4);
        // Knolls: the rock noise's peaks rise steeply.
        const float rock = std::max(0.0f, m_rocks.Fractal(gx / 10.0f, gy / 10.0f, 3) - 0.58f);
        h += 5000.0f * rock * rock;
        const float dx = gx - c_fLakeX, dy = gy - c_fLakeY;
        h -= 1000.0f * std::exp(-(dx * dx + dy * dy) / (2.0f * 6.5f * 6.5f));
        return h;
    }

    float WaterLevel() const { return Height(c_fLakeX, c_fLakeY) + 560.0f; }

    // World units of rise a world unit across.
    float Slope(float gx, float gy) const
    {
        const float dx = Height(gx + 0.5f, gy) - Height(gx - 0.5f, gy);
        const float dy = Height(gx, gy + 0.5f) - Height(gx, gy - 0.5f);
        return std::sqrt(dx * dx + dy * dy) * c_fHeightScale / c_fCellSize;
    }

    EGround Kind(float gx, float gy) const
    {
        const float h = Height(gx, gy);
        if (h < WaterLevel() + 45.0f && std::hypot(gx - c_fLakeX, gy - c_fLakeY) < c_fLakeRadius + 2.0f)
            return GROUND_SAND;
        if (Slope(gx, gy) > 0.32f)
            return GROUND_ROCK;
        // Bare earth on the higher ground and in patches the noise picks.
        const float patch = m_noise.Fractal(gx / 6.0f + 50.0f, gy / 6.0f, 2);
        if (patch > 0.66f || h > 17350.0f + 300.0f * patch)
            return GROUND_EARTH;
        return GROUND_GRASS;
    }

    // World z of the ground at a pixel position.
    float WorldZ(float px, float py) const { return Height(px / c_fCellSize, py / c_fCellSize) * c_fHeightScale; }

private:
    CNoise m_noise;
    CNoise m_rocks;
};

// The lake in the hollow: the height grid's corners (rounded as the height files hold them) lower than the level that
// join the deepest point, corner to corner, diagonals too; other low ground stays dry. A cell holds water when any
// of its corners is the lake's. The water's alpha follows the depth at each corner, so a dry cell then meets the
// water only at corners at or above the level, where that alpha is 0, and the surface fades out on the shore: cells
// marked by their middles alone left outer corners under water, and the shallows ended on the cells' edges.
class CLake
{
public:
    CLake(const CGround& c_rGround, unsigned uCellsX, unsigned uCellsY, bool hasWater)
        : m_rGround(c_rGround), m_lLevel(std::lround(c_rGround.WaterLevel())), m_uCornersX(uCellsX + 1),
          m_uCornersY(uCellsY + 1), m_corners(size_t(m_uCornersX) * m_uCornersY, false)
    {
        const auto IsLow = [&](unsigned x, unsigned y)
        { return std::lround(c_rGround.Height(float(x), float(y))) < m_lLevel; };
        const unsigned x0 = unsigned(std::lround(CGround::c_fLakeX)), y0 = unsigned(std::lround(CGround::c_fLakeY));
        if (!hasWater || x0 >= m_uCornersX || y0 >= m_uCornersY || !IsLow(x0, y0))
            return;
        std::vector<std::pair<unsigned, unsigned>> open = {{x0, y0}};
        m_corners[size_t(y0) * m_uCornersX + x0] = true;
        while (!open.empty())
        {
            const auto [x, y] = open.back();
            open.pop_back();
            for (unsigned ny = std::max(y, 1u) - 1; ny <= std::min(y + 1, m_uCornersY - 1); ++ny)
                for (unsigned nx = std::max(x, 1u) - 1; nx <= std::min(x + 1, m_uCornersX - 1); ++nx)
                    if (!m_corners[size_t(ny) * m_uCornersX + nx] && IsLow(nx, ny))
                    {
                        m_corners[size_t(ny) * m_uCornersX + nx] = true;
                        open.emplace_back(nx, ny);
                    }
        }
    }

    long Level() const { return m_lLevel; }

    // Cell (gx, gy) of the map, in cells from its corner.
    bool IsWetCell(unsigned gx, unsigned gy) const
    {
        if (gx + 1 >= m_uCornersX || gy + 1 >= m_uCornersY)
            return false;
        const size_t i = size_t(gy) * m_uCornersX + gx;
        return m_corners[i] || m_corners[i + 1] || m_corners[i + m_uCornersX] || m_corners[i + m_uCornersX + 1];
    }

    // A point under the water: in a cell of the lake, the ground there below the level.
    bool IsUnder(float gx, float gy) const
    {
        return gx >= 0.0f && gy >= 0.0f && IsWetCell(unsigned(gx), unsigned(gy)) &&
               m_rGround.Height(gx, gy) < float(m_lLevel);
    }

private:
    const CGround& m_rGround;
    long m_lLevel;
    unsigned m_uCornersX, m_uCornersY;
    std::vector<bool> m_corners;
};

SColour GroundColour(EGround eKind)
{
    switch (eKind)
    {
    case GROUND_GRASS:
        return {78, 128, 46};
    case GROUND_EARTH:
        return {124, 94, 62};
    case GROUND_ROCK:
        return {128, 124, 116};
    case GROUND_SAND:
        return {206, 186, 136};
    }
    return {0, 0, 0};
}

// 32-bit BGRA TGA, top row first.
TBytes Tga(unsigned uWidth, unsigned uHeight, const std::function<std::array<uint8_t, 4>(unsigned, unsigned)>& pixel)
{
    TBytes bytes(12, 0);
    bytes[2] = 2;
    Put16(bytes, uWidth);
    Put16(bytes, uHeight);
    bytes.push_back(32);
    bytes.push_back(0x28);
    bytes.reserve(bytes.size() + uWidth * uHeight * 4);
    for (unsigned y = 0; y < uHeight; ++y)
        for (unsigned x = 0; x < uWidth; ++x)
        {
            const auto bgra = pixel(x, y);
            bytes.insert(bytes.end(), bgra.begin(), bgra.end());
        }
    return bytes;
}

// One level of uncompressed A8R8G8B8 DDS.
TBytes Dds(unsigned uSize, const std::function<std::array<uint8_t, 4>(unsigned, unsigned)>& pixel)
{
    TBytes bytes;
    for (const uint32_t v : {0x20534444u, 124u, 0x100Fu, uSize, uSize, uSize * 4, 0u, 0u})
        Put32(bytes, v);
    for (int i = 0; i < 11; ++i)
        Put32(bytes, 0);
    for (const uint32_t v : {32u, 0x41u, 0u, 32u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u, 0x1000u})
        Put32(bytes, v);
    for (int i = 0; i < 4; ++i)
        Put32(bytes, 0);
    for (unsigned y = 0; y < uSize; ++y)
        for (unsigned x = 0; x < uSize; ++x)
        {
            const auto bgra = pixel(x, y);
            bytes.insert(bytes.end(), bgra.begin(), bgra.end());
        }
    return bytes;
}

std::array<uint8_t, 4> Pixel(const SColour& c, float fAlpha = 255.0f)
{
    return {Byte(c.b), Byte(c.g), Byte(c.r), Byte(fAlpha)};
}

// A tiling ground texture: the kind's colour shaded by coarse and fine noise, with the kind's own marks.
TBytes GroundTexture(EGround eKind, uint32_t seed)
{
    const CNoise noise(seed * 31 + uint32_t(eKind));
    const SColour base = GroundColour(eKind);
    return Tga(c_uTexture, c_uTexture,
               [&](unsigned x, unsigned y)
               {
                   const float u = float(x) / 16.0f, v = float(y) / 16.0f;
                   const float coarse = noise.Fractal(u, v, 4, 16);
                   const float fine = noise.At(float(x) / 2.0f, float(y) / 2.0f, 128);
                   float shade = 0.75f + 0.45f * coarse + 0.15f * (fine - 0.5f);
                   SColour c = base;
                   switch (eKind)
                   {
                   case GROUND_GRASS:
                       // Blades: short vertical streaks of lighter and darker green.
                       shade += 0.25f * (noise.At(float(x) / 1.5f, float(y) / 6.0f, 0) - 0.5f);
                       c = Mix(c, {150, 160, 60}, std::max(0.0f, coarse - 0.55f) * 1.5f);
                       break;
                   case GROUND_EARTH:
                       // Pebbles.
                       if (noise.Lattice(int(x) / 3, int(y) / 3, 0) > 0.96f)
                           c = {150, 140, 128};
                       break;
                   case GROUND_ROCK:
                       // Cracks along the noise's mid line.
                       if (std::fabs(noise.Fractal(u * 1.5f, v * 1.5f, 3, 24) - 0.5f) < 0.015f)
                           shade *= 0.55f;
                       break;
                   case GROUND_SAND:
                       shade = 0.9f + 0.2f * coarse + 0.12f * (fine - 0.5f);
                       break;
                   }
                   return Pixel({c.r * shade, c.g * shade, c.b * shade});
               });
}

// Clouds for the sky's screen blend: their brightness is their cover, black between them, alpha full.
TBytes CloudTexture(uint32_t seed)
{
    const CNoise noise(seed * 7 + 3);
    return Tga(c_uTexture, c_uTexture,
               [&](unsigned x, unsigned y)
               {
                   const float n = noise.Fractal(float(x) / 32.0f, float(y) / 32.0f, 5, 8);
                   const float a = std::clamp((n - 0.45f) * 4.0f, 0.0f, 1.0f);
                   return Pixel({a * 235.0f, a * 235.0f, a * 240.0f});
               });
}

std::string Environment()
{
    return "Reserved 0\r\n"
           "Group DirectionalLight\r\n{\r\n\tDirection 0.4 0.6 -0.7\r\n"
           "\tGroup Background\r\n\t{\r\n\t\tEnable 1\r\n\t\tDiffuse 1.0 0.96 0.88 1.0\r\n"
           "\t\tAmbient 0.45 0.45 0.5 1.0\r\n\t}\r\n"
           "\tGroup Character\r\n\t{\r\n\t\tEnable 1\r\n\t\tDiffuse 1.0 0.96 0.9 1.0\r\n"
           "\t\tAmbient 0.55 0.55 0.6 1.0\r\n\t}\r\n}\r\n"
           "Group Material\r\n{\r\n\tDiffuse 0.9 0.9 0.9 1.0\r\n\tAmbient 0.6 0.6 0.6 1.0\r\n"
           "\tEmissive 0.05 0.05 0.05 1.0\r\n}\r\n"
           "Group Fog\r\n{\r\n\tEnable 1\r\n\tIsDensity 0\r\n\tNearDistance 7000\r\n\tFarDistance 24000\r\n"
           "\tColor 0.74 0.83 0.93 1.0\r\n}\r\n"
           "Group Filter\r\n{\r\n\tEnable 0\r\n}\r\n"
           "Group SkyBox\r\n{\r\n\tbTextureRenderMode 0\r\n\tScale 3500 3500 3500\r\n"
           "\tGradientLevelUpper 2\r\n\tGradientLevelLower 1\r\n"
           "\tCloudScale 120000 120000\r\n\tCloudHeight 9000\r\n\tCloudTextureScale 3 3\r\n"
           "\tCloudSpeed 0.004 0.002\r\n\tCloudTextureFileName \"d:/quor work/environment/cloud.tga\"\r\n"
           "\tList CloudColor\r\n\t{\r\n\t\t1.0 1.0 1.0 0.9 1.0 1.0 1.0 0.9\r\n\t}\r\n"
           "\tList Gradient\r\n\t{\r\n"
           "\t\t0.16 0.36 0.72 1.0 0.30 0.52 0.84 1.0\r\n"
           "\t\t0.30 0.52 0.84 1.0 0.74 0.83 0.93 1.0\r\n"
           "\t\t0.74 0.83 0.93 1.0 0.60 0.66 0.60 1.0\r\n\t}\r\n}\r\n"
           "Group LensFlare\r\n{\r\n\tEnable 0\r\n}\r\n";
}

// A textured box of the mesh's one bone; the texture repeats every c_fRepeat units of each face.
void AddBox(modelmaker::SMesh& rMesh, const std::array<float, 3>& a, const std::array<float, 3>& b, float fRepeat)
{
    // Each pair of faces: the axis along the normal, then the two axes across it.
    static const int c_aFaces[3][3] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 1}};
    for (const auto& c_rFace : c_aFaces)
        for (int side = 0; side < 2; ++side)
        {
            const int n = c_rFace[0], s = c_rFace[1], t = c_rFace[2];
            const uint16_t first = uint16_t(rMesh.vertices.size());
            for (int corner = 0; corner < 4; ++corner)
            {
                const int cs = (corner == 1 || corner == 2) ? 1 : 0, ct = corner >= 2 ? 1 : 0;
                modelmaker::SVertex v;
                v.position[n] = side ? b[n] : a[n];
                v.position[s] = cs ? b[s] : a[s];
                v.position[t] = ct ? b[t] : a[t];
                v.normal[n] = side ? 1.0f : -1.0f;
                v.uv0[0] = (cs ? b[s] - a[s] : 0.0f) / fRepeat;
                v.uv0[1] = (ct ? 0.0f : b[t] - a[t]) / fRepeat;
                rMesh.vertices.push_back(v);
            }
            // One winding for all: the materials are two-sided.
            for (const int i : {0, 1, 2, 0, 2, 3})
                rMesh.indices.push_back(uint16_t(first + i));
        }
}

// A roof of two slopes and two gables over (x0, y0)-(x1, y1) from z0 up to the ridge along x at z1.
void AddRoof(modelmaker::SMesh& rMesh, float x0, float y0, float x1, float y1, float z0, float z1, float fRepeat)
{
    const float ym = (y0 + y1) * 0.5f;
    const auto Quad = [&](std::array<std::array<float, 3>, 4> p, std::array<float, 3> normal)
    {
        const uint16_t first = uint16_t(rMesh.vertices.size());
        const float width = std::hypot(p[1][0] - p[0][0], p[1][1] - p[0][1]);
        const float height = std::hypot(p[3][1] - p[0][1], p[3][2] - p[0][2]);
        const float uv[4][2] = {{0, height}, {width, height}, {width, 0}, {0, 0}};
        for (int i = 0; i < 4; ++i)
        {
            modelmaker::SVertex v;
            std::copy(p[i].begin(), p[i].end(), v.position);
            std::copy(normal.begin(), normal.end(), v.normal);
            v.uv0[0] = uv[i][0] / fRepeat;
            v.uv0[1] = uv[i][1] / fRepeat;
            rMesh.vertices.push_back(v);
        }
        for (const int i : {0, 1, 2, 0, 2, 3})
            rMesh.indices.push_back(uint16_t(first + i));
    };
    const float rise = z1 - z0, run = ym - y0, length = std::hypot(rise, run);
    Quad({{{x0, y0, z0}, {x1, y0, z0}, {x1, ym, z1}, {x0, ym, z1}}}, {0, -rise / length, run / length});
    Quad({{{x1, y1, z0}, {x0, y1, z0}, {x0, ym, z1}, {x1, ym, z1}}}, {0, rise / length, run / length});
    // Gables: a triangle each end, the last corner doubled.
    Quad({{{x0, y1, z0}, {x0, y0, z0}, {x0, ym, z1}, {x0, ym, z1}}}, {-1, 0, 0});
    Quad({{{x1, y0, z0}, {x1, y1, z0}, {x1, ym, z1}, {x1, ym, z1}}}, {1, 0, 0});
}

// A model of meshes that each take one material of their own (a texture beside the model file).
class CModel
{
public:
    modelmaker::SMesh& Mesh(const std::string& c_rName, const std::string& c_rTexture)
    {
        // Both sides drawn: a face wound either way shows.
        m_file.materials.push_back({c_rName, {{2, c_rTexture}}, {}, {{"Two-sided", true, 1, 0.0f}}});
        modelmaker::SMesh mesh;
        mesh.name = c_rName;
        mesh.bones = {{"root", {}, {}}};
        mesh.materials = {uint32_t(m_file.materials.size() - 1)};
        m_file.meshes.push_back(mesh);
        return m_file.meshes.back();
    }

    TBytes Write(const std::string& c_rName)
    {
        m_file.skeletons.push_back({c_rName, {{"root", -1, {0, 0, 0}, {0, 0, 0, 1}}}});
        modelmaker::SModel model{c_rName, 0, {}};
        for (size_t i = 0; i < m_file.meshes.size(); ++i)
        {
            modelmaker::SMesh& rMesh = m_file.meshes[i];
            rMesh.groups = {{0, 0, uint32_t(rMesh.indices.size() / 3)}};
            model.meshes.push_back(uint32_t(i));
        }
        m_file.models.push_back(model);
        modelmaker::ComputeBoneBoxes(m_file);
        const std::vector<uint8_t> bytes = modelmaker::WriteModelFile(m_file);
        return {bytes.begin(), bytes.end()};
    }

private:
    modelmaker::SModelFile m_file;
};

TBytes HouseModel()
{
    CModel model;
    AddBox(model.Mesh("walls", "plaster.tga"), {-400, -300, 0}, {400, 300, 330}, 200.0f);
    modelmaker::SMesh& rTimber = model.Mesh("timber", "wood.tga");
    for (const float x : {-400.0f, -130.0f, 130.0f, 400.0f})
        AddBox(rTimber, {x - 14, -312, 0}, {x + 14, 312, 330}, 100.0f);
    AddBox(rTimber, {-412, -312, 310}, {412, 312, 336}, 100.0f);
    AddBox(rTimber, {-60, -318, 0}, {60, -300, 210}, 100.0f);  // the door
    AddBox(rTimber, {230, 150, 380}, {300, 220, 620}, 100.0f); // the chimney
    AddRoof(model.Mesh("roof", "roof.tga"), -c_fRoofHalfX, -c_fRoofHalfY, c_fRoofHalfX, c_fRoofHalfY, 330, 560, 200.0f);
    return model.Write("house");
}

TBytes CrateModel()
{
    CModel model;
    AddBox(model.Mesh("crate", "wood.tga"), {-45, -45, 0}, {45, 45, 90}, 90.0f);
    return model.Write("crate");
}

TBytes PlasterTexture(uint32_t seed)
{
    const CNoise noise(seed + 11);
    return Tga(128, 128,
               [&](unsigned x, unsigned y)
               {
                   const float n = noise.Fractal(float(x) / 16.0f, float(y) / 16.0f, 3, 8);
                   const float s = 0.85f + 0.25f * n;
                   return Pixel({232 * s, 220 * s, 188 * s});
               });
}

TBytes WoodTexture(uint32_t seed)
{
    const CNoise noise(seed + 12);
    return Tga(128, 128,
               [&](unsigned x, unsigned y)
               {
                   // Grain along v, a dark seam between planks every 32 texels.
                   const float grain = noise.Fractal(float(x) / 3.0f, float(y) / 24.0f, 3, 0);
                   const float s = (x % 32 < 2 ? 0.5f : 1.0f) * (0.75f + 0.4f * grain);
                   return Pixel({112 * s, 74 * s, 42 * s});
               });
}

TBytes RoofTexture(uint32_t seed)
{
    const CNoise noise(seed + 13);
    return Tga(128, 128,
               [&](unsigned x, unsigned y)
               {
                   // Rows of tiles, each row offset by half a tile, darker at each tile's lower edge.
                   const unsigned row = y / 16, column = (x + (row % 2) * 8) / 16;
                   const float edge = float(y % 16) / 16.0f;
                   const float s = (0.7f + 0.35f * noise.Lattice(int(column), int(row), 0)) * (1.1f - 0.4f * edge);
                   return Pixel({168 * s, 64 * s, 44 * s});
               });
}

TBytes BarkTexture(uint32_t seed)
{
    const CNoise noise(seed + 14);
    return Dds(64,
               [&](unsigned x, unsigned y)
               {
                   const float s = 0.6f + 0.6f * noise.Fractal(float(x) / 2.0f, float(y) / 12.0f, 3, 32);
                   return Pixel({96 * s, 70 * s, 48 * s});
               });
}

// Leaf clusters: green blobs with clear gaps for the alpha test.
TBytes LeafTexture(uint32_t seed)
{
    const CNoise noise(seed + 15);
    return Dds(128,
               [&](unsigned x, unsigned y)
               {
                   const float n = noise.Fractal(float(x) / 8.0f, float(y) / 8.0f, 3, 16);
                   const float dx = float(x) / 64.0f - 1.0f, dy = float(y) / 64.0f - 1.0f;
                   const bool inside = n - 0.35f * (dx * dx + dy * dy) > 0.3f;
                   const float s = 0.6f + 0.7f * noise.At(float(x) / 3.0f, float(y) / 3.0f, 0);
                   return Pixel({50 * s, 118 * s, 38 * s}, inside ? 255.0f : 0.0f);
               });
}

std::string Tree(uint32_t seed, float fHeight, unsigned uLeaves, float fLeafSize)
{
    platform::tree::STreeDescription tree;
    tree.seed = seed;
    tree.trunkRadius = fHeight / 22.0f;
    tree.trunkHeight = fHeight;
    tree.branchLevels = 3;
    tree.frondLevels = 0;
    tree.leafLevels = 2;
    tree.leafCount = int(uLeaves);
    tree.leafSize = fLeafSize;
    tree.branchTexture = "bark.dds";
    tree.compositeTexture = "leaves.dds";
    tree.collision = {{platform::tree::ECollisionShape::Cylinder, {0, 0, 0}, {fHeight / 20.0f, fHeight * 0.6f, 0.0f}}};
    return platform::tree::WriteTree(tree);
}

struct SPlacement
{
    float px, py; // pixel position
    uint32_t dwCRC;
    int iYaw;
};

// Whether the house's roof covers the point (in cells), as seen from above: the minimap shows the house.
bool UnderRoof(float gx, float gy)
{
    // The area turns y over: the model's y runs against the pixels'.
    const float dx = gx * c_fCellSize - c_fHouseX, dy = c_fHouseY - gy * c_fCellSize;
    const double yaw = double(c_iHouseYaw) * c_dTwoPi / 360.0;
    const float lx = float(dx * std::cos(yaw) + dy * std::sin(yaw));
    const float ly = float(-dx * std::sin(yaw) + dy * std::cos(yaw));
    return std::fabs(lx) <= c_fRoofHalfX && std::fabs(ly) <= c_fRoofHalfY;
}
} // namespace

void MakeScenic(TFileMap& rFiles, const SMapOptions& c_rOptions)
{
    const CGround ground(c_rOptions.seed);
    const CLake lake(ground, c_rOptions.width * c_uCells, c_rOptions.height * c_uCells, c_rOptions.water);
    const std::string& c_rName = c_rOptions.name;

    // Ground textures, splatted by kind.
    std::string set = Format("TextureSet\r\nTextureCount %d\r\n", GROUND_COUNT);
    for (int i = GROUND_GRASS; i <= GROUND_COUNT; ++i)
    {
        const std::string file = Format("textureset/%s/ground%02d.tga", c_rName.c_str(), i);
        set += Format("Texture%03d \"%s\" 4.0 4.0 0.00 0.00 1 0 0\r\n", i, file.c_str());
        rFiles[file] = GroundTexture(EGround(i), c_rOptions.seed);
    }
    for (auto it = rFiles.begin(); it != rFiles.end();)
        it = it->first.rfind("textureset/" + c_rName + "/ground", 0) == 0 && it->first.find(".dds") != std::string::npos
                 ? rFiles.erase(it)
                 : std::next(it);
    rFiles["textureset/" + c_rName + ".txt"] = Text(set);

    for (unsigned ty = 0; ty < c_rOptions.height; ++ty)
        for (unsigned tx = 0; tx < c_rOptions.width; ++tx)
        {
            const std::string folder = c_rName + Format("/%06u/", tx * 1000 + ty);
            const float ox = float(tx * c_uCells), oy = float(ty * c_uCells);
            // Heights with a border of one cell before and two after, as the terrain reads them.
            TBytes height;
            for (unsigned y = 0; y < c_uCells + 3; ++y)
                for (unsigned x = 0; x < c_uCells + 3; ++x)
                    Put16(height, unsigned(std::lround(ground.Height(ox + float(x) - 1.0f, oy + float(y) - 1.0f))));
            rFiles[folder + "height.raw"] = height;
            // Two tiles a cell, with a border of one.
            TBytes tiles;
            for (unsigned y = 0; y < c_uCells * 2 + 2; ++y)
                for (unsigned x = 0; x < c_uCells * 2 + 2; ++x)
                    tiles.push_back(uint8_t(ground.Kind(ox + (float(x) - 0.5f) / 2.0f, oy + (float(y) - 0.5f) / 2.0f)));
            rFiles[folder + "tile.raw"] = tiles;
            // Water where the ground lies below the lake's level.
            TBytes water;
            Put16(water, 5426);
            Put16(water, c_uCells);
            Put16(water, c_uCells);
            bool hasWater = false;
            TBytes cells;
            for (unsigned y = 0; y < c_uCells; ++y)
                for (unsigned x = 0; x < c_uCells; ++x)
                {
                    const bool wet = lake.IsWetCell(tx * c_uCells + x, ty * c_uCells + y);
                    hasWater |= wet;
                    cells.push_back(wet ? 0 : 255);
                }
            water.push_back(hasWater ? 1 : 0);
            water.insert(water.end(), cells.begin(), cells.end());
            if (hasWater)
                Put16(water, unsigned(lake.Level()));
            rFiles[folder + "water.wtr"] = water;
            // The attribute cells (half a height cell each) under the lake say water: fishing looks for it.
            if (const auto it = rFiles.find(folder + "attr.atr"); hasWater && it != rFiles.end())
            {
                TBytes& rAttr = it->second;
                for (unsigned y = 0; y < c_uAttrCells; ++y)
                    for (unsigned x = 0; x < c_uAttrCells; ++x)
                        if (lake.IsUnder(ox + (float(x) + 0.5f) / 2.0f, oy + (float(y) + 0.5f) / 2.0f) &&
                            c_uAttrHeader + y * c_uAttrCells + x < rAttr.size())
                            rAttr[c_uAttrHeader + y * c_uAttrCells + x] |= c_byAttrWater;
            }
            // The ground's light seen from afar: bright, a little darker on slopes facing away from the sun.
            rFiles[folder + "shadowmap.dds"] =
                Dds(32,
                    [&](unsigned x, unsigned y)
                    {
                        const float gx = ox + (float(x) + 0.5f) * 4.0f;
                        const float gy = oy + (float(y) + 0.5f) * 4.0f;
                        const float fall = ground.Height(gx, gy) - ground.Height(gx - 1.0f, gy - 1.0f);
                        const float light = std::clamp(235.0f + fall / 3.0f, 150.0f, 255.0f);
                        return Pixel({light, light, light});
                    });
            rFiles[folder + "minimap.dds"] =
                Dds(c_uMiniMap,
                    [&](unsigned x, unsigned y)
                    {
                        const float gx = ox + (float(x) + 0.5f) * c_uCells / c_uMiniMap;
                        const float gy = oy + (float(y) + 0.5f) * c_uCells / c_uMiniMap;
                        if (lake.IsWetCell(unsigned(gx), unsigned(gy)))
                            return Pixel({60, 110, 170});
                        if (UnderRoof(gx, gy))
                            return Pixel({150, 60, 42});
                        const float light = 0.9f + (ground.Height(gx, gy) - ground.Height(gx - 1, gy - 1)) / 400.0f;
                        const SColour c = GroundColour(ground.Kind(gx, gy));
                        return Pixel({c.r * light, c.g * light, c.b * light});
                    });
        }

    // The water's frames: ripples that drift a little from one frame to the next.
    const CNoise ripples(c_rOptions.seed + 21);
    for (int i = 1; i <= 30; ++i)
        rFiles[Format("quor work/special/water/%02d.dds", i)] =
            Dds(64,
                [&](unsigned x, unsigned y)
                {
                    const float n = ripples.Fractal(float(x) / 8.0f + float(i) * 0.27f, float(y) / 4.0f, 3, 8);
                    const float s = 0.8f + 0.5f * n;
                    return Pixel({40 * s, 92 * s, 140 * s}, 220.0f);
                });
    rFiles["environment/" + c_rName + ".tsenv"] = Text(Environment());
    rFiles["quor work/environment/cloud.tga"] = CloudTexture(c_rOptions.seed);

    // Objects: the plain map's property numbers for the tree and the house, new ones for the rest.
    const uint32_t dwBase = 100000 + c_rOptions.seed % 100000 * 10;
    const uint32_t dwTree = dwBase + 1, dwHouse = dwBase + 2, dwPine = dwBase + 6, dwCrate = dwBase + 7;
    rFiles["property/tree/" + c_rName + "_tree.prt"] =
        Text(PropertyText(dwTree, "PropertyType Tree\r\nPropertyName \"broad tree\"\r\nTreeFile \"tree/broad.spt\"\r\n"
                                  "TreeSize 1000\r\nTreeVariance 150\r\n"));
    rFiles["property/tree/" + c_rName + "_pine.prt"] =
        Text(PropertyText(dwPine, "PropertyType Tree\r\nPropertyName \"tall tree\"\r\nTreeFile \"tree/tall.spt\"\r\n"
                                  "TreeSize 1000\r\nTreeVariance 200\r\n"));
    rFiles["property/building/" + c_rName + "_crate.prb"] = Text(
        PropertyText(dwCrate, "PropertyType Building\r\nPropertyName crate\r\nBuildingFile \"building/crate.gr2\"\r\n"
                              "ShadowFlag 1\r\n"));
    // The forest places trees at the file's own size.
    rFiles["tree/broad.spt"] = Text(Tree(c_rOptions.seed, 560.0f, 260, 140.0f));
    rFiles["tree/tall.spt"] = Text(Tree(c_rOptions.seed + 1, 900.0f, 220, 120.0f));
    rFiles["tree/bark.dds"] = BarkTexture(c_rOptions.seed);
    rFiles["tree/leaves.dds"] = LeafTexture(c_rOptions.seed);
    rFiles["building/house.gr2"] = HouseModel();
    rFiles["building/crate.gr2"] = CrateModel();
    rFiles["building/plaster.tga"] = PlasterTexture(c_rOptions.seed);
    rFiles["building/wood.tga"] = WoodTexture(c_rOptions.seed);
    rFiles["building/roof.tga"] = RoofTexture(c_rOptions.seed);

    // Around the clearing (the camera looks north, to smaller y): the house ahead on the left, trees behind and
    // beside the characters, crates by the house's door.
    const float cx = c_fScenicCentreX, cy = c_fScenicCentreY;
    const std::vector<SPlacement> placements = {
        {c_fHouseX, c_fHouseY, dwHouse, c_iHouseYaw},
        {cx - 900, cy - 1050, dwCrate, 10},
        {cx - 760, cy - 1120, dwCrate, 40},
        {cx - 830, cy - 980, dwCrate, 70},
        {cx + 1000, cy - 700, dwTree, 0},
        {cx + 1500, cy - 200, dwPine, 0},
        {cx - 2300, cy - 600, dwPine, 0},
        {cx - 300, cy - 5200, dwTree, 0},
        {cx + 2600, cy - 2400, dwTree, 0},
        {cx - 2600, cy - 2400, dwTree, 0},
        {cx + 2100, cy - 4800, dwPine, 0},
        {cx - 1700, cy + 900, dwTree, 0},
        {cx + 1800, cy + 600, dwTree, 0},
        {cx - 3400, cy - 3600, dwPine, 0},
        {cx + 3600, cy - 600, dwPine, 0},
    };
    for (unsigned ty = 0; ty < c_rOptions.height; ++ty)
        for (unsigned tx = 0; tx < c_rOptions.width; ++tx)
        {
            std::string lines;
            unsigned uCount = 0;
            for (const SPlacement& c_rPlace : placements)
            {
                if (unsigned(c_rPlace.px / 25600.0f) != tx || unsigned(c_rPlace.py / 25600.0f) != ty)
                    continue;
                // The area's positions are the scene's: y turned over, z on the ground.
                lines += Format("Object%03u %.0f %.0f %.0f %u 0#0#%d 0\r\n", uCount++, c_rPlace.px + c_rOptions.baseX,
                                -(c_rPlace.py + c_rOptions.baseY), ground.WorldZ(c_rPlace.px, c_rPlace.py) - 10.0f,
                                c_rPlace.dwCRC, c_rPlace.iYaw);
            }
            const std::string folder = c_rName + Format("/%06u/", tx * 1000 + ty);
            rFiles[folder + "AreaData.txt"] = Text(Format("AreaDataFile\r\nObjectCount %u\r\n", uCount) + lines);
            rFiles[folder + "AreaAmbienceData.txt"] = Text("AreaAmbienceDataFile\r\nObjectCount 0\r\n");
        }
}
} // namespace mapmaker
