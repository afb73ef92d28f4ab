#pragma once
// Writes a small outdoor map with every file the client's map readers take: map property and settings, texture
// set and its images, spawn list, environment script, per sector the layer files, images and area property, an
// atlas line, and property files with their reserve list; per sector the two area files placing one object of each
// property kind, with the tree and model files they name. The same options always give the same bytes.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mapmaker
{
struct SMapOptions
{
    std::string name = "testmap"; // also the map folder
    unsigned width = 1;           // terrains each way, 1..8
    unsigned height = 1;
    uint32_t seed = 1;
    unsigned textureCount = 3; // entries of the texture set, 1..255
    bool water = true;
    uint32_t baseX = 0; // the map's base position in world units
    uint32_t baseY = 0;
    bool scenic = false; // the demo's look (ScenicMap.h) in place of the plain test data
};

// File name (relative, '/'-separated) to its bytes, in name order.
using TFileMap = std::map<std::string, std::vector<uint8_t>>;

// False with a reason when an option is out of range.
bool CheckOptions(const SMapOptions& c_rOptions, std::string* pError);
// Every file of the map.
TFileMap MakeMapFiles(const SMapOptions& c_rOptions);

// Writes the files below the folder.
bool WriteFolder(const TFileMap& c_rFiles, const std::string& folder, std::string* pError);
// Writes "<folder>/pack/<map name>.vix/.vpk" with the map's files and "<folder>/pack/property.vix/.vpk" with the
// property files (the name the client opens its property pack under), and the atlas list beside them as a file.
bool WritePacks(const TFileMap& c_rFiles, const SMapOptions& c_rOptions, const std::string& folder,
                std::string* pError);
} // namespace mapmaker
