/*
 * Builds a complete made-up outdoor map in memory, as file names with their bytes, and writes it
 * either as loose files or as two packs. MakeMapFiles fills the collection from the options with
 * the help of the small makers, and WriteFolder or WritePacks takes it from there. The random
 * makers share one generator, so adding, dropping or moving a draw changes the random content made
 * after it. Property files and area files are tied together by ids worked out from the seed in two
 * places. CheckOptions belongs before the rest, since the makers rely on its limits.
 */
#include "tools/mapmaker/MapMaker.h"

#include "platform/tree/TreeFormat.h"
#include "tools/mapmaker/MapBytes.h"
#include "tools/mapmaker/ScenicMap.h"
#include "tools/modelmaker/ModelBuilder.h"
#include "tools/packmaker/PackBuilder.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace mapmaker
{
namespace
{
// Side lengths of the square rasters, in cells. MakeHeightMap moves on by 128 samples per terrain,
// so of its 131 samples a side the last three overlap the next terrain.
constexpr unsigned c_uHeightRaw = 131;
constexpr unsigned c_uTileRaw = 258;
constexpr unsigned c_uAttr = 256;
constexpr unsigned c_uWater = 128;
constexpr unsigned c_uShadow = 256;

// A small generator of our own, so the files never depend on the C library's.
class CRandom
{
public:
    // The arithmetic wraps at 64 bits by design. Seed 0 starts from state 1.
    explicit CRandom(uint32_t seed) : m_state(uint64_t(seed) * 2654435761u + 1) {}
    uint32_t Next()
    {
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        // Takes the upper 31 bits, as the low bits of this kind of generator repeat after short
        // periods. Results are therefore below 2 to the 31st.
        return uint32_t(m_state >> 33);
    }
    // Asking for less than 0 gives 0 and draws nothing, so the state does not move in that case.
    uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }

private:
    uint64_t m_state;
};

// Sector x = 2, y = 3 becomes "002003" under the map's name. The number stays unique while y is
// below 1000, far above the limit in CheckOptions.
std::string SectorFolder(const SMapOptions& c_rOptions, unsigned x, unsigned y)
{
    return c_rOptions.name + Format("/%06u/", x * 1000 + y);
}

// 32-bit BGRA, uncompressed, top-down.
TBytes MakeTga(unsigned uSize, CRandom& rRandom)
{
    // The 18 bytes are the header, and those not set below stay 0. Width and height get their low
    // bytes only, so uSize must stay below 256.
    TBytes bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = uint8_t(uSize);
    bytes[14] = uint8_t(uSize);
    bytes[16] = 32;
    bytes[17] = 0x28; // 8 alpha bits, top-left origin
    // One draw colours the whole picture, so the generator moves on by the same amount whatever
    // the size.
    const uint32_t dwBase = rRandom.Next();
    for (unsigned i = 0; i < uSize * uSize; ++i)
        Put32(bytes, 0xFF000000 | ((dwBase + i * 0x010203) & 0xFFFFFF));
    return bytes;
}

// An uncompressed A8R8G8B8 DDS of one level.
TBytes MakeDds(unsigned uSize, CRandom& rRandom)
{
    // After the tag come 31 words, which make up the 124 bytes that the size field states.
    // Dropping or adding one would shift the pixels.
    TBytes bytes;
    Put32(bytes, 0x20534444); // "DDS "
    Put32(bytes, 124);
    Put32(bytes, 0x1 | 0x2 | 0x4 | 0x1000 | 0x8); // caps, height, width, pixel format, pitch
    Put32(bytes, uSize);
    Put32(bytes, uSize);
    // The pitch: bytes in one row, at four per pixel.
    Put32(bytes, uSize * 4);
    Put32(bytes, 0);             // depth
    Put32(bytes, 0);             // mip levels
    for (int i = 0; i < 11; ++i) // reserved
        Put32(bytes, 0);
    Put32(bytes, 32);         // pixel format size
    Put32(bytes, 0x40 | 0x1); // RGB with alpha
    Put32(bytes, 0);
    Put32(bytes, 32);
    // Masks for red, green, blue and alpha. They match the layout of the pixel words written at
    // the end, whose top byte is a full alpha.
    Put32(bytes, 0x00FF0000);
    Put32(bytes, 0x0000FF00);
    Put32(bytes, 0x000000FF);
    Put32(bytes, 0xFF000000);
    Put32(bytes, 0x1000); // texture
    for (int i = 0; i < 4; ++i)
        Put32(bytes, 0);
    // As in MakeTga a single draw sets the base, but it is combined by exclusive or, which gives
    // another pattern.
    const uint32_t dwBase = rRandom.Next();
    for (unsigned i = 0; i < uSize * uSize; ++i)
        Put32(bytes, 0xFF000000 | ((dwBase ^ (i * 0x030201)) & 0xFFFFFF));
    return bytes;
}

// Gentle hills: a sum of two long waves plus a little noise, in the middle of the 16-bit range. The waves rise at
// most about a quarter unit a unit, so a camera a few thousand units off sees the ground rather than a slope's face;
// across a quarter of a terrain the ground still rises by several hundred units (troughs at its edges and middle).
TBytes MakeHeightMap(unsigned tx, unsigned ty, CRandom& rRandom)
{
    constexpr double c_dTwoPi = 6.283185307179586;
    TBytes bytes;
    bytes.reserve(c_uHeightRaw * c_uHeightRaw * 2);
    for (unsigned y = 0; y < c_uHeightRaw; ++y)
        for (unsigned x = 0; x < c_uHeightRaw; ++x)
        {
            // Positions count across the whole map: sample 128 of one terrain has the same gx as
            // sample 0 of the next, so the waves run on over the border.
            const double gx = double(tx * 128 + x);
            const double gy = double(ty * 128 + y);
            // The terms span 0 to 1000 and 0 to 600. With the base of 16200 and up to 15 of noise
            // the heights run from 16200 to 17815, well inside 16 bits.
            const double wave =
                500.0 * (1.0 - std::cos(gx * c_dTwoPi / 64.0)) + 300.0 * (1.0 - std::cos(gy * c_dTwoPi / 96.0));
            Put16(bytes, 16200 + unsigned(std::lround(wave)) + rRandom.Below(16));
        }
    return bytes;
}

// Lays out patches of 32 by 32 cells, with a random step of 0 or 1 mixing neighbouring textures.
// Numbers start at 1, as in MakeTextureSet. With 4 textures, cell (40, 70) has 1 + 2 = 3 plus the
// step, so it becomes 4 or 1. The count must not be 0, and must fit a byte.
TBytes MakeTileMap(unsigned uTextureCount, CRandom& rRandom)
{
    TBytes bytes(c_uTileRaw * c_uTileRaw);
    for (unsigned y = 0; y < c_uTileRaw; ++y)
        for (unsigned x = 0; x < c_uTileRaw; ++x)
            bytes[y * c_uTileRaw + x] = uint8_t(1 + ((x / 32 + y / 32 + rRandom.Below(2)) % uTextureCount));
    return bytes;
}

TBytes MakeAttrMap(CRandom& rRandom)
{
    TBytes bytes;
    Put16(bytes, 2634);
    Put16(bytes, c_uAttr);
    Put16(bytes, c_uAttr);
    for (unsigned i = 0; i < c_uAttr * c_uAttr; ++i)
    {
        // A few blocked cells near the middle; zone values in the high bits.
        const unsigned x = i % c_uAttr;
        const unsigned y = i / c_uAttr;
        // The random draw stands last, so it happens only for the 15 by 15 cells in the middle,
        // 225 draws per map; about a quarter of those cells end up blocked.
        const bool isBlocked = x > 120 && x < 136 && y > 120 && y < 136 && rRandom.Below(4) == 0;
        // Bit 0 is the block flag, and the zone, 0 to 3 from west to east, starts at bit 4. A cell
        // at x = 130 gets 0x20, or 0x21 when blocked.
        bytes.push_back(uint8_t((isBlocked ? 1 : 0) | ((x / 64) << 4)));
    }
    return bytes;
}

// Water in one corner; the level table is 16-bit on even sectors and 32-bit on odd ones, so both readings are met.
TBytes MakeWaterMap(bool hasWater, unsigned uSector, CRandom& rRandom)
{
    TBytes bytes;
    Put16(bytes, 5426);
    Put16(bytes, c_uWater);
    Put16(bytes, c_uWater);
    // Without water the level table is empty, each cell holds 255, and nothing is drawn from the
    // generator.
    const unsigned uLevels = hasWater ? 2 : 0;
    bytes.push_back(uint8_t(uLevels));
    // Inside the corner x + y is at most 62, so the index is 0 or 1 and fits the two levels; 255
    // marks a cell without water.
    for (unsigned y = 0; y < c_uWater; ++y)
        for (unsigned x = 0; x < c_uWater; ++x)
            bytes.push_back(hasWater && x < 32 && y < 32 ? uint8_t((x + y) / 32) : uint8_t(255));
    for (unsigned i = 0; i < uLevels; ++i)
    {
        // The levels fall in 16000 to 16099 and 16200 to 16299, so the second lies above the first
        // whatever is drawn.
        const uint32_t dwLevel = 16000 + i * 200 + rRandom.Below(100);
        // Only the parity of uSector counts. The caller passes x + y, so sectors side by side get
        // different widths.
        if (uSector % 2 == 0)
            Put16(bytes, dwLevel);
        else
            Put32(bytes, dwLevel);
    }
    return bytes;
}

TBytes MakeShadowMap(CRandom& rRandom)
{
    TBytes bytes;
    bytes.reserve(c_uShadow * c_uShadow * 2);
    // Lowers the middle five bits of the 15 set ones from 31 to as little as 24. The bits
    // subtracted are all set in 0x7FFF, so nothing is borrowed from the upper bits.
    for (unsigned i = 0; i < c_uShadow * c_uShadow; ++i)
        Put16(bytes, 0x7FFF - (rRandom.Below(8) << 5));
    return bytes;
}

// Lists the ground textures from number 1. Names and the switch between tga for odd and dds for
// even numbers must agree with the loop in MakeMapFiles that makes these files.
std::string MakeTextureSet(const SMapOptions& c_rOptions)
{
    std::string text = "TextureSet\r\n";
    text += Format("TextureCount %u\r\n", c_rOptions.textureCount);
    for (unsigned i = 1; i <= c_rOptions.textureCount; ++i)
        text +=
            Format("Texture%03u \"textureset/%s/ground%02u.%s\" %.1f %.1f %.2f %.2f 1 0 0\r\n", i,
                   c_rOptions.name.c_str(), i, i % 2 ? "tga" : "dds", 2.0 + i % 3, 2.0 + i % 3, 0.25 * (i % 4), 0.0);
    return text;
}

std::string MakeRegen(const SMapOptions& c_rOptions, CRandom& rRandom)
{
    std::string text;
    // Two areas per terrain, though they are scattered over the whole map and not dealt out by
    // sector.
    const unsigned uAreas = c_rOptions.width * c_rOptions.height * 2;
    for (unsigned i = 0; i < uAreas; ++i)
    {
        // A terrain is 25600 units wide. These positions count from the map's own corner, without
        // the base position that AddAreaFiles adds.
        const unsigned x = rRandom.Below(c_rOptions.width * 25600);
        const unsigned y = rRandom.Below(c_rOptions.height * 25600);
        // Every third line is of kind "g", the others are "m". The fields are separated by tabs
        // and their order is part of the format.
        text += Format("%s\t%u\t%u\t%u\t%u\t0\t%u\t0\t0\t%u\t%u\r\n", i % 3 == 2 ? "g" : "m", x, y,
                       100 + rRandom.Below(400), 100 + rRandom.Below(400), rRandom.Below(9), 1 + rRandom.Below(8),
                       101 + rRandom.Below(50));
    }
    return text;
}

// The same text for every map: it takes neither options nor random draws. Groups and lists nest by
// braces, so each opening needs its closing one.
std::string MakeEnvironment()
{
    return "Reserved 0\r\n"
           "Group DirectionalLight\r\n{\r\n"
           "\tDirection 0.5 0.5 -0.7\r\n"
           "\tGroup Background\r\n\t{\r\n\t\tEnable 1\r\n\t\tDiffuse 1.0 0.95 0.9 1.0\r\n"
           "\t\tAmbient 0.4 0.4 0.45 1.0\r\n\t}\r\n"
           "\tGroup Character\r\n\t{\r\n\t\tEnable 1\r\n\t\tDiffuse 0.9 0.9 0.9 1.0\r\n"
           "\t\tAmbient 0.5 0.5 0.5 1.0\r\n\t}\r\n}\r\n"
           "Group Material\r\n{\r\n\tDiffuse 0.8 0.8 0.8 1.0\r\n\tAmbient 0.7 0.7 0.7 1.0\r\n"
           "\tEmissive 0.1 0.1 0.1 1.0\r\n}\r\n"
           "Group Fog\r\n{\r\n\tEnable 1\r\n\tIsDensity 0\r\n\tNearDistance 9000\r\n\tFarDistance 20000\r\n"
           "\tColor 0.6 0.7 0.8 1.0\r\n}\r\n"
           "Group Filter\r\n{\r\n\tEnable 0\r\n\tColor 0.3 0.1 0.1 0.0\r\n\tAlphaSrc 5\r\n\tAlphaDest 6\r\n}\r\n"
           "Group SkyBox\r\n{\r\n\tbTextureRenderMode 0\r\n\tScale 3500 3500 3500\r\n"
           "\tGradientLevelUpper 2\r\n\tGradientLevelLower 1\r\n"
           "\tCloudScale 200000 200000\r\n\tCloudHeight 30000\r\n\tCloudTextureScale 4 4\r\n"
           "\tCloudSpeed 0.001 0.001\r\n"
           "\tList CloudColor\r\n\t{\r\n\t\t1.0 1.0 1.0 0.8 1.0 1.0 1.0 0.0\r\n\t}\r\n"
           "\tList Gradient\r\n\t{\r\n"
           "\t\t0.2 0.3 0.7 1.0 0.4 0.5 0.8 1.0\r\n"
           "\t\t0.4 0.5 0.8 1.0 0.7 0.8 0.9 1.0\r\n"
           "\t\t0.7 0.8 0.9 1.0 0.5 0.5 0.5 1.0\r\n\t}\r\n}\r\n"
           "Group LensFlare\r\n{\r\n\tEnable 1\r\n\tBrightnessColor 1.0 1.0 0.9 1.0\r\n\tMaxBrightness 0.8\r\n"
           "\tMainFlareEnable 0\r\n\tMainFlareSize 0.2\r\n}\r\n";
}

// The number given as the CRC is the id by which the area files refer to this property.
TBytes Property(uint32_t dwCRC, const std::string& c_rBody)
{
    return Text(PropertyText(dwCRC, c_rBody));
}

void AddProperties(TFileMap& rFiles, const SMapOptions& c_rOptions)
{
    // The remainder is taken first and then multiplied, which leaves ten ids per seed: seed 7
    // gives 100070, and ids 100071 to 100075 are used. AddAreaFiles repeats this formula, and the
    // two must stay equal or the placed objects refer to properties that do not exist.
    const uint32_t dwBase = 100000 + c_rOptions.seed % 100000 * 10;
    rFiles["property/tree/" + c_rOptions.name + "_tree.prt"] =
        Property(dwBase + 1, "PropertyType Tree\r\nPropertyName \"test tree\"\r\nTreeFile \"tree/test.spt\"\r\n"
                             "TreeSize 1000\r\nTreeVariance 100\r\n");
    rFiles["property/building/" + c_rOptions.name + "_house.prb"] =
        Property(dwBase + 2, "PropertyType Building\r\nPropertyName house\r\nBuildingFile \"building/house.gr2\"\r\n"
                             "ShadowFlag 1\r\n");
    rFiles["property/effect/" + c_rOptions.name + "_fire.pre"] =
        Property(dwBase + 3, "PropertyType Effect\r\nPropertyName fire\r\nEffectFile \"effect/fire.tse\"\r\n");
    rFiles["property/ambience/" + c_rOptions.name + "_wind.pra"] =
        Property(dwBase + 4, "PropertyType Ambience\r\nPropertyName wind\r\nPlayType LOOP\r\nPlayInterval 1.5\r\n"
                             "PlayIntervalVariation 0.5\r\nMaxVolumeAreaPercentage 0.3\r\n"
                             "AmbienceSoundVector \"sound/wind1.wav\" \"sound/wind2.wav\"\r\n");
    rFiles["property/dungeon/" + c_rOptions.name + "_block.prd"] =
        Property(dwBase + 5, "PropertyType DungeonBlock\r\nPropertyName block\r\n"
                             "dungeonblockfile \"dungeon/block.gr2\"\r\n");
    rFiles["property/reserve"] = Text(Format("%u\r\n%u\r\n", dwBase + 1, dwBase + 2));
}

bool WriteBytes(const std::filesystem::path& c_rPath, const TBytes& c_rBytes, std::string* pError)
{
    // The error code is not looked at: if the folder could not be made, opening the file fails and
    // the stream check below reports it.
    std::error_code ec;
    std::filesystem::create_directories(c_rPath.parent_path(), ec);
    std::ofstream out(c_rPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(c_rBytes.data()), std::streamsize(c_rBytes.size()));
    if (!out)
    {
        *pError = "cannot write " + c_rPath.string();
        return false;
    }
    return true;
}

// Searching backwards from position 0 can match only at the very start, so the whole name is not
// scanned.
bool IsPropertyFile(const std::string& c_rName)
{
    return c_rName.rfind("property/", 0) == 0;
}

// A flat square of the given size on one bone, as a model file.
TBytes MakeSquareModel(float fSize)
{
    modelmaker::SModelFile file;
    file.skeletons.push_back({"s", {{"root", -1, {0, 0, 0}, {0, 0, 0, 1}}}});
    file.materials.push_back({"plain", {}, {}, {}});
    modelmaker::SMesh mesh;
    mesh.name = "square";
    mesh.bones = {{"root", {0, 0, 0}, {fSize, fSize, fSize}}};
    // The corners run counter-clockwise seen from above, in line with the upward normal set on
    // each vertex.
    for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {fSize, 0.0f}, {fSize, fSize}, {0.0f, fSize}})
    {
        modelmaker::SVertex v;
        v.position[0] = x;
        v.position[1] = y;
        v.normal[2] = 1.0f;
        mesh.vertices.push_back(v);
    }
    // Two triangles sharing the diagonal from corner 0 to corner 2, both wound the same way.
    mesh.indices = {0, 1, 2, 0, 2, 3};
    mesh.materials = {0};
    mesh.groups = {{0, 0, 2}};
    file.meshes.push_back(mesh);
    file.models.push_back({"square", 0, {0}});
    const std::vector<uint8_t> bytes = modelmaker::WriteModelFile(file);
    return {bytes.begin(), bytes.end()};
}

