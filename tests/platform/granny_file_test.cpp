// The model container: what the builder writes reads back whole, sections free cleanly, and broken files are
// refused with their reason or stay in bounds.
#include "platform/granny/GrannyFormat.h"
#include "tests/platform/GrannyFixture.h"
#include "tests/support/GrannyWalk.h"

#include <cstring>
#include <functional>

namespace
{
using namespace grannytest;

// Adds nothing to RuntimeTest but a suite name. Each test reads its own file, since most of them
// change the bytes or free sections.
class GrannyFileTest : public RuntimeTest
{
};

// Compares the first n floats, which both arrays must hold. A mismatch names its element and the
// test goes on.
void ExpectVector(const float* actual, const float* expected, int n)
{
    for (int i = 0; i < n; ++i)
        EXPECT_FLOAT_EQ(actual[i], expected[i]) << "element " << i;
}

TEST_F(GrannyFileTest, BuilderFileReadsBackEqual)
{
    const SModelFile source = MakeTestFile();
    std::vector<uint8_t> bytes = WriteModelFile(source);
    FilePtr file = Read(bytes);
    ASSERT_TRUE(file) << AllLog();
    // The runtime keeps its own copy.
    std::fill(bytes.begin(), bytes.end(), 0xEE);
    // The info points into data owned by `file`, so it and everything reached through it last as
    // long as that handle.
    const granny_file_info& info = *GrannyGetFileInfo(file.get());

    // Counts are checked with ASSERT because the code after them indexes the arrays: a wrong count
    // ends the test instead of reading past an end.
    ASSERT_EQ(info.SkeletonCount, 1);
    const granny_skeleton& skeleton = *info.Skeletons[0];
    EXPECT_STREQ(skeleton.Name, "skel");
    ASSERT_EQ(skeleton.BoneCount, 3);
    for (int b = 0; b < 3; ++b)
    {
        EXPECT_STREQ(skeleton.Bones[b].Name, source.skeletons[0].bones[size_t(b)].name.c_str());
        EXPECT_EQ(skeleton.Bones[b].ParentIndex, source.skeletons[0].bones[size_t(b)].parent);
        ExpectVector(skeleton.Bones[b].LocalTransform.Position, source.skeletons[0].bones[size_t(b)].position, 3);
    }
    // bone2's rest world is (0, 10, 10): its inverse moves back by that.
    EXPECT_FLOAT_EQ(skeleton.Bones[2].InverseWorld4x4[13], -10.0f);
    EXPECT_FLOAT_EQ(skeleton.Bones[2].InverseWorld4x4[14], -10.0f);

    ASSERT_EQ(info.MaterialCount, 2);
    ASSERT_EQ(info.TextureCount, 3);
    const granny_material& skin = *info.Materials[0];
    const granny_material& blend = *info.Materials[1];
    EXPECT_STREQ(skin.Name, "skin");
    EXPECT_STREQ(GrannyGetMaterialTextureByType(&skin, GrannyDiffuseColorTexture)->FromFileName, "texture/skin.dds");
    EXPECT_STREQ(GrannyGetMaterialTextureByType(&skin, GrannyOpacityTexture)->FromFileName, "texture/skin_a.dds");
    EXPECT_EQ(GrannyGetMaterialTextureByType(&blend, GrannyOpacityTexture), nullptr);
    ASSERT_EQ(blend.MapCount, 2);
    EXPECT_STREQ(blend.Maps[1].Usage, "over");
    // Map 0 leads to another material and map 1 back to blend itself. Code that follows map
    // materials has to expect such a circle, or it would not end.
    EXPECT_EQ(blend.Maps[0].Material, &skin);
    EXPECT_EQ(blend.Maps[1].Material, &blend);

    ASSERT_EQ(info.MeshCount, 2);
    for (int m = 0; m < 2; ++m)
    {
        const SMesh& expected = source.meshes[size_t(m)];
        const granny_mesh& mesh = *info.Meshes[m];
        EXPECT_STREQ(mesh.Name, expected.name.c_str());
        EXPECT_EQ(GrannyMeshIsRigid(&mesh), m == 1);
        ASSERT_EQ(GrannyGetMeshVertexCount(&mesh), int(expected.vertices.size()));
        std::vector<granny_pntt3322_vertex> vertices(expected.vertices.size());
        // The copy converts from the mesh's own layout into the requested one member by member, so
        // both meshes can be compared in the same vertex type.
        GrannyCopyMeshVertices(&mesh, GrannyPNTT3322VertexType, vertices.data());
        for (size_t v = 0; v < vertices.size(); ++v)
        {
            ExpectVector(vertices[v].Position, expected.vertices[v].position, 3);
            ExpectVector(vertices[v].Normal, expected.vertices[v].normal, 3);
            ExpectVector(vertices[v].UV0, expected.vertices[v].uv0, 2);
            // The deformable mesh has one pair: the second comes out zero.
            const float zero[2] = {0, 0};
            ExpectVector(vertices[v].UV1, expected.secondCoordinates ? expected.vertices[v].uv1 : zero, 2);
        }
        ASSERT_EQ(GrannyGetMeshIndexCount(&mesh), int(expected.indices.size()));
        std::vector<uint16_t> indices(expected.indices.size());
        // The 2 is the size of one index in bytes and must match the element type of the target
        // vector.
        GrannyCopyMeshIndices(&mesh, 2, indices.data());
        EXPECT_EQ(indices, expected.indices);
        ASSERT_EQ(GrannyGetMeshTriangleGroupCount(&mesh), int(expected.groups.size()));
        for (size_t g = 0; g < expected.groups.size(); ++g)
        {
            const granny_tri_material_group& group = GrannyGetMeshTriangleGroups(&mesh)[g];
            EXPECT_EQ(group.MaterialIndex, int(expected.groups[g].material));
            EXPECT_EQ(group.TriFirst, int(expected.groups[g].first));
            EXPECT_EQ(group.TriCount, int(expected.groups[g].count));
        }
        ASSERT_EQ(mesh.MaterialBindingCount, int(expected.materials.size()));
        // Compares addresses and not names: a binding has to lead to the very material object that
        // the file's table holds.
        for (size_t i = 0; i < expected.materials.size(); ++i)
            EXPECT_EQ(mesh.MaterialBindings[i].Material, info.Materials[expected.materials[i]]);
        ASSERT_EQ(mesh.BoneBindingCount, int(expected.bones.size()));
        for (size_t b = 0; b < expected.bones.size(); ++b)
        {
            EXPECT_STREQ(mesh.BoneBindings[b].BoneName, expected.bones[b].bone.c_str());
            ExpectVector(mesh.BoneBindings[b].OBBMin, expected.bones[b].boxMin, 3);
            ExpectVector(mesh.BoneBindings[b].OBBMax, expected.bones[b].boxMax, 3);
        }
    }
    // The deformable mesh's own layout carries the weights and bone bytes.
    EXPECT_EQ(GrannyGetTotalTypeSize(GrannyGetMeshVertexType(info.Meshes[0])), 52);
    // Position 12, normal 12 and two texture coordinate pairs of 8 bytes each make 40. The rigid
    // mesh carries no weights or bone numbers.
    EXPECT_EQ(GrannyGetTotalTypeSize(GrannyGetMeshVertexType(info.Meshes[1])), 40);

    ASSERT_EQ(info.ModelCount, 2);
    EXPECT_STREQ(info.Models[1]->Name, "prop");
    EXPECT_EQ(info.Models[0]->Skeleton, &skeleton);
    ASSERT_EQ(info.Models[0]->MeshBindingCount, 2);
    EXPECT_EQ(info.Models[0]->MeshBindings[1].Mesh, info.Meshes[1]);

    ASSERT_EQ(info.AnimationCount, int(source.animations.size()));
    for (size_t a = 0; a < source.animations.size(); ++a)
    {
        EXPECT_STREQ(info.Animations[a]->Name, source.animations[a].name.c_str());
        EXPECT_FLOAT_EQ(info.Animations[a]->Duration, source.animations[a].duration);
        // Masks the one flag, so other bits in Flags don't matter to the comparison.
        EXPECT_EQ((info.Animations[a]->Flags & GrannyAccumulateRootMotion) != 0, source.animations[a].accumulate);
    }
    EXPECT_TRUE(LogLines().empty()) << AllLog();
}

TEST_F(GrannyFileTest, FreedSectionsAnswerEmptyAndTheRestStays)
{
    FilePtr file = Read(MakeTestFile());
    ASSERT_TRUE(file);
    const granny_file_info& info = *GrannyGetFileInfo(file.get());
    // Section 0 holds the file's tables and section 3 the deformable vertices. Both are left in
    // place, and the second half of the test reads them again.
    for (int section : {1, 2, 4, 5})
        GrannyFreeFileSection(file.get(), section);
    GrannyFreeFileSection(file.get(), 99); // ignored

    const granny_mesh& rigid = *info.Meshes[1];
    const granny_mesh& deformable = *info.Meshes[0];
    EXPECT_EQ(GrannyGetMeshVertices(&rigid), nullptr);
    // Vertex and index counts survive the freeing, while the group count drops to 0. A count above
    // zero is therefore no sign that the data is still there; the vertex pointer has to be
    // checked.
    EXPECT_EQ(GrannyGetMeshVertexCount(&rigid), 3);
    EXPECT_EQ(GrannyGetMeshIndexCount(&rigid), 3);
    EXPECT_EQ(GrannyGetMeshIndexCount(&deformable), 6);
    EXPECT_EQ(GrannyGetMeshTriangleGroupCount(&rigid), 0);
    EXPECT_EQ(GrannyGetMeshTriangleGroups(&deformable), nullptr);
    std::vector<granny_pnt332_vertex> copied(3);
    // Filled with a pattern first, so the zeros found afterwards must come from the copy itself.
    // The nines in `indices` serve the same purpose.
    std::memset(copied.data(), 0x7F, copied.size() * sizeof(copied[0]));
    GrannyCopyMeshVertices(&rigid, GrannyPNT332VertexType, copied.data());
    EXPECT_EQ(copied[2].Position[1], 0.0f);
    uint16_t indices[6] = {9, 9, 9, 9, 9, 9};
    GrannyCopyMeshIndices(&deformable, 2, indices);
    EXPECT_EQ(indices[5], 0);

    // Deformable vertices, skeletons, materials and animations stay.
    ASSERT_NE(GrannyGetMeshVertices(&deformable), nullptr);
    granny_pnt332_vertex vertex[4];
    GrannyCopyMeshVertices(&deformable, GrannyPNT332VertexType, vertex);
    EXPECT_FLOAT_EQ(vertex[3].Position[1], 5.0f);
    EXPECT_STREQ(info.Skeletons[0]->Bones[2].Name, "bone2");
    EXPECT_STREQ(GrannyGetMaterialTextureByType(info.Materials[0], 2)->FromFileName, "texture/skin.dds");
    EXPECT_STREQ(deformable.BoneBindings[1].BoneName, "bone1");

    // Plays an animation after the sections are gone: halfway through the one-second turn, bone1
    // must stand at 45 degrees. This shows that skeleton, tracks and model don't depend on what
    // was freed.
    granny_model_instance* pInstance = GrannyInstantiateModel(info.Models[0]);
    granny_control* pControl = GrannyPlayControlledAnimation(0.0f, info.Animations[0], pInstance);
    granny_local_pose* pLocal = GrannyNewLocalPose(3);
    granny_world_pose* pWorld = GrannyNewWorldPose(3);
    GrannySetModelClock(pInstance, 0.5f);
    GrannySampleModelAnimationsAccelerated(pInstance, 3, nullptr, pLocal, pWorld);
    EXPECT_NEAR(AngleZ(GrannyGetWorldPose4x4(pWorld, 1)), 45.0f, 1e-3f);
    GrannyFreeControl(pControl);
    GrannyFreeWorldPose(pWorld);
    GrannyFreeLocalPose(pLocal);
    GrannyFreeModelInstance(pInstance);
}

// Offsets into a written file, found from its header.
struct SLayout
{
    // A reference, not a copy: the layout reads the bytes as they are now and must not outlive the
    // vector.
    const std::vector<uint8_t>& bytes;
    uint32_t U32(size_t at) const
    {
        // Copied byte by byte because an offset in the file need not be aligned for a uint32_t.
        // The value is read in the machine's own byte order.
        uint32_t u;
        std::memcpy(&u, &bytes[at], 4);
        return u;
    }
    // The section table starts at byte 12 with 8 bytes per entry, the file offset first and the
    // size second. Section 3's offset is thus at 12 + 24 = 36 and its size at 40.
    size_t Section(uint32_t section) const { return U32(12 + section * 8); }
    // The file offset of record i of the table at file-info slot `slot`.
    size_t Record(int slot, uint32_t recordSize, uint32_t i) const
    {
        // A slot of the file info takes 12 bytes, with the table's offset within section 0 in its
        // second word. For slot 3, the meshes, that word is at Section(0) + 36 + 4. This assumes
        // that the table itself also lies in section 0.
        return Section(0) + U32(Section(0) + slot * 12 + 4) + i * recordSize;
    }
};

// Overwrites four bytes in place, so the file keeps its length. `at` + 4 must lie within the
// vector; nothing checks it.
void Poke(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    std::memcpy(&bytes[at], &value, 4);
}

TEST_F(GrannyFileTest, RefusedFilesNameTheirReason)
{
    namespace fmt = granny_format;
    // A case breaks the model before it is written (editFile) or the finished bytes (editBytes);
    // the unused one stays null. The reason is a part of the expected log line, not all of it.
    struct SCase
    {
        const char* name;
        std::function<void(SModelFile&)> editFile;
        std::function<void(std::vector<uint8_t>&)> editBytes;
        const char* reason;
    };
    // The large numbers aim at 32-bit arithmetic. A section size of 0xFFFFFF00 added to an offset
    // of 256 or more wraps round to a small value, and 0x10000000 vertices of 52 bytes are
    // 13958643712 bytes, more than 32 bits hold. The index cases sit right on their limits: index
    // 4 with 4 vertices and bone binding 2 with 2 bindings are the first values not allowed.
    const SCase cases[] = {
        {"magic", nullptr, [](auto& b) { b[0] = 'X'; }, "magic"},
        {"version", nullptr, [](auto& b) { Poke(b, 4, 2); }, "container version 2"},
        {"section past the end", nullptr, [](auto& b) { Poke(b, 12 + 3 * 8 + 4, 0xFFFFFF00); },
         "section 3 past the end of the file"},
        {"count x size overflow", nullptr,
         [](auto& b) { Poke(b, SLayout{b}.Record(3, fmt::c_uMeshSize, 0) + 16 + 8, 0x10000000); },
         "268435456 x 52 bytes exceed section 3"},
        {"records past their section", nullptr,
         [](auto& b) { Poke(b, SLayout{b}.Record(3, fmt::c_uMeshSize, 0) + 28 + 4, 0x40); },
         "indices: records past the end of section 4"},
        {"index not below the vertex count", [](SModelFile& f) { f.meshes[0].indices[4] = 4; }, nullptr,
         "index 4 is 4, not below the vertex count 4"},
        {"bone not below the binding count", [](SModelFile& f) { f.meshes[0].vertices[2].bones[3] = 2; }, nullptr,
         "vertex 2 names bone binding 2 of 2"},
        {"cyclic parent", [](SModelFile& f) { f.skeletons[0].bones[0].parent = 2; }, nullptr,
         "bone 'root' has parent 2, not an earlier bone"},
        {"decreasing keys", [](SModelFile& f) { f.animations[0].tracks[0].orientations[1].time = -1.0f; }, nullptr,
         "orientation key times of bone 'bone1' decrease at key 1"},
        {"unknown bone name", [](SModelFile& f) { f.meshes[1].bones[0].bone = "tail"; }, nullptr,
         "binds bone 'tail' missing from skeleton 'skel'"},
        {"group past the indices", [](SModelFile& f) { f.meshes[0].groups[1].count = 2; }, nullptr,
         "group 1 runs past the indices"},
        {"material out of the table", [](SModelFile& f) { f.meshes[0].materials[1] = 7; }, nullptr,
         "mesh 'torso' material 7 out of range (2)"},
        {"no bone binding", [](SModelFile& f) { f.meshes[1].bones.clear(); }, nullptr, "no bone binding"},
        {"short file", nullptr, [](auto& b) { b.resize(20); }, "shorter than its header"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that the single line expected below belongs to this file.
        LogLines().clear();
        SModelFile source = MakeTestFile();
        if (c.editFile)
            c.editFile(source);
        // A fresh source is edited and written each time, so the cases don't add up. The writer
        // must pass a broken model through unchecked, as it is the reader that has to refuse it.
        std::vector<uint8_t> bytes = WriteModelFile(source);
        if (c.editBytes)
            c.editBytes(bytes);
        EXPECT_FALSE(Read(bytes));
        // One line per refused file: the reader stops at the first fault it finds and logs nothing
        // more. ASSERT guards the access to the first line.
        ASSERT_EQ(LogLines().size(), 1u);
        EXPECT_NE(LogLines()[0].find(c.reason), std::string::npos) << LogLines()[0];
    }
    // A group's material index past the bindings is drawn with entry 0 by the model layer: kept.
    SModelFile source = MakeTestFile();
    source.meshes[0].groups[1].material = 9;
    EXPECT_TRUE(Read(source));
}

TEST_F(GrannyFileTest, TruncatedAndFlippedFilesStayInBounds)
{
    const std::vector<uint8_t> bytes = WriteModelFile(MakeTestFile());
    int accepted = 0;
    // Tries each length from the empty file to one byte short. A cut that was accepted would be
    // walked like a real file and counted.
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(size));
        if (FilePtr file = Read(cut))
        {
            testsupport::WalkModelFile(file.get());
            ++accepted;
        }
    }
    // The sections run to the end of the file: no cut of it is whole.
    EXPECT_EQ(accepted, 0);
    // Inverts one byte at a time. Some of these files may well be accepted, for instance when the
    // byte belongs to a coordinate, so acceptance isn't counted: what is accepted just has to
    // survive a full walk. Both loops copy and read the file once per byte, so their time grows
    // with the square of its size.
    for (size_t at = 0; at < bytes.size(); ++at)
    {
        std::vector<uint8_t> flipped = bytes;
        flipped[at] ^= 0xFF;
        if (FilePtr file = Read(flipped))
            testsupport::WalkModelFile(file.get());
    }
    // The unchanged file comes last, to show that the walk also gets through a whole file and that
    // the refusals above weren't due to the source.
    FilePtr whole = Read(bytes);
    ASSERT_TRUE(whole);
    testsupport::WalkModelFile(whole.get());
}

