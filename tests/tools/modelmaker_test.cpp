// modelmaker's description reader: the demo figure builds, errors name their line, and info reads files back.
#include "tests/support/RepoPath.h"
#include "tools/modelmaker/ModelDescription.h"
#include "tools/modelmaker/ModelInfo.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace
{
using namespace modelmaker;

// A file that cannot be opened gives an empty string, not an error, so callers have to check for
// that.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr const char* c_szSmall = R"(ScriptType ModelDescription
Group Skeleton
{
    Name    s
    Bone    root    -       0 0 0
    Bone    arm     root    0 0 10   0 0 0 1
}
Group Material
{
    Name    m
    Texture 2 "a b.dds"
    Map     base m
    Integer "Two-sided" 1
}
Group Mesh
{
    Name        two
    Coordinates 2
    Material    m
    Vertex      0 0 0  0 0 1  0 0  0.5 0.5  root 0.5  arm 0.5
    Vertex      1 0 0  0 0 1  1 0  0 0      arm 1
    Vertex      0 1 0  0 0 1  0 1  0 0      root 1
    Triangle    0 1 2
}
Group Model
{
    Name        x
    Skeleton    s
    Mesh        two
}
Group Animation
{
    Name        a
    Duration    0.5
    Position    root 0 0 0 0
    Turn        arm  0.5  0 0 1 90
}
)";

TEST(ModelDescription, SmallDescriptionParsesInFull)
{
    SModelFile file;
    std::string error;
    ASSERT_TRUE(ParseModelDescription(c_szSmall, &file, &error)) << error;
    ASSERT_EQ(file.meshes.size(), 1u);
    const SMesh& mesh = file.meshes[0];
    EXPECT_TRUE(mesh.secondCoordinates);
    // The vertices name root and arm several times, yet each bone is listed once. The second
    // vertex is bound to arm alone, so its first bone index is 1.
    ASSERT_EQ(mesh.bones.size(), 2u);
    EXPECT_EQ(mesh.bones[1].bone, "arm");
    EXPECT_EQ(mesh.vertices[1].bones[0], 1);
    EXPECT_FLOAT_EQ(mesh.vertices[0].weights[1], 0.5f);
    EXPECT_FLOAT_EQ(mesh.vertices[0].uv1[0], 0.5f);
    EXPECT_EQ(mesh.indices, (std::vector<uint16_t>{0, 1, 2}));
    ASSERT_EQ(mesh.groups.size(), 1u);
    EXPECT_EQ(mesh.groups[0].count, 1u);
    EXPECT_EQ(file.materials[0].textures[0].file, "a b.dds");
    // Material references are stored as indexes: the map names its own material, m, which is
    // number 0.
    EXPECT_EQ(file.materials[0].maps[0].material, 0u);
    EXPECT_EQ(file.materials[0].extended[0].intValue, 1);
    EXPECT_EQ(file.skeletons[0].bones[1].parent, 0);
    // One track for each animated bone: root from the Position line, arm from the Turn line.
    ASSERT_EQ(file.animations[0].tracks.size(), 2u);
    // The turn is given in degrees about an axis and stored as a quaternion: 90 about z gives z =
    // sin(45°) = 0.7071068.
    EXPECT_NEAR(file.animations[0].tracks[1].orientations[0].value[2], 0.7071068f, 1e-6f);

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(BuildModelFile(c_szSmall, &bytes, &error)) << error;
    std::string info;
    ASSERT_TRUE(DescribeModelFile(bytes, &info));
    EXPECT_NE(info.find("mesh two: deformable, 3 vertices of 60 bytes, 3 indices, 1 groups, 1 materials, 2 bones"),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("map base -> m"), std::string::npos) << info;
}

