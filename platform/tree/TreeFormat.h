#pragma once
// The client's tree files: a short text of keys from which the tree runtime generates the geometry
// (platform/tree/FORMAT.md). The reader refuses anything outside the bounds below with a reason; the writer makes
// text the reader takes back unchanged.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::tree
{

inline constexpr std::string_view kTreeMagic = "VESKTREE 1";
inline constexpr size_t kMaxTreeFileBytes = 64 * 1024;
inline constexpr int kMaxLevels = 8;
inline constexpr int kMaxLeaves = 4096;
inline constexpr size_t kMaxCollisionObjects = 16;
inline constexpr size_t kMaxTextureName = 255;
inline constexpr float kMaxExtent = 10000.0f;

enum class ECollisionShape : int
{
    Sphere = 0,
    Cylinder = 1,
    Box = 2,
};

struct SCollisionDesc
{
    ECollisionShape shape = ECollisionShape::Sphere;
    std::array<float, 3> position{};
    // Sphere: radius. Cylinder: radius, height. Box: width, depth, height.
    std::array<float, 3> dimensions{};
};

struct STreeDescription
{
    uint32_t seed = 1;
    float trunkRadius = 0.5f;
    float trunkHeight = 10.0f;
    int branchLevels = 3;
    int frondLevels = 0;
    int leafLevels = 2;
    int leafCount = 32;
    float leafSize = 1.5f;
    std::string branchTexture;
    std::string compositeTexture;
    std::string shadowTexture;
    std::vector<SCollisionDesc> collision;
};

// False with a reason ("line 3: leaves: count above 4096") for anything but a whole, in-bounds description.
bool ParseTree(std::string_view text, STreeDescription& out, std::string& error);
std::string WriteTree(const STreeDescription& description);

} // namespace platform::tree
