/*
 * Turns a model description in memory into the bytes of a sectioned file. WriteModelFile reserves
 * the file info, numbers the texture files and passes materials, skeletons, meshes, models and
 * animations to their Write functions, each given the offset of its record. They share one
 * CWriter, which appends data to growing sections and links it by section, offset and count;
 * Finish joins the sections behind a header. ComputeBoneBoxes works on the description itself, so
 * it must run before WriteModelFile where computed boxes are wanted.
 */
#include "tools/modelmaker/ModelBuilder.h"

#include "platform/d3d/D3DX8Math.h"
#include "platform/granny/GrannyFormat.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>

namespace fmt = granny_format;

namespace modelmaker
{
namespace
{
// A link to an array, with the offset counted from the start of its section. It takes twelve bytes
// in the file, which is why many field offsets below step by 12.
struct SRef
{
    uint32_t section = 0;
    uint32_t offset = 0;
    uint32_t count = 0;
};

// Hands out offsets, not pointers, because a section's vector may move whenever it grows. An
// offset stays valid until the end, so a record can be filled after later data has been added.
class CWriter
{
public:
    CWriter() : m_sections(fmt::SECTION_COUNT) {}

    // Room for bytes in a section, 4-byte aligned, zero-filled.
    uint32_t Alloc(uint32_t section, size_t bytes)
    {
        std::vector<uint8_t>& s = m_sections[section];
        // Rounds the size up to a multiple of four: 13 becomes 16, 16 stays. The padding goes
        // before the new block, so a section's end may be unaligned.
        s.resize((s.size() + 3) & ~size_t(3));
        const auto offset = uint32_t(s.size());
        s.resize(s.size() + bytes);
        return offset;
    }
    SRef Array(uint32_t section, size_t count, uint32_t recordSize)
    {
        // An empty array takes no room and gets offset 0, so its count must be checked before the
        // offset means anything.
        if (count == 0)
            return {section, 0, 0};
        return {section, Alloc(section, count * recordSize), uint32_t(count)};
    }
    SRef String(const std::string& text)
    {
        // The text is stored without a terminating zero; its length is the link's count.
        SRef ref = Array(fmt::SECTION_MAIN, text.size(), 1);
        if (!text.empty())
            std::memcpy(&m_sections[fmt::SECTION_MAIN][ref.offset], text.data(), text.size());
        return ref;
    }
    // Overwrites room that Alloc has already reserved and never grows the section. Numbers written
    // through it keep the machine's byte order.
    void PutBytes(uint32_t section, uint32_t offset, const void* p, size_t bytes)
    {
        std::memcpy(&m_sections[section][offset], p, bytes);
    }
    void PutU32(uint32_t section, uint32_t offset, uint32_t value) { PutBytes(section, offset, &value, 4); }
    void PutF32(uint32_t section, uint32_t offset, float value) { PutBytes(section, offset, &value, 4); }
    // The link itself is written to the main section, though it may point into another one.
    // Records that hold links therefore have to live in the main section.
    void PutRef(uint32_t offset, const SRef& ref)
    {
        PutU32(fmt::SECTION_MAIN, offset, ref.section);
        PutU32(fmt::SECTION_MAIN, offset + 4, ref.offset);
        PutU32(fmt::SECTION_MAIN, offset + 8, ref.count);
    }
    void PutString(uint32_t offset, const std::string& text) { PutRef(offset, String(text)); }
    // An array of records in a section, each written by writeOne(item, offset of its record).
    template <typename T, typename FWrite>
    SRef Records(uint32_t section, const std::vector<T>& items, uint32_t recordSize, FWrite writeOne)
    {
        // The whole array is reserved before the first record is written. The callback may
        // allocate strings or nested arrays, and these land behind the array, so the records stay
        // contiguous: with 44-byte records from offset 100, item 2 is at 188.
        const SRef ref = Array(section, items.size(), recordSize);
        for (size_t i = 0; i < items.size(); ++i)
            writeOne(items[i], ref.offset + uint32_t(i) * recordSize);
        return ref;
    }