// Per sector the two area files placing one object of each property kind, and the tree and model files the
// properties name.
void AddAreaFiles(TFileMap& rFiles, const SMapOptions& c_rOptions)
{
    // Must give the same number as in AddProperties, whose ids the object lines below use.
    const uint32_t dwBase = 100000 + c_rOptions.seed % 100000 * 10;
    for (unsigned y = 0; y < c_rOptions.height; ++y)
        for (unsigned x = 0; x < c_rOptions.width; ++x)
        {
            const std::string folder = SectorFolder(c_rOptions, x, y);
            // The middle of the sector in world units, base position included: with base 0, sector
            // x = 1 gives 25600 + 12800 = 38400.
            const unsigned uX = c_rOptions.baseX + x * 25600 + 12800, uY = c_rOptions.baseY + y * 25600 + 12800;
            // Tree, building, effect and dungeon block sit at the corners of a 1000-unit square.
            // Id 4, the ambience, is left out here because it goes into its own file. The lines
            // end in differing numbers of fields, so a reader meets the short and the longer
            // forms.
            rFiles[folder + "AreaData.txt"] = Text(Format("AreaDataFile\r\nObjectCount 4\r\n"
                                                          "Object000 %u %u 0 %u\r\nObject001 %u %u 0 %u 0#0#90 10\r\n"
                                                          "Object002 %u %u 0 %u\r\nObject003 %u %u 0 %u 0 0 1\r\n",
                                                          uX, uY, dwBase + 1, uX + 1000, uY, dwBase + 2, uX, uY + 1000,
                                                          dwBase + 3, uX + 1000, uY + 1000, dwBase + 5));
            rFiles[folder + "AreaAmbienceData.txt"] = Text(Format(
                "AreaAmbienceDataFile\r\nObjectCount 1\r\nObject000 %u %u 0 %u 2000 0.5\r\n", uX, uY, dwBase + 4));
        }
    // Made once for the whole map. The three paths below are the ones AddProperties writes into
    // the property texts, so a rename has to be done in both.
    platform::tree::STreeDescription tree;
    tree.seed = c_rOptions.seed;
    tree.frondLevels = 1;
    tree.collision = {{platform::tree::ECollisionShape::Cylinder, {0, 0, 0}, {0.5f, 6.0f, 0.0f}}};
    rFiles["tree/test.spt"] = Text(platform::tree::WriteTree(tree));
    rFiles["building/house.gr2"] = MakeSquareModel(500.0f);
    rFiles["dungeon/block.gr2"] = MakeSquareModel(1000.0f);
}
} // namespace

