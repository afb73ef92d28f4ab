// The model file resource and the models it builds: counts, offsets, drawing lists, buffers and their refill.
#include "tests/models/ModelFixture.h"

namespace
{
using namespace modeltest;

class ThingTest : public ModelFixture
{
};

TEST_F(ThingTest, MotionOnlyFileAndIndexChecks)
{
    SModelFile file = BaseFile();
    // The motions have lengths of one and two seconds, so the duration read below shows which one
    // index 1 returns.
    file.animations.push_back({"turn", 1.0f, false, {{"arm", {}, {TurnZ(0, 0), TurnZ(1, 90)}}}});
    file.animations.push_back({"still", 2.0f, false, {}});
    CGraphicThing* pThing = LoadThing("character/motion.gr2", file);
    ASSERT_NE(pThing, nullptr);
    // A file counts as filled when it has motions, even without a single model.
    EXPECT_FALSE(pThing->IsEmpty());
    EXPECT_EQ(pThing->GetModelCount(), 0);
    EXPECT_EQ(pThing->GetModelPointer(0), nullptr);
    ASSERT_EQ(pThing->GetMotionCount(), 2);
    EXPECT_FLOAT_EQ(pThing->GetMotionPointer(1)->GetDuration(), 2.0f);
    EXPECT_EQ(pThing->GetMotionPointer(2), nullptr);
    EXPECT_EQ(pThing->GetMotionPointer(-1), nullptr);
    EXPECT_TRUE(pThing->CheckMotionIndex(1));
    EXPECT_FALSE(pThing->CheckMotionIndex(-1));
    EXPECT_FALSE(pThing->CheckMotionIndex(2));
    EXPECT_TRUE(pThing->IsType(CGraphicThing::Type()));
    EXPECT_EQ(CGraphicThing::Type(), GetCRC32OfString("CGraphicThing"));
}

TEST_F(ThingTest, UnreadableBytesStayEmpty)
{
    // The bytes form no model file. The caller still gets a resource object, so failure must be
    // read from IsEmpty, the counts or the log, not from a null pointer.
    CGraphicThing* pThing = LoadThing("character/broken.gr2", std::vector<uint8_t>(100, 0x41));
    ASSERT_NE(pThing, nullptr);
    EXPECT_TRUE(pThing->IsEmpty());
    EXPECT_EQ(pThing->GetModelCount(), 0);
    EXPECT_EQ(pThing->GetMotionCount(), 0);
    EXPECT_FALSE(pThing->CheckMotionIndex(0));
    EXPECT_NE(m_log->LogText().find("CResource::Load Error character\\broken.gr2"), std::string::npos)
        << m_log->LogText();
}

TEST_F(ThingTest, TextureFolderFollowsTheFileUnlessItNamesADrive)
{
    SModelFile file = BaseFile();
    file.meshes.push_back(RowMesh("m", 3, false));
    file.models.push_back({"m", 0, {0}});
    const std::vector<uint8_t> bytes = WriteModelFile(file);
    // The folder is shared by all files and OnLoad may overwrite it, so it starts with a value
    // that none of the three names would give. Each block then sees what the one before it left.
    GrannyTextureFolder() = "old\\";
    {
        CGraphicThing thing("d:\\quor work\\a.gr2");
        ASSERT_TRUE(thing.OnLoad(int(bytes.size()), bytes.data()));
        EXPECT_EQ(GrannyTextureFolder(), "old\\");
    }
    {
        CGraphicThing thing("character\\a.gr2");
        ASSERT_TRUE(thing.OnLoad(int(bytes.size()), bytes.data()));
        // The folder is the name up to and including its last backslash. A name without one, as in
        // the next block, clears the folder instead of keeping the previous file's.
        EXPECT_EQ(GrannyTextureFolder(), "character\\");
    }
    {
        CGraphicThing thing("plain.gr2");
        ASSERT_TRUE(thing.OnLoad(int(bytes.size()), bytes.data()));
        EXPECT_EQ(GrannyTextureFolder(), "");
    }
    CGraphicThing none("none.gr2");
    EXPECT_FALSE(none.OnLoad(0, nullptr));
}

TEST_F(ThingTest, FailedRigidBufferEndsTheModelStep)
{
    SModelFile file = BaseFile();
    file.meshes.push_back(RowMesh("m", 3, false));
    file.models = {{"first", 0, {0}}, {"second", 0, {0}}};
    // Set before loading, because the models and their vertex buffers are created during the load.
    Faults().Inject("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY);
    CGraphicThing* pThing = LoadThing("character/failing.gr2", file);
    ASSERT_NE(pThing, nullptr);
    EXPECT_FALSE(pThing->IsEmpty());
    // The count comes from the file and stays 2, although neither model was built: the first
    // failure ends the step before the second. A caller must check the pointer even for an index
    // below the count.
    EXPECT_EQ(pThing->GetModelCount(), 2);
    EXPECT_EQ(pThing->GetModelPointer(0), nullptr);
    EXPECT_EQ(pThing->GetModelPointer(1), nullptr);
}

TEST_F(ThingTest, ModelBuildPlacesMeshesAndListsThem)
{
    SModelFile file = BaseFile();
    file.materials.push_back({"blend", {{2, "texture/a.tga"}, {5, "texture/b.tga"}}, {}, {}});
    // Rigid 10 and 20 around a deformable 30; the last rigid mesh's group names a material past its bindings.
    file.meshes = {RowMesh("r10", 10, false), RowMesh("d30", 30, true, {1}), RowMesh("r20", 20, false)};
    file.meshes[2].groups[0].material = 5;
    file.models.push_back({"m", 0, {0, 1, 2}});
    CGraphicThing* pThing = LoadThing("character/m.gr2", file);
    ASSERT_NE(pThing, nullptr);
    CGrannyModel* pModel = pThing->GetModelPointer(0);
    ASSERT_NE(pModel, nullptr);
    ASSERT_EQ(pModel->GetMeshCount(), 3);
    EXPECT_EQ(pModel->GetMeshPointer(3), nullptr);
    // Vertex offsets run separately for the two kinds: r10 starts at 0 and r20 at 10 among the
    // rigid vertices, while d30 starts at 0 among the deformable ones.
    EXPECT_EQ(pModel->GetMeshPointer(0)->GetVertexOffset(), 0);
    EXPECT_EQ(pModel->GetMeshPointer(2)->GetVertexOffset(), 10);
    EXPECT_EQ(pModel->GetMeshPointer(1)->GetVertexOffset(), 0);
    // Index positions run through all meshes in file order, whatever their kind. A row of n
    // vertices has n - 2 triangles, so r10 takes 8 * 3 = 24 indices and d30 takes 28 * 3 = 84,
    // which puts r20 at 108.
    EXPECT_EQ(pModel->GetMeshPointer(0)->GetIndexBasePosition(), 0);
    EXPECT_EQ(pModel->GetMeshPointer(1)->GetIndexBasePosition(), 24);
    EXPECT_EQ(pModel->GetMeshPointer(2)->GetIndexBasePosition(), 24 + 84);
    EXPECT_EQ(pModel->GetRigidVertexCount(), 30);
    EXPECT_EQ(pModel->GetDeformableVertexCount(), 30);
    EXPECT_TRUE(pModel->HasDeformableMesh());
    EXPECT_TRUE(pModel->HasBlendMaterial());
    EXPECT_EQ(pModel->GetVertexFormatFlags(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
    ASSERT_NE(pModel->GetVertexBuffer(), nullptr);
    // Position 12 bytes, normal 12 and one coordinate pair 8 make 32. The format 274 is the same
    // flags as above written as a number.
    EXPECT_EQ(pModel->GetVertexBuffer()->GetVertexStride(), 32u);
    EXPECT_EQ(pModel->GetVertexBuffer()->GetFlexibleVertexFormat(), 274u);
    EXPECT_EQ(pModel->GetIndexBuffer().GetIndexCount(), UINT(24 + 84 + 54));

    // Rigid normal-material list: last mesh first.
    const CGrannyModel::SMeshNode* pNode = pModel->GetMeshNodeList(CGrannyMesh::TYPE_RIGID, 0);
    ASSERT_NE(pNode, nullptr);
    EXPECT_EQ(pNode->iMesh, 2);
    ASSERT_NE(pNode->pNextMeshNode, nullptr);
    EXPECT_EQ(pNode->pNextMeshNode->iMesh, 0);
    EXPECT_EQ(pNode->pNextMeshNode->pNextMeshNode, nullptr);
    // Lists are kept by mesh kind and material kind. The deformable mesh uses only the blend
    // material, so it is in list 1 and not in list 0.
    EXPECT_EQ(pModel->GetMeshNodeList(CGrannyMesh::TYPE_DEFORM, 1)->iMesh, 1);
    EXPECT_EQ(pModel->GetMeshNodeList(CGrannyMesh::TYPE_DEFORM, 0), nullptr);
    EXPECT_EQ(pModel->GetMeshNodeList(CGrannyMesh::TYPE_RIGID, 1), nullptr);
    // The stray group draws with palette entry 0, starting at its mesh's index offset.
    const CGrannyMesh::STriGroupNode* pGroup = pModel->GetMeshPointer(2)->GetTriGroupNodeList(0);
    ASSERT_NE(pGroup, nullptr);
    EXPECT_EQ(pGroup->mtrlIndex, 0u);
    EXPECT_EQ(pGroup->idxPos, 24 + 84);
    EXPECT_EQ(pGroup->triCount, 18);

    // The device buffers: r20's first vertex sits at vertex 10; refilled the same after a device loss.
    auto rigidBytes = [&]
    {
        void* pv = nullptr;
        std::vector<uint8_t> bytes;
        if (pModel->GetVertexBuffer() && pModel->GetVertexBuffer()->Lock(&pv))
        {
            bytes.assign(static_cast<uint8_t*>(pv), static_cast<uint8_t*>(pv) + 30 * 32);
            pModel->GetVertexBuffer()->Unlock();
        }
        return bytes;
    };
    const std::vector<uint8_t> before = rigidBytes();
    ASSERT_EQ(before.size(), 30u * 32u);
    granny_pnt332_vertex vertex;
    // Vertex 11 of the buffer is r20's second, since r20 starts at 10. Its x of 1 shows that the
    // mesh was copied to its offset and not over r10.
    std::memcpy(&vertex, &before[11 * 32], 32);
    EXPECT_FLOAT_EQ(vertex.Position[0], 1.0f);
    EXPECT_FLOAT_EQ(vertex.UV[0], 1.0f);
    // Only the device buffers go. The model stays, so the pointer remains good and the buffer can
    // be filled again with the same bytes.
    pThing->DestroyDeviceObjects();
    EXPECT_EQ(pModel->GetVertexBuffer(), nullptr);
    EXPECT_TRUE(pThing->CreateDeviceObjects());
    EXPECT_EQ(rigidBytes(), before);
}

TEST_F(ThingTest, TwoCoordinatePairsMakeFortyByteRigidVertices)
{
    SModelFile file = BaseFile();
    file.meshes = {RowMesh("r", 4, false)};
    // The second pair is marked on vertex 3 only, so the value read back later proves both the
    // vertex stride and the place of the pair inside the vertex.
    file.meshes[0].secondCoordinates = true;
    file.meshes[0].vertices[3].uv1[0] = 0.25f;
    file.models.push_back({"m", 0, {0}});
    SModelFile deformOnly = BaseFile();
    deformOnly.meshes = {RowMesh("d", 5, true)};
    deformOnly.models.push_back({"d", 0, {0}});

    CGraphicThing* pThing = LoadThing("character/pnt2.gr2", file);
    CGraphicThing* pDeform = LoadThing("character/deform.gr2", deformOnly);
    ASSERT_NE(pThing, nullptr);
    ASSERT_NE(pDeform, nullptr);
    CGrannyModel* pModel = pThing->GetModelPointer(0);
    ASSERT_NE(pModel, nullptr);
    // The model's flags hold the bits of both TEX1 and TEX2, 0x112 | 0x212 = 0x312, while the
    // buffer is created with 0x212, two pairs. The two must not be swapped. The stride is 12 + 12
    // + 8 + 8 = 40.
    EXPECT_EQ(pModel->GetVertexFormatFlags(), 0x312u);
    EXPECT_EQ(pModel->GetRigidVertexStride(), 40u);
    ASSERT_NE(pModel->GetVertexBuffer(), nullptr);
    EXPECT_EQ(pModel->GetVertexBuffer()->GetFlexibleVertexFormat(), 0x212u);
    EXPECT_EQ(pModel->GetVertexBuffer()->GetVertexStride(), 40u);
    void* pv = nullptr;
    ASSERT_TRUE(pModel->GetVertexBuffer()->Lock(&pv));
    granny_pntt3322_vertex vertex;
    // Vertex 3 starts at byte 3 * 40 = 120. It is copied out so that the buffer can be unlocked
    // before the checks.
    std::memcpy(&vertex, static_cast<uint8_t*>(pv) + 3 * 40, 40);
    pModel->GetVertexBuffer()->Unlock();
    EXPECT_FLOAT_EQ(vertex.Position[0], 3.0f);
    EXPECT_FLOAT_EQ(vertex.UV1[0], 0.25f);

    // Only deformable meshes: no rigid buffer, empty rigid lists.
    CGrannyModel* pDeformModel = pDeform->GetModelPointer(0);
    ASSERT_NE(pDeformModel, nullptr);
    // A null rigid buffer is a normal state here and not a failed load: the model exists, and its
    // mesh is found in the deformable list.
    EXPECT_EQ(pDeformModel->GetVertexBuffer(), nullptr);
    EXPECT_EQ(pDeformModel->GetMeshNodeList(CGrannyMesh::TYPE_RIGID, 0), nullptr);
    EXPECT_NE(pDeformModel->GetMeshNodeList(CGrannyMesh::TYPE_DEFORM, 0), nullptr);
}
} // namespace