    std::vector<uint8_t> Finish() const
    {
        // The header holds the magic at 0, the version at 4, the section count at 8 and from 12 on
        // an offset and size of 8 bytes per section. c_uHeaderSize has to cover that table, since
        // the entries are written into it without growing the vector.
        std::vector<uint8_t> out(fmt::c_uHeaderSize);
        std::memcpy(out.data(), fmt::c_acMagic, 4);
        const uint32_t header[2] = {fmt::c_uVersion, fmt::SECTION_COUNT};
        std::memcpy(out.data() + 4, header, sizeof(header));
        for (uint32_t i = 0; i < fmt::SECTION_COUNT; ++i)
        {
            // Each section starts on a multiple of four in the file too, which keeps the alignment
            // given by Alloc. If one ends at 1001, the next starts at 1004; the recorded size
            // leaves the padding out.
            out.resize((out.size() + 3) & ~size_t(3));
            const uint32_t entry[2] = {uint32_t(out.size()), uint32_t(m_sections[i].size())};
            std::memcpy(out.data() + 12 + i * 8, entry, sizeof(entry));
            out.insert(out.end(), m_sections[i].begin(), m_sections[i].end());
        }
        return out;
    }

private:
    std::vector<std::vector<uint8_t>> m_sections;
};

void WriteMaterial(CWriter& w, const SMaterial& material, uint32_t at, const std::map<std::string, uint32_t>& textures)
{
    constexpr uint32_t main = fmt::SECTION_MAIN;
    w.PutString(at, material.name);
    // The inner call runs first: it places the array and its contents, then the link goes into
    // this record. That is sound because the record is addressed by offset, not by a pointer that
    // growth would invalidate.
    w.PutRef(at + 12, w.Records(main, material.maps, fmt::c_uMaterialMapSize,
                                [&](const SMaterialMap& map, uint32_t o)
                                {
                                    w.PutString(o, map.usage);
                                    w.PutU32(main, o + 12, map.material);
                                }));
    w.PutRef(at + 24, w.Records(main, material.textures, fmt::c_uMaterialTextureSize,
                                [&](const STextureSlot& slot, uint32_t o)
                                {
                                    w.PutU32(main, o, slot.type);
                                    // The file stores an index into the texture table instead of
                                    // the name. at() throws for an unknown name, so the map must
                                    // cover every slot, as the one built in WriteModelFile does.
                                    w.PutU32(main, o + 4, textures.at(slot.file));
                                }));
    w.PutRef(at + 36, w.Records(main, material.extended, fmt::c_uExtendedMemberSize,
                                [&](const SExtendedMember& member, uint32_t o)
                                {
                                    w.PutString(o, member.name);
                                    // The type word tells how to read the four bytes at offset 16,
                                    // which hold either an integer or a float.
                                    w.PutU32(main, o + 12,
                                             member.integer ? fmt::c_uExtendedInt32 : fmt::c_uExtendedReal32);
                                    if (member.integer)
                                        w.PutU32(main, o + 16, uint32_t(member.intValue));
                                    else
                                        w.PutF32(main, o + 16, member.floatValue);
                                }));
}

void WriteSkeleton(CWriter& w, const SSkeleton& skeleton, uint32_t at)
{
    w.PutString(at, skeleton.name);
    w.PutRef(at + 12, w.Records(fmt::SECTION_MAIN, skeleton.bones, fmt::c_uBoneSize,
                                [&](const SBone& bone, uint32_t o)
                                {
                                    w.PutString(o, bone.name);
                                    // The cast keeps the bits, so a root's parent of -1 is stored
                                    // as 0xFFFFFFFF.
                                    w.PutU32(fmt::SECTION_MAIN, o + 12, uint32_t(bone.parent));
                                    w.PutBytes(fmt::SECTION_MAIN, o + 16, bone.position, 12);
                                    w.PutBytes(fmt::SECTION_MAIN, o + 28, bone.orientation, 16);
                                }));
}

void WriteMesh(CWriter& w, const SMesh& mesh, uint32_t at)
{
    // Exactly one bone binding makes a mesh rigid; none or several make it deformable. This picks
    // the vertex layout and both sections, and ComputeBoneBoxes applies the same test, so the two
    // must change together.
    const bool deformable = mesh.bones.size() != 1;
    w.PutString(at, mesh.name);
    w.PutU32(fmt::SECTION_MAIN, at + 12, mesh.secondCoordinates ? fmt::c_uMeshSecondCoordinates : 0);

    // Must equal what the callback writes: 32 bytes for a rigid vertex, 52 with weights and bone
    // indices, and 8 more with second coordinates.
    const uint32_t stride =
        (deformable ? fmt::c_uDeformableStride : fmt::c_uRigidStride) + (mesh.secondCoordinates ? 8 : 0);
    const uint32_t vertexSection = deformable ? fmt::SECTION_DEFORMABLE_VERTICES : fmt::SECTION_RIGID_VERTICES;
    w.PutRef(at + 16, w.Records(vertexSection, mesh.vertices, stride,
                                [&](const SVertex& vertex, uint32_t o)
                                {
                                    w.PutBytes(vertexSection, o, vertex.position, 12);
                                    // From here o is a running position. The normal follows at 12
                                    // in a rigid vertex and at 32 in a deformable one, the first
                                    // coordinates at 24 or 44, the second at 32 or 52.
                                    o += 12;
                                    if (deformable)
                                    {
                                        w.PutBytes(vertexSection, o, vertex.weights, 16);
                                        w.PutBytes(vertexSection, o + 16, vertex.bones, 4);
                                        o += 20;
                                    }
                                    w.PutBytes(vertexSection, o, vertex.normal, 12);
                                    w.PutBytes(vertexSection, o + 12, vertex.uv0, 8);
                                    if (mesh.secondCoordinates)
                                        w.PutBytes(vertexSection, o + 20, vertex.uv1, 8);
                                }));

    // Indices take two bytes, so a mesh can address vertices 0 to 65535. An odd count leaves the
    // section's end unaligned, and the next Alloc pads it.
    const uint32_t indexSection = deformable ? fmt::SECTION_DEFORMABLE_INDICES : fmt::SECTION_RIGID_INDICES;
    w.PutRef(at + 28, w.Records(indexSection, mesh.indices, 2,
                                [&](uint16_t index, uint32_t o) { w.PutBytes(indexSection, o, &index, 2); }));
    w.PutRef(at + 40, w.Records(fmt::SECTION_TRIANGLE_GROUPS, mesh.groups, fmt::c_uGroupSize,
                                [&](const STriangleGroup& group, uint32_t o)
                                {
                                    const uint32_t values[3] = {group.material, group.first, group.count};
                                    w.PutBytes(fmt::SECTION_TRIANGLE_GROUPS, o, values, 12);
                                }));
    w.PutRef(at + 52, w.Records(fmt::SECTION_MAIN, mesh.materials, 4,
                                [&](uint32_t material, uint32_t o) { w.PutU32(fmt::SECTION_MAIN, o, material); }));
    w.PutRef(at + 64, w.Records(fmt::SECTION_MAIN, mesh.bones, fmt::c_uBoneBindingSize,
                                [&](const SBoneBinding& binding, uint32_t o)
                                {
                                    // The bone is stored by name, not by its index in a skeleton.
                                    // The boxes are copied as they stand in the description.
                                    w.PutString(o, binding.bone);
                                    w.PutBytes(fmt::SECTION_MAIN, o + 12, binding.boxMin, 12);
                                    w.PutBytes(fmt::SECTION_MAIN, o + 24, binding.boxMax, 12);
                                }));
}

void WriteModel(CWriter& w, const SModel& model, uint32_t at)
{
    w.PutString(at, model.name);
    // The skeleton and mesh numbers are indices into the file's tables and are written unchecked,
    // so the caller's order of skeletons and meshes must match them.
    w.PutU32(fmt::SECTION_MAIN, at + 12, model.skeleton);
    w.PutRef(at + 16, w.Records(fmt::SECTION_MAIN, model.meshes, 4,
                                [&](uint32_t mesh, uint32_t o) { w.PutU32(fmt::SECTION_MAIN, o, mesh); }));
}

void WriteAnimation(CWriter& w, const SAnimation& animation, uint32_t at)
{
    // Key data gets its own section, while the tracks that link to it stay in the main one. A
    // position key fills 16 bytes and an orientation key 20, the time first in both.
    constexpr uint32_t keys = fmt::SECTION_ANIMATION_KEYS;
    w.PutString(at, animation.name);
    w.PutF32(fmt::SECTION_MAIN, at + 12, animation.duration);
    w.PutU32(fmt::SECTION_MAIN, at + 16, animation.accumulate ? 1u : 0u);
    w.PutRef(at + 20, w.Records(fmt::SECTION_MAIN, animation.tracks, fmt::c_uTrackSize,
                                [&](const STrack& track, uint32_t o)
                                {
                                    w.PutString(o, track.bone);
                                    w.PutRef(o + 12, w.Records(keys, track.positions, fmt::c_uPositionKeySize,
                                                               [&](const SPositionKey& key, uint32_t k)
                                                               {
                                                                   w.PutF32(keys, k, key.time);
                                                                   w.PutBytes(keys, k + 4, key.value, 12);
                                                               }));
                                    w.PutRef(o + 24, w.Records(keys, track.orientations, fmt::c_uOrientationKeySize,
                                                               [&](const SOrientationKey& key, uint32_t k)
                                                               {
                                                                   w.PutF32(keys, k, key.time);
                                                                   w.PutBytes(keys, k + 4, key.value, 16);
                                                               }));
                                }));
}

// Folds only the letters A to Z, independent of the locale. The four-iterator form of std::equal
// also compares lengths, so "Bone" matches "BONE" but not "Bone1".
bool SameNameNoCase(const std::string& a, const std::string& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) {
                          return (x >= 'A' && x <= 'Z' ? char(x - 'A' + 'a') : x) ==
                                 (y >= 'A' && y <= 'Z' ? char(y - 'A' + 'a') : y);
                      });
}
} // namespace