// Stops at the first rule broken, so *pError names one fault even if there are several, and it is
// left alone on success.
bool CheckOptions(const SMapOptions& c_rOptions, std::string* pError)
{
    // The name becomes a folder, part of file names and a field in blank-separated text such as
    // AtlasInfo.txt, so separators, dots and blanks would break one or the other.
    if (c_rOptions.name.empty() || c_rOptions.name.find_first_of("/\\:. \t") != std::string::npos)
        *pError = "the map name must be one plain folder name";
    else if (c_rOptions.width < 1 || c_rOptions.width > 8 || c_rOptions.height < 1 || c_rOptions.height > 8)
        *pError = "the map size must be 1 to 8 terrains each way";
    else if (c_rOptions.textureCount < 1 || c_rOptions.textureCount > 255)
        *pError = "the texture count must be 1 to 255";
    else
        return true;
    return false;
}

// Expects options that CheckOptions has accepted: a texture count of 0, for instance, would make
// MakeTileMap divide by zero.
TFileMap MakeMapFiles(const SMapOptions& c_rOptions)
{
    // The single source of random numbers for the makers below, passed by reference so that each
    // goes on where the last one stopped.
    CRandom random(c_rOptions.seed);
    TFileMap files;
    const std::string& c_rName = c_rOptions.name;

    files[c_rName + "/MapProperty.txt"] = Text("ScriptType MapProperty\r\nMapType Outdoor\r\n");
    // Format holds at most 511 characters and cuts off the rest, so a longer text must be joined
    // from pieces, as MakeTextureSet does.
    files[c_rName + "/Setting.txt"] = Text(Format(
        "ScriptType MapSetting\r\nCellScale 200\r\nHeightScale 0.5\r\nViewRadius 128\r\n"
        "MapSize %u %u\r\nBasePosition %u %u\r\nTextureSet textureset\\%s.txt\r\n"
        "Environment %s.tsenv\r\n",
        c_rOptions.width, c_rOptions.height, c_rOptions.baseX, c_rOptions.baseY, c_rName.c_str(), c_rName.c_str()));
    files[c_rName + "/regen.txt"] = Text(MakeRegen(c_rOptions, random));
    files["environment/" + c_rName + ".tsenv"] = Text(MakeEnvironment());
    files["textureset/" + c_rName + ".txt"] = Text(MakeTextureSet(c_rOptions));
    // Odd numbers become tga and even ones dds, so both picture formats occur once there are two
    // textures.
    for (unsigned i = 1; i <= c_rOptions.textureCount; ++i)
        files[Format("textureset/%s/ground%02u.%s", c_rName.c_str(), i, i % 2 ? "tga" : "dds")] =
            i % 2 ? MakeTga(8, random) : MakeDds(8, random);

    for (unsigned y = 0; y < c_rOptions.height; ++y)
        for (unsigned x = 0; x < c_rOptions.width; ++x)
        {
            const std::string folder = SectorFolder(c_rOptions, x, y);
            // The same number as in the folder name, so the area's name ends in the digits of its
            // folder.
            const unsigned uSector = x * 1000 + y;
            files[folder + "AreaProperty.txt"] =
                Text(Format("ScriptType AreaProperty\r\nAreaName %s_%06u\r\n", c_rName.c_str(), uSector));
            files[folder + "height.raw"] = MakeHeightMap(x, y, random);
            files[folder + "tile.raw"] = MakeTileMap(c_rOptions.textureCount, random);
            files[folder + "attr.atr"] = MakeAttrMap(random);
            // Passes x + y and not uSector, whose parity would follow y alone; this way the level
            // width alternates in both directions.
            files[folder + "water.wtr"] = MakeWaterMap(c_rOptions.water, x + y, random);
            files[folder + "shadowmap.raw"] = MakeShadowMap(random);
            files[folder + "shadowmap.dds"] = MakeDds(16, random);
            files[folder + "minimap.dds"] = MakeDds(16, random);
        }

    // The atlas gives the size in terrains.
    files["AtlasInfo.txt"] = Text(Format("%s %u %u %u %u\r\n", c_rName.c_str(), c_rOptions.baseX, c_rOptions.baseY,
                                         c_rOptions.width, c_rOptions.height));
    // This step and the next draw nothing from the generator; their ids come straight from the
    // seed.
    AddProperties(files, c_rOptions);
    AddAreaFiles(files, c_rOptions);
    // Runs last, on the complete set of ordinary map files.
    if (c_rOptions.scenic)
        MakeScenic(files, c_rOptions);
    return files;
}