TEST(ModelDescription, ErrorsNameTheirLine)
{
    struct SCase
    {
        // The first occurrence of this passage is replaced, so it must be long enough to hit the
        // intended line: "arm 1" with its line end finds the second vertex.
        const char* from;
        const char* to;
        const char* error;
    };
    const SCase cases[] = {
        {"Bone    arm     root", "Bone    arm     leg", "line 6: parent 'leg' is not a bone listed before"},
        {"Texture 2 \"a b.dds\"", "Texture 2 \"a b.dds", "line 11: a quote is not closed"},
        {"Map     base m", "Map     base q", "line 12: no material named 'q'"},
        {"Triangle    0 1 2", "Triangle    0 1 3", "line 23: vertex 3 is not listed before (the mesh has 3)"},
        {"arm 1\n", "arm x\n", "line 21: 'x' is not a number"},
        {"Material    m\n", "", "line 22: triangles need a 'Material' line before them"},
        {"Position    root 0 0 0 0", "Position    root 1 0 0 0\n    Position    root 0.5 0 0 0",
         "line 36: key times of bone 'root' go back"},
        {"Duration    0.5", "Duration    0.5 1", "line 34: 'Duration' takes 1 values, not 2"},
        {"Group Model", "Group Modle", "line 25: unknown group kind 'Modle'"},
        {"    Bone    root    -       0 0 0\n", "    Bone    root    -       0 0 0\n    Bone    root    -  0 0 0\n",
         "line 6: bone 'root' listed twice"},
        {"Mesh        two\n}", "Mesh        two\n", "line 30: unknown key 'Group' in a Model"},
        {"    Bone    arm     root    0 0 10   0 0 0 1\n", "",
         "line 24: mesh 'two' uses bone 'arm' that skeleton 's' lacks"},
        {"Skeleton    s\n", "", "line 25: the Model names no skeleton"},
        {"0 0 1 90\n}\n", "0 0 1 90\n", "line 31: the group is not closed"},
    };
    for (const SCase& c : cases)
    {
        std::string text = c_szSmall;
        const size_t at = text.find(c.from);
        // Stops the test when an edit of the description has removed the passage; otherwise the
        // replace would throw for a position past the end.
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, std::string(c.from).size(), c.to);
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(BuildModelFile(text, &bytes, &error)) << c.error;
        EXPECT_NE(error.find(c.error), std::string::npos) << "expected " << c.error << "\n got " << error;
    }
}

TEST(ModelDescription, DemoFigureBuilds)
{
    const std::string text = ReadText(testsupport::RepoPath("data/demo/races/walker.txt").string());
    // Tells a missing demo file apart from a description that fails to build.
    ASSERT_FALSE(text.empty());
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(BuildModelFile(text, &bytes, &error)) << error;
    std::string info;
    ASSERT_TRUE(DescribeModelFile(bytes, &info));
    EXPECT_NE(info.find("model walker: skeleton walker, 2 meshes"), std::string::npos) << info;
    EXPECT_NE(info.find("animation walk: 1 s, accumulates root motion"), std::string::npos) << info;

    // A motion file keeps the one animation the client plays, first; a name the description lacks is refused.
    std::vector<uint8_t> motion;
    ASSERT_TRUE(BuildModelFile(text, &motion, &error, "wait")) << error;
    ASSERT_TRUE(DescribeModelFile(motion, &info));
    EXPECT_NE(info.find("animation wait: 2 s"), std::string::npos) << info;
    // The same string held "animation walk" after the first call, so this also needs
    // DescribeModelFile to replace the text and not append to it.
    EXPECT_EQ(info.find("animation walk"), std::string::npos) << info;
    EXPECT_FALSE(BuildModelFile(text, &motion, &error, "run"));
    EXPECT_EQ(error, "no animation named 'run'");

    // The first byte belongs to the file's magic. On failure the reason comes back in the string
    // that otherwise holds the description.
    bytes[0] = 'X';
    EXPECT_FALSE(DescribeModelFile(bytes, &info));
    EXPECT_NE(info.find("magic"), std::string::npos) << info;
}
} // namespace