std::vector<uint8_t> WriteModelFile(const SModelFile& file)
{
    CWriter w;
    constexpr uint32_t main = fmt::SECTION_MAIN;
    // Must stay the first allocation: it puts the file info at offset 0 of the main section, and
    // Finish records no other position for it.
    const uint32_t info = w.Alloc(main, fmt::c_uFileInfoSize);

    // Gives each distinct file name one index in order of first use. The slots a, b, a yield a=0
    // and b=1, and the third adds nothing. A name joins the list only when it is new to the map,
    // so index and list position agree. Names are compared exactly, so a difference in case makes
    // two entries.
    std::map<std::string, uint32_t> textureIndex;
    std::vector<std::string> textureFiles;
    for (const SMaterial& material : file.materials)
        for (const STextureSlot& slot : material.textures)
            if (textureIndex.try_emplace(slot.file, uint32_t(textureFiles.size())).second)
                textureFiles.push_back(slot.file);
    // The tables in the order of the file info.
    w.PutRef(info, w.Records(main, textureFiles, fmt::c_uTextureSize,
                             [&](const std::string& name, uint32_t at) { w.PutString(at, name); }));
    w.PutRef(info + 12, w.Records(main, file.materials, fmt::c_uMaterialSize,
                                  [&](const SMaterial& m, uint32_t at) { WriteMaterial(w, m, at, textureIndex); }));
    w.PutRef(info + 24, w.Records(main, file.skeletons, fmt::c_uSkeletonSize,
                                  [&](const SSkeleton& s, uint32_t at) { WriteSkeleton(w, s, at); }));
    w.PutRef(info + 36,
             w.Records(main, file.meshes, fmt::c_uMeshSize, [&](const SMesh& m, uint32_t at) { WriteMesh(w, m, at); }));
    w.PutRef(info + 48, w.Records(main, file.models, fmt::c_uModelSize,
                                  [&](const SModel& m, uint32_t at) { WriteModel(w, m, at); }));
    w.PutRef(info + 60, w.Records(main, file.animations, fmt::c_uAnimationSize,
                                  [&](const SAnimation& a, uint32_t at) { WriteAnimation(w, a, at); }));
    return w.Finish();
}