TEST_F(GrannyFileTest, LayoutsAndConversions)
{
    // Three floats of position, three of normal and two of texture coordinates make 8 * 4 = 32
    // bytes. The second pair adds 8 more.
    EXPECT_EQ(GrannyGetTotalTypeSize(GrannyPNT332VertexType), 32);
    EXPECT_EQ(GrannyGetTotalTypeSize(GrannyPNTT3322VertexType), 40);
    // Member 3 follows position, normal and the first pair. Member 4 is the end mark, by which
    // code that walks a layout knows where to stop.
    EXPECT_STREQ(GrannyPNTT3322VertexType[3].Name, "TextureCoordinates1");
    EXPECT_EQ(GrannyPNTT3322VertexType[4].Type, GrannyEndMember);
    EXPECT_EQ(GrannyGetTotalTypeSize(nullptr), 0);

    FilePtr file = Read(MakeTestFile());
    ASSERT_TRUE(file);
    const granny_file_info& info = *GrannyGetFileInfo(file.get());
    // Target layouts of a single integer. The conversion finds the source member by this name, and
    // the end mark closes the list.
    static const granny_data_type_definition c_twoSided[] = {{GrannyInt32Member, "Two-sided", nullptr, 1, 0},
                                                             {GrannyEndMember, nullptr, nullptr, 0, 0}};
    static const granny_data_type_definition c_gloss[] = {{GrannyInt32Member, "Gloss", nullptr, 1, 0},
                                                          {GrannyEndMember, nullptr, nullptr, 0, 0}};
    granny_variant member;
    const granny_variant skin = info.Materials[0]->ExtendedData;
    // The lookup ignores case and fills `member` with the type and address of the one member
    // found, so the conversion after it sees nothing else of the material's data.
    ASSERT_TRUE(GrannyFindMatchingMember(skin.Type, skin.Object, "two-SIDED", &member));
    granny_int32 iValue = -1;
    GrannyConvertSingleObject(member.Type, member.Object, c_twoSided, &iValue);
    EXPECT_EQ(iValue, 1);
    // A real member read as an integer is truncated; a missing one reads zero.
    const granny_variant blend = info.Materials[1]->ExtendedData;
    ASSERT_TRUE(GrannyFindMatchingMember(blend.Type, blend.Object, "Gloss", &member));
    GrannyConvertSingleObject(member.Type, member.Object, c_gloss, &iValue);
    EXPECT_EQ(iValue, 2);
    EXPECT_FALSE(GrannyFindMatchingMember(blend.Type, blend.Object, "Two-sided", &member));
    // Converts the whole object, which has no such member. iValue still holds the 2 from Gloss, so
    // the 0 shows that a missing member is written as zero and not skipped.
    GrannyConvertSingleObject(blend.Type, blend.Object, c_twoSided, &iValue);
    EXPECT_EQ(iValue, 0);
}
} // namespace
