// The tree runtime: files round-trip through the writer, bad files are refused with a reason, and the generated
// geometry keeps the promises the world's tree wrapper draws by (prefix strips, bounded indices, facing leaves).
#include "platform/tree/SpeedTreeRT.h"
#include "platform/tree/TreeFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace
{
using namespace platform::tree;

// The description most tests here start from. They rely on its numbers: 40 leaves, levels 3, 2 and
// 3 for branches, fronds and leaves, and the collision objects in this order. A change here means
// changing the expectations further down.
STreeDescription FullTree()
{
    STreeDescription d;
    d.seed = 42;
    d.trunkRadius = 0.75f;
    d.trunkHeight = 12.5f;
    d.branchLevels = 3;
    d.frondLevels = 2;
    d.leafLevels = 3;
    d.leafCount = 40;
    d.leafSize = 2.0f;
    d.branchTexture = "bark.tga";
    d.compositeTexture = "composite.tga";
    d.shadowTexture = "shadow.tga";
    // Each entry is shape, position, dimensions. The collision test reads index 1 as the cylinder,
    // whose second dimension is 6, and index 2 as the box, whose third coordinate is 3, so the
    // order matters.
    d.collision = {{ECollisionShape::Sphere, {0, 0, 9}, {3, 0, 0}},
                   {ECollisionShape::Cylinder, {0, 0, 0}, {0.75f, 6, 0}},
                   {ECollisionShape::Box, {1, 2, 3}, {4, 5, 6}}};
    return d;
}

// Builds a tree by writing the description as text and loading that text, so the geometry tests
// lean on the writer and parser too. The checks are EXPECT because gtest's ASSERT needs a function
// returning void; after a failed load the caller still gets a tree and carries on.
std::unique_ptr<CSpeedTreeRT> Computed(const STreeDescription& d)
{
    auto tree = std::make_unique<CSpeedTreeRT>();
    const std::string text = WriteTree(d);
    EXPECT_TRUE(tree->LoadTree(reinterpret_cast<const uint8_t*>(text.data()), unsigned(text.size())))
        << CSpeedTreeRT::GetCurrentError();
    EXPECT_TRUE(tree->Compute(nullptr, 1, true));
    return tree;
}

// Floats are compared exactly. That works because 0.75, 12.5 and 2 have exact binary values and
// short decimal forms; a value such as 0.1 would also test how many digits the writer prints.
TEST(TreeFormat, WriterOutputReadsBackEqual)
{
    const STreeDescription d = FullTree();
    STreeDescription back;
    std::string error;
    ASSERT_TRUE(ParseTree(WriteTree(d), back, error)) << error;
    EXPECT_EQ(back.seed, d.seed);
    EXPECT_EQ(back.trunkRadius, d.trunkRadius);
    EXPECT_EQ(back.trunkHeight, d.trunkHeight);
    EXPECT_EQ(back.branchLevels, d.branchLevels);
    EXPECT_EQ(back.frondLevels, d.frondLevels);
    EXPECT_EQ(back.leafLevels, d.leafLevels);
    EXPECT_EQ(back.leafCount, d.leafCount);
    EXPECT_EQ(back.leafSize, d.leafSize);
    EXPECT_EQ(back.branchTexture, d.branchTexture);
    EXPECT_EQ(back.compositeTexture, d.compositeTexture);
    EXPECT_EQ(back.shadowTexture, d.shadowTexture);
    // Stops the test on a wrong count, since the loop below indexes three entries in both lists.
    ASSERT_EQ(back.collision.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(back.collision[i].shape, d.collision[i].shape);
        EXPECT_EQ(back.collision[i].position, d.collision[i].position);
        EXPECT_EQ(back.collision[i].dimensions, d.collision[i].dimensions);
    }
}

// Puts each bad text through ParseTree and then through a tree's LoadTree, which must refuse it
// with the same words and leave the tree unable to compute or make instances.
TEST(TreeFormat, RefusesWithTheReason)
{
    const std::string head = "VESKTREE 1\n";
    // Seventeen objects, one more than the 16 a file may hold.
    std::string many = head;
    for (int i = 0; i < 17; ++i)
        many += "collision sphere 0 0 0 1\n";
    // Maps file text to a part of the expected reason; two cases with the same text would collapse
    // into one. Several sit just past a limit: 4097 leaves against 4096, and seed 4294967296,
    // which is 2 to the 32nd. The binary case gives its length, 22, because its first byte is zero
    // and would otherwise end the string at once. The last case exceeds the size limit by the 11
    // bytes of the header line.
    const std::map<std::string, std::string> cases = {
        {"", "empty"},
        {std::string("\x00\x01\x02\x03 binary tree bytes", 22), "VESKTREE 1"},
        {"VESKTREE 2\n", "VESKTREE 1"},
        {head + "colour 3\n", "line 2: colour: unknown key"},
        {head + "leaves 4097 1\n", "leaves: outside 0 to 4096"},
        {head + "leaves 10 nan\n", "leaves: not a number"},
        {head + "trunk 1 inf\n", "trunk: not a number"},
        {head + "trunk 0 5\n", "outside the allowed size"},
        {head + "branch_levels 9\n", "outside 0 to 8"},
        {head + "branch_levels -1\n", "outside 0 to 8"},
        {head + "seed 4294967296\n", "seed: outside"},
        {head + "leaves 5 1\nleaf_levels 0\n", "at least one leaf level"},
        {head + "collision cone 0 0 0 1\n", "unknown shape"},
        {head + "collision box 0 0 0 1 1\n", "box expects 6 values"},
        {head + "branch_texture a b\n", "expects 1 value"},
        {head + "branch_texture " + std::string(256, 'a') + "\n", "name too long"},
        {many, "more than 16 objects"},
        {head + std::string(kMaxTreeFileBytes, '#'), "larger than"},
    };
    for (const auto& [text, reason] : cases)
    {
        STreeDescription d;
        std::string error;
        // Only the first 40 characters go into the message, as one case is larger than the biggest
        // file allowed.
        EXPECT_FALSE(ParseTree(text, d, error)) << text.substr(0, 40);
        EXPECT_NE(error.find(reason), std::string::npos) << error;
        CSpeedTreeRT tree;
        EXPECT_FALSE(tree.LoadTree(reinterpret_cast<const uint8_t*>(text.data()), unsigned(text.size())));
        // The error is read through the class, not the tree, so it has to be checked before
        // another load can replace it.
        EXPECT_EQ(std::string(CSpeedTreeRT::GetCurrentError()), error);
        EXPECT_FALSE(tree.Compute(nullptr, 1, true));
        EXPECT_EQ(tree.MakeInstance(), nullptr);
    }
    // Comments, blank lines and CR LF are fine.
    STreeDescription d;
    std::string error;
    EXPECT_TRUE(ParseTree("VESKTREE 1\r\n# a tree\r\n\r\nleaves 3 1 # few\r\n", d, error)) << error;
    EXPECT_EQ(d.leafCount, 3);
}

// Checks the indices of level 0 against the vertex count once. The later levels then need only the
// same strip pointer and a shorter length to be within bounds as well.
TEST(TreeRuntime, StripsArePrefixesOfLevelZerosStripWithinTheVertices)
{
    auto tree = Computed(FullTree());
    ASSERT_EQ(tree->GetNumBranchLodLevels(), 3);
    ASSERT_EQ(tree->GetNumFrondLodLevels(), 2);
    ASSERT_EQ(tree->GetNumLeafLodLevels(), 3);
    for (const bool fronds : {false, true})
    {
        const int levels = fronds ? 2 : 3;
        CSpeedTreeRT::SGeometry g;
        tree->GetGeometry(g, fronds ? CSpeedTreeRT::SpeedTree_FrondGeometry : CSpeedTreeRT::SpeedTree_BranchGeometry, 0,
                          0);
        // A reference into g, which the calls in the level loop fill again. The strip pointer and
        // length are therefore copied out before that loop starts.
        const auto& level0 = fronds ? g.m_sFronds : g.m_sBranches;
        ASSERT_EQ(level0.m_usNumStrips, 1);
        ASSERT_GE(level0.m_usVertexCount, 4);
        const unsigned short* strip0 = level0.m_pStrips[0];
        const unsigned length0 = level0.m_pStripLengths[0];
        for (unsigned i = 0; i < length0; ++i)
            ASSERT_LT(strip0[i], level0.m_usVertexCount);
        // One more than level 0's length, so that level 0 itself passes the strictly shorter test
        // and each later level is held against the one before it.
        unsigned previous = length0 + 1;
        for (int level = 0; level < levels; ++level)
        {
            tree->GetGeometry(g, CSpeedTreeRT::SpeedTree_AllGeometry, level, level);
            const auto& indexed = fronds ? g.m_sFronds : g.m_sBranches;
            ASSERT_EQ(indexed.m_usNumStrips, 1);
            EXPECT_EQ(indexed.m_pStrips[0], strip0) << "one index buffer serves every level";
            EXPECT_LT(indexed.m_pStripLengths[0], previous);
            // Three indices are the least that make one triangle.
            EXPECT_GE(indexed.m_pStripLengths[0], 3);
            EXPECT_GT(indexed.m_fAlphaTestValue, 0);
            previous = indexed.m_pStripLengths[0];
        }
        // Levels count from 0, so this asks for the first one that does not exist: 3 for branches,
        // 2 for fronds.
        tree->GetGeometry(g, CSpeedTreeRT::SpeedTree_AllGeometry, levels, levels);
        EXPECT_EQ((fronds ? g.m_sFronds : g.m_sBranches).m_usNumStrips, 0) << "a level past the last has no strip";
    }

    // With no levels at all, both parts must come back without vertices, and the branch alpha
    // value is 0 instead of positive.
    STreeDescription bare = FullTree();
    bare.frondLevels = 0;
    bare.branchLevels = 0;
    auto plain = Computed(bare);
    CSpeedTreeRT::SGeometry g;
    plain->GetGeometry(g);
    EXPECT_EQ(g.m_sFronds.m_usVertexCount, 0);
    EXPECT_EQ(g.m_sBranches.m_usVertexCount, 0);
    EXPECT_EQ(g.m_sBranches.m_fAlphaTestValue, 0);
}

TEST(TreeRuntime, LeavesFaceTheCameraRockWithTimeAndStayInTheBox)
{
    auto tree = Computed(FullTree());
    // The direction has length 1 (0.36 + 0.64), so the dot products below are true distances from
    // the plane facing the camera.
    const float eye[3] = {0, -50, 5}, direction[3] = {0.6f, 0.8f, 0};
    CSpeedTreeRT::SetCamera(eye, direction);
    CSpeedTreeRT::SetTime(0);
    tree->SetLodLevel(1);
    CSpeedTreeRT::SGeometry g;
    tree->GetGeometry(g);
    const auto& leaves = g.m_sLeaves0;
    ASSERT_TRUE(leaves.m_bIsActive);
    EXPECT_EQ(leaves.m_nDiscreteLodLevel, 0);
    EXPECT_FALSE(g.m_sLeaves1.m_bIsActive);
    ASSERT_EQ(leaves.m_usLeafCount, 40);
    float box[6];
    tree->GetBoundingBox(box);
    // Holds copies of the corner values, so the comparison after the clock moves does not depend
    // on what the later call does with the memory behind the pointers.
    std::vector<float> before;
    for (int i = 0; i < leaves.m_usLeafCount; ++i)
    {
        const float* c = &leaves.m_pCenterCoords[i * 3];
        for (int k = 0; k < 4; ++k)
        {
            const float* o = &leaves.m_pLeafMapCoords[i][k * 4];
            // A corner is an offset from the leaf's centre. A dot product of 0 with the view
            // direction means the card lies square to the camera; the tolerance covers rounding.
            EXPECT_NEAR(o[0] * direction[0] + o[1] * direction[1] + o[2] * direction[2], 0, 1e-4f);
            EXPECT_EQ(o[3], 0);
            before.insert(before.end(), o, o + 3);
        }
        for (int a = 0; a < 3; ++a)
        {
            // The box is three minima followed by three maxima. Only leaf centres are held to it,
            // not the corners around them.
            EXPECT_GE(c[a], box[a]);
            EXPECT_LE(c[a], box[a + 3]);
        }
    }
    CSpeedTreeRT::SetTime(1.3f);
    tree->GetGeometry(g);
    EXPECT_NE(std::vector<float>(g.m_sLeaves0.m_pLeafMapCoords[0], g.m_sLeaves0.m_pLeafMapCoords[0] + 3),
              std::vector<float>(before.begin(), before.begin() + 3));

    // Fewer leaves further away; two sets between levels; billboards only when dropped.
    tree->SetLodLevel(0.75f);
    // At 0.75 the first set is still level 0 while the second carries the next level, with 20 of
    // the 40 leaves.
    tree->GetGeometry(g);
    EXPECT_EQ(g.m_sLeaves0.m_nDiscreteLodLevel, 0);
    EXPECT_TRUE(g.m_sLeaves1.m_bIsActive);
    EXPECT_EQ(g.m_sLeaves1.m_usLeafCount, 20);
    EXPECT_FALSE(g.m_sBillboard0.m_bIsActive);
    // This switch belongs to the class, not to one tree, so it must be turned off again at the end
    // or later tests would run with it on. The checks in between are EXPECT, which lets a failure
    // still reach that line.
    CSpeedTreeRT::SetDropToBillboard(true);
    tree->SetLodLevel(0.1f);
    tree->GetGeometry(g);
    EXPECT_TRUE(g.m_sBillboard0.m_bIsActive);
    EXPECT_TRUE(g.m_sBillboard1.m_bIsActive);
    EXPECT_FALSE(g.m_sLeaves0.m_bIsActive);
    EXPECT_EQ(g.m_sBranches.m_fAlphaTestValue, 0);
    CSpeedTreeRT::SetDropToBillboard(false);
}

// The corners of leaf i as three floats per corner.
std::vector<float> LeafCorners(const CSpeedTreeRT::SGeometry::SLeaf& c_rSet, int i)
{
    // Returns a copy, without the fourth float of each corner. The wind test needs the copy to
    // notice whether a later call changes the values behind a set's pointers.
    std::vector<float> corners;
    for (int k = 0; k < 4; ++k)
        corners.insert(corners.end(), &c_rSet.m_pLeafMapCoords[i][k * 4], &c_rSet.m_pLeafMapCoords[i][k * 4 + 3]);
    return corners;
}

TEST(TreeRuntime, LeavesRockInGroupsAndEachTreeKeepsItsWind)
{
    auto model = Computed(FullTree());
    const float eye[3] = {0, -50, 5}, direction[3] = {0, 1, 0};
    CSpeedTreeRT::SetCamera(eye, direction);
    CSpeedTreeRT::SetTime(0.7f);
    CSpeedTreeRT::SGeometry g;
    model->GetGeometry(g, CSpeedTreeRT::SpeedTree_LeafGeometry);
    EXPECT_NE(LeafCorners(g.m_sLeaves0, 0), LeafCorners(g.m_sLeaves0, 1)) << "by default every leaf rocks alone";

    model->SetNumLeafRockingGroups(3);
    model->GetGeometry(g, CSpeedTreeRT::SpeedTree_LeafGeometry);
    // With three groups, leaves 0 and 3 fall together and leaf 1 does not, as the index modulo 3
    // would give. Exact equality also requires that leaves of one group have the same size.
    EXPECT_EQ(LeafCorners(g.m_sLeaves0, 0), LeafCorners(g.m_sLeaves0, 3));
    EXPECT_NE(LeafCorners(g.m_sLeaves0, 0), LeafCorners(g.m_sLeaves0, 1));
    model->SetNumLeafRockingGroups(0); // taken as one
    model->GetGeometry(g, CSpeedTreeRT::SpeedTree_LeafGeometry);
    for (int i = 1; i < g.m_sLeaves0.m_usLeafCount; ++i)
        ASSERT_EQ(LeafCorners(g.m_sLeaves0, i), LeafCorners(g.m_sLeaves0, 0)) << i;

    // Trees of one model share the clock and camera but not the wind; each call answers for its own tree.
    std::unique_ptr<CSpeedTreeRT> calm(model->MakeInstance()), windy(model->MakeInstance());
    calm->SetWindStrength(0);
    windy->SetWindStrength(1);
    CSpeedTreeRT::SGeometry a, b;
    calm->GetGeometry(a, CSpeedTreeRT::SpeedTree_LeafGeometry);
    const std::vector<float> calmCorners = LeafCorners(a.m_sLeaves0, 0);
    windy->GetGeometry(b, CSpeedTreeRT::SpeedTree_LeafGeometry);
    EXPECT_NE(LeafCorners(b.m_sLeaves0, 0), calmCorners);
    // Reads again through the pointers the calm tree gave before the windy one was asked, so the
    // two may not share one corner buffer.
    EXPECT_EQ(LeafCorners(a.m_sLeaves0, 0), calmCorners) << "another tree's call leaves this one's answer alone";
    calm->GetGeometry(a, CSpeedTreeRT::SpeedTree_LeafGeometry);
    EXPECT_EQ(LeafCorners(a.m_sLeaves0, 0), calmCorners);
    // The calm tree has wind strength 0, yet its corners must still change with the clock.
    CSpeedTreeRT::SetTime(0.9f);
    calm->GetGeometry(a, CSpeedTreeRT::SpeedTree_LeafGeometry);
    EXPECT_NE(LeafCorners(a.m_sLeaves0, 0), calmCorners) << "the clock moved";
}

TEST(TreeRuntime, InstancesShareTheModelAndKeepTheirOwnPlace)
{
    auto model = Computed(FullTree());
    std::unique_ptr<CSpeedTreeRT> instance(model->MakeInstance());
    ASSERT_TRUE(instance);
    instance->SetTreePosition(10, 20, 30);
    EXPECT_EQ(instance->GetTreePosition()[1], 20);
    EXPECT_EQ(model->GetTreePosition()[1], 0);
    CSpeedTreeRT::SGeometry a, b;
    model->GetGeometry(a);
    instance->GetGeometry(b);
    // The pointers themselves are compared: the instance uses the model's vertices and does not
    // copy them.
    EXPECT_EQ(a.m_sBranches.m_pCoords, b.m_sBranches.m_pCoords);
    // From here the pointers in a are not used again; the instance is asked afresh and must still
    // have vertices.
    model.reset();
    instance->GetGeometry(b);
    EXPECT_GT(b.m_sBranches.m_usVertexCount, 0) << "an instance outliving its tree object keeps the model";

    // Same file, same tree; another seed, another crown.
    auto again = Computed(FullTree());
    auto third = Computed(FullTree());
    STreeDescription other = FullTree();
    other.seed = 43;
    auto reseeded = Computed(other);
    CSpeedTreeRT::SGeometry g1, g2, g3;
    again->GetGeometry(g1);
    third->GetGeometry(g2);
    reseeded->GetGeometry(g3);
    // Two separately loaded trees are compared by value, on the first leaf's first coordinate;
    // seed 43 in place of 42 must change it.
    EXPECT_EQ(g1.m_sLeaves0.m_pCenterCoords[0], g2.m_sLeaves0.m_pCenterCoords[0]);
    EXPECT_NE(g1.m_sLeaves0.m_pCenterCoords[0], g3.m_sLeaves0.m_pCenterCoords[0]);
}

TEST(TreeRuntime, CollisionTexturesAndLevelOfDetail)
{
    auto tree = Computed(FullTree());
    ASSERT_EQ(tree->GetCollisionObjectCount(), 3u);
    CSpeedTreeRT::ECollisionObjectType type;
    float position[3], dimensions[3];
    tree->GetCollisionObject(1, type, position, dimensions);
    EXPECT_EQ(type, CSpeedTreeRT::CO_CYLINDER);
    EXPECT_EQ(dimensions[1], 6);
    tree->GetCollisionObject(2, type, position, dimensions);
    EXPECT_EQ(type, CSpeedTreeRT::CO_BOX);
    EXPECT_EQ(position[2], 3);
    // The arrays still hold the box from the call before, whose first dimension is 4, so a 0 shows
    // that the call clears its output for a bad index.
    tree->GetCollisionObject(7, type, position, dimensions);
    EXPECT_EQ(dimensions[0], 0) << "an index past the end answers nothing";

    CSpeedTreeRT::STextures textures;
    tree->GetTextures(textures);
    EXPECT_STREQ(textures.m_pBranchTextureFilename, "bark.tga");
    EXPECT_STREQ(textures.m_pCompositeFilename, "composite.tga");
    EXPECT_STREQ(textures.m_pSelfShadowFilename, "shadow.tga");
    STreeDescription plain = FullTree();
    plain.shadowTexture.clear();
    // This tree is a temporary and is gone after the statement, so only the null pointer is
    // checked and no name is read. A missing texture is null, not an empty string.
    Computed(plain)->GetTextures(textures);
    EXPECT_EQ(textures.m_pSelfShadowFilename, nullptr);

    tree->SetLodLimits(100, 200);
    tree->SetTreePosition(0, 0, 0);
    const float direction[3] = {0, 1, 0};
    // Between the limits the level falls in a straight line: at 150 it is (200 - 150) / (200 -
    // 100) = 0.5. Nearer than 100 it stays at 1, and beyond 200 at 0.
    for (const auto& [distance, lod] : std::map<float, float>{{50, 1}, {150, 0.5f}, {500, 0}})
    {
        const float eye[3] = {0, -distance, 0};
        CSpeedTreeRT::SetCamera(eye, direction);
        tree->ComputeLodLevel();
        EXPECT_FLOAT_EQ(tree->GetLodLevel(), lod) << distance;
    }
    // The level is the camera's when it was computed, under the limits of then.
    const float eye[3] = {0, -150, 0}, far[3] = {0, -500, 0};
    CSpeedTreeRT::SetCamera(eye, direction);
    tree->ComputeLodLevel();
    CSpeedTreeRT::SetCamera(far, direction);
    // Under the new limits a distance of 500 would give 1, so the 0.5 below proves that neither
    // moving the camera nor changing the limits recomputes the level.
    tree->SetLodLimits(1000, 2000);
    EXPECT_FLOAT_EQ(tree->GetLodLevel(), 0.5f);
    tree->ComputeLodLevel();
    tree->SetLodLevel(0.25f);
    EXPECT_EQ(tree->GetLodLevel(), 0.25f) << "a level set afterwards holds";
}

TEST(TreeRuntime, ByNameReadsOnlyThroughTheBoundSource)
{
    // Records the name asked for and fills in a valid tree even when it returns false, so the elm
    // load can fail only if LoadTree heeds the return value.
    struct Source : ITreeFileSource
    {
        std::string asked;
        bool ReadTreeFile(const char* name, std::vector<uint8_t>& out) override
        {
            asked = name;
            const std::string text = WriteTree(FullTree());
            out.assign(text.begin(), text.end());
            return std::string_view(name) == "tree/oak.spt";
        }
    } source;
    CSpeedTreeRT tree;
    // No source is bound yet, so the load must fail with a reason. This needs each test that binds
    // one to unbind it.
    EXPECT_FALSE(tree.LoadTree("tree/oak.spt"));
    EXPECT_NE(std::string(CSpeedTreeRT::GetCurrentError()).find("no file source"), std::string::npos);
    SetTreeFileSource(&source);
    EXPECT_TRUE(tree.LoadTree("tree/oak.spt"));
    EXPECT_FALSE(tree.LoadTree("tree/elm.spt"));
    EXPECT_EQ(source.asked, "tree/elm.spt");
    // The source is a local object bound by address. Unbinding it before the test ends keeps later
    // loads from reaching a destroyed object.
    SetTreeFileSource(nullptr);
}

} // namespace