// Sets each binding's box to the extent of the vertices its bone moves, measured in that bone's
// space. World matrices are built per model, then each of its meshes is measured against them.
// Meshes that no model with a valid skeleton lists keep the boxes they had.
void ComputeBoneBoxes(SModelFile& file)
{
    // A mesh shared by several models is measured once, against the skeleton of the first usable
    // model that lists it. A model skipped for a bad skeleton index marks nothing, so a later one
    // can still handle its meshes.
    std::vector<bool> done(file.meshes.size(), false);
    for (const SModel& model : file.models)
    {
        if (model.skeleton >= file.skeletons.size())
            continue;
        const SSkeleton& skeleton = file.skeletons[model.skeleton];
        std::vector<D3DXMATRIX> world(skeleton.bones.size());
        for (size_t b = 0; b < skeleton.bones.size(); ++b)
        {
            const SBone& bone = skeleton.bones[b];
            D3DXQUATERNION q(bone.orientation);
            // The rotation matrix is only a pure rotation for a unit quaternion; another length
            // would distort the boxes.
            D3DXQuaternionNormalize(&q, &q);
            D3DXMATRIX local;
            D3DXMatrixRotationQuaternion(&local, &q);
            // D3DX multiplies row vectors from the left, so the translation sits in the fourth row
            // and the product below is local times parent. Without rotation, a bone at x 2 under a
            // parent at x 10 ends at x 12.
            local._41 = bone.position[0];
            local._42 = bone.position[1];
            local._43 = bone.position[2];
            // A parent has to come earlier in the list, because only then is its world matrix
            // ready. A bone with a negative parent, or one at or after its own index, is treated
            // as a root.
            const bool hasParent = bone.parent >= 0 && size_t(bone.parent) < b;
            world[b] = hasParent ? local * world[size_t(bone.parent)] : local;
        }
        for (uint32_t meshIndex : model.meshes)
        {
            if (meshIndex >= file.meshes.size() || done[meshIndex])
                continue;
            done[meshIndex] = true;
            SMesh& mesh = file.meshes[meshIndex];
            // With a single binding every vertex belongs to that bone, so the weights are not
            // looked at.
            const bool rigid = mesh.bones.size() == 1;
            for (size_t k = 0; k < mesh.bones.size(); ++k)
            {
                SBoneBinding& binding = mesh.bones[k];
                D3DXMATRIX inverse;
                // Stays in place when no bone has the binding's name, and the box is then measured
                // in model space. With duplicate names the first bone wins.
                D3DXMatrixIdentity(&inverse);
                for (size_t b = 0; b < skeleton.bones.size(); ++b)
                    if (SameNameNoCase(skeleton.bones[b].name, binding.bone))
                    {
                        D3DXMatrixInverse(&inverse, nullptr, &world[b]);
                        break;
                    }
                // Starts inverted, with the low corner at the largest float and the high one at
                // its negative, so the first vertex replaces both. Vertices at x 3 and then -1
                // give -1 to 3.
                D3DXVECTOR3 lo(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::max());
                D3DXVECTOR3 hi = -lo;
                bool any = false;
                for (const SVertex& vertex : mesh.vertices)
                {
                    bool weighted = rigid;
                    // vertex.bones holds positions in the mesh's binding list, hence the
                    // comparison with k and not with a skeleton index. Any weight above zero
                    // counts in full; a slot with zero weight is ignored, whatever bone it names.
                    for (int j = 0; j < 4 && !weighted; ++j)
                        weighted = vertex.bones[j] == k && vertex.weights[j] > 0.0f;
                    if (!weighted)
                        continue;
                    const D3DXVECTOR3 p(vertex.position);
                    D3DXVECTOR3 local;
                    // Moves the point from model space to bone space: for an unrotated bone at x
                    // 12, a vertex at x 15 counts as x 3.
                    D3DXVec3TransformCoord(&local, &p, &inverse);
                    D3DXVec3Minimize(&lo, &lo, &local);
                    D3DXVec3Maximize(&hi, &hi, &local);
                    any = true;
                }
                // A bone that moves no vertex gets an empty box at its origin; otherwise the
                // inverted start values would reach the file.
                if (!any)
                    lo = hi = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
                std::memcpy(binding.boxMin, &lo.x, 12);
                std::memcpy(binding.boxMax, &hi.x, 12);
            }
        }
    }
}
} // namespace modelmaker