// Names hold folders relative to the given one, and WriteBytes makes them as needed. The first
// failure ends the loop, and files already written stay behind.
bool WriteFolder(const TFileMap& c_rFiles, const std::string& folder, std::string* pError)
{
    for (const auto& [name, bytes] : c_rFiles)
        if (!WriteBytes(std::filesystem::path(folder) / name, bytes, pError))
            return false;
    return true;
}

bool WritePacks(const TFileMap& c_rFiles, const SMapOptions& c_rOptions, const std::string& folder, std::string* pError)
{
    packmaker::CPackBuilder mapPack;
    packmaker::CPackBuilder propertyPack;
    for (const auto& [name, bytes] : c_rFiles)
    {
        // The atlas stays a loose file beside the pack folder and goes into neither pack.
        if (name == "AtlasInfo.txt")
        {
            if (!WriteBytes(std::filesystem::path(folder) / name, bytes, pError))
                return false;
            continue;
        }
        packmaker::CPackBuilder& rBuilder = IsPropertyFile(name) ? propertyPack : mapPack;
        // The large rasters compress well; the small texts are stored as they are.
        const uint8_t byType = bytes.size() > 4096 ? PACK_TYPE_LZO : PACK_TYPE_STORED;
        // With the limit of 4096 bytes, height.raw at 131 * 131 * 2 = 34322 bytes is compressed,
        // while an 8 by 8 tga of 274 bytes is stored.
        if (!rBuilder.AddFile(name, bytes, byType, pError))
            return false;
    }
    std::error_code ec;
    // Neither pack has been written up to here, so the folder is made just before the two Write
    // calls that put files in it.
    std::filesystem::create_directories(std::filesystem::path(folder) / "pack", ec);
    // The map pack takes the map's name and the other is always "property". If the first cannot be
    // written the second is not tried, and *pError keeps the first reason.
    return mapPack.Write(folder + "/pack/" + c_rOptions.name, pError) &&
           propertyPack.Write(folder + "/pack/property", pError);
}
} // namespace mapmaker
