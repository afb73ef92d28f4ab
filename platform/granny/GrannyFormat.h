#pragma once
// Numbers of the model container (FORMAT.md beside this file), shared by the reader and the builder.
#include <cstdint>

namespace granny_format
{
constexpr char c_acMagic[4] = {'V', 'K', 'G', 'R'};
constexpr uint32_t c_uVersion = 1;

enum ESection : uint32_t
{
    SECTION_MAIN = 0,
    SECTION_RIGID_VERTICES = 1,
    SECTION_RIGID_INDICES = 2,
    SECTION_DEFORMABLE_VERTICES = 3,
    SECTION_DEFORMABLE_INDICES = 4,
    SECTION_TRIANGLE_GROUPS = 5,
    SECTION_ANIMATION_KEYS = 6,
    SECTION_COUNT = 7,
};

constexpr uint32_t c_uHeaderSize = 12 + SECTION_COUNT * 8;
constexpr uint32_t c_uNone = 0xFFFFFFFF;

// Record sizes in bytes.
constexpr uint32_t c_uRefSize = 12;
constexpr uint32_t c_uFileInfoSize = 6 * c_uRefSize;
constexpr uint32_t c_uTextureSize = c_uRefSize;
constexpr uint32_t c_uMaterialSize = 4 * c_uRefSize;
constexpr uint32_t c_uMaterialMapSize = c_uRefSize + 4;
constexpr uint32_t c_uMaterialTextureSize = 8;
constexpr uint32_t c_uExtendedMemberSize = c_uRefSize + 8;
constexpr uint32_t c_uSkeletonSize = 2 * c_uRefSize;
constexpr uint32_t c_uBoneSize = c_uRefSize + 4 + 12 + 16;
constexpr uint32_t c_uMeshSize = c_uRefSize + 4 + 5 * c_uRefSize;
constexpr uint32_t c_uBoneBindingSize = c_uRefSize + 24;
constexpr uint32_t c_uGroupSize = 12;
constexpr uint32_t c_uModelSize = c_uRefSize + 4 + c_uRefSize;
constexpr uint32_t c_uAnimationSize = c_uRefSize + 8 + c_uRefSize;
constexpr uint32_t c_uTrackSize = 3 * c_uRefSize;
constexpr uint32_t c_uPositionKeySize = 16;
constexpr uint32_t c_uOrientationKeySize = 20;

// Mesh flags.
constexpr uint32_t c_uMeshSecondCoordinates = 1;

// Extended member kinds.
constexpr uint32_t c_uExtendedReal32 = 1;
constexpr uint32_t c_uExtendedInt32 = 2;

// Limits.
constexpr uint32_t c_uMaxStringLength = 1024;
constexpr uint32_t c_uMaxMeshVertices = 65536;
constexpr uint32_t c_uMaxBones = 65536;

// Vertex strides: rigid (position, normal, coordinates) and deformable (position, four weights, four bone bytes,
// normal, coordinates); each 8 bytes more with the second coordinate pair.
constexpr uint32_t c_uRigidStride = 32;
constexpr uint32_t c_uDeformableStride = 52;
} // namespace granny_format
