/*
 * Checks how the bytes of a binary effect mesh become triangles and images. CTdeWriter builds the
 * bytes in memory, and they then take one of two paths: the malformed cases go straight to
 * ReadEffectMeshFile, while the other tests write them to a file and let the resource manager load
 * it through LoadMesh. A refused file therefore shows in two ways, as false from the reader and as
 * an empty mesh on the resource. Mesh records and texture lists share one index, so entry 0 of one
 * belongs to entry 0 of the other.
 */
#include "tests/effects/ScriptFixture.h"
#include "tests/effects/TdeWriter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using testsupport::CTdeWriter;
using testsupport::QuadFrame;
using testsupport::STdeMesh;

class EffectMeshTest : public ScriptFixture
{
protected:
    // The mesh of that file, referenced (so loaded) for the rest of the test.
    CEffectMesh* LoadMesh(const std::string& name, const std::vector<BYTE>& bytes)
    {
        // The bytes must be written before AddReference below, since that call reads them.
        WriteBytes(name, bytes);
        auto* pMesh = static_cast<CEffectMesh*>(m_manager->GetResourcePointer(name.c_str()));
        EXPECT_NE(pMesh, nullptr);
        // The static_cast above checks nothing, so the object itself is asked for its type.
        EXPECT_TRUE(pMesh->IsType(CEffectMesh::Type()));
        pMesh->AddReference();
        return pMesh;
    }

    static std::string ImageName(const CGraphicImage* pImage) { return pImage->GetFileName(); }
};

TEST_F(EffectMeshTest, BothLayoutsExpandTheIndicesIntoTriangles)
{
    for (bool bSecond : {false, true})
    {
        SCOPED_TRACE(bSecond ? "second layout" : "first layout");
        STdeMesh mesh;
        mesh.strName = std::string(32, 'n'); // fills its field: kept whole, unterminated
        mesh.frames = {QuadFrame(0.5f), QuadFrame(1.0f)};
        // Only the second layout stores this flag. Read back from the first layout it must be 0,
        // which the byChangedFrame check tells apart.
        mesh.frames[1].byFlag = 7;
        // Each layout has its own file name, so the second pass cannot be answered with the mesh
        // of the first.
        CEffectMesh* pMesh = LoadMesh(bSecond ? "b.tde" : "a.tde", CTdeWriter().Write(bSecond, {mesh, mesh}));
        ASSERT_FALSE(pMesh->IsEmpty());
        EXPECT_EQ(pMesh->GetMeshCount(), 2u);
        EXPECT_EQ(pMesh->GetFrameCount(), 2u);

        // The second mesh is examined because it comes out right only if the reader consumed the
        // first one to its last byte.
        CEffectMesh::SEffectMeshData* pData = pMesh->GetMeshDataPointer(1);
        ASSERT_NE(pData, nullptr);
        EXPECT_EQ(std::string(pData->szObjectName.data(), 32), std::string(32, 'n'));
        EXPECT_EQ(pData->strDiffuseMapFileName, "fire.dds");
        ASSERT_EQ(pData->EffectFrameDataVector.size(), 2u);
        const SEffectFrameData& frame = pData->EffectFrameDataVector[1];
        EXPECT_EQ(frame.byChangedFrame, bSecond ? 7 : 0);
        EXPECT_EQ(pData->EffectFrameDataVector[0].fVisibility, 0.5f);
        EXPECT_EQ(frame.dwVertexCount, 4u);
        EXPECT_EQ(frame.dwIndexCount, 6u);
        EXPECT_EQ(frame.dwTextureVertexCount, 2u);
        ASSERT_EQ(frame.textureVertexVector.size(), 6u);
        // Positions and texture coordinates have separate indices, so the reader writes one vertex
        // per index: the 4 corners and 2 texture vertices become 6 vertices. The quad is split
        // into corners 0, 1, 2 and 0, 2, 3, which is why rows 0 and 3 are equal, as are rows 2 and
        // 4.
        const float expected[6][5] = {{0, 0, 0, 0, 0}, {1, 0, 0, 0.25f, -0.75f}, {1, 1, 0, 0.25f, -0.75f},
                                      {0, 0, 0, 0, 0}, {1, 1, 0, 0.25f, -0.75f}, {0, 1, 0, 0, 0}};
        for (size_t k = 0; k < 6; ++k)
        {
            const SEffectMeshVertex& v = frame.textureVertexVector[k];
            EXPECT_EQ(v.position, D3DXVECTOR3(expected[k][0], expected[k][1], expected[k][2])) << k;
            EXPECT_EQ(v.u, expected[k][3]) << k;
            EXPECT_EQ(v.v, expected[k][4]) << k;
        }
        ASSERT_NE(pMesh->GetTextureVectorPointer(0), nullptr);
        ASSERT_EQ(pMesh->GetTextureVectorPointer(0)->size(), 1u);
        EXPECT_EQ(ImageName((*pMesh->GetTextureVectorPointer(0))[0]), "fire.dds");
        // With two meshes, 2 is the first index out of range; both getters answer it with null.
        EXPECT_EQ(pMesh->GetMeshDataPointer(2), nullptr);
        EXPECT_EQ(pMesh->GetTextureVectorPointer(2), nullptr);
    }
}

TEST_F(EffectMeshTest, ImageListsNameTheirImagesBehindTheirFolder)
{
    WriteData("effect/fire.IFL", "a.dds\r\n\r\nb.dds\n\nmissing.png\n");
    STdeMesh listed;
    // The upper-case extension must still be taken for a list, and the slash of the folder comes
    // back as a backslash in the image names.
    listed.strTexture = "effect/fire.IFL";
    listed.frames = {QuadFrame()};
    STdeMesh unreadable = listed;
    unreadable.strTexture = "effect/none.ifl";
    CEffectMesh* pMesh = LoadMesh("m.tde", CTdeWriter().Write(false, {listed, unreadable}));

    const std::vector<CGraphicImage*>* pImages = pMesh->GetTextureVectorPointer(0);
    ASSERT_NE(pImages, nullptr);
    ASSERT_EQ(pImages->size(), 2u); // the blank lines give nothing, nor does a name no creator takes
    EXPECT_EQ(ImageName((*pImages)[0]), "effect\\a.dds");
    EXPECT_EQ(ImageName((*pImages)[1]), "effect\\b.dds");
    // A list that cannot be read does not fail the mesh: its texture vector exists but holds no
    // image.
    EXPECT_TRUE(pMesh->GetTextureVectorPointer(1)->empty());
}

TEST_F(EffectMeshTest, UnknownTagOrNoDataLeavesTheMeshEmpty)
{
    std::vector<BYTE> bytes = CTdeWriter().Write(true, {STdeMesh{"m", "t.dds", {QuadFrame()}}});
    // Only the 10 characters of the tag change. The rest stays a valid second-layout file, so the
    // tag alone causes the refusal.
    std::memcpy(bytes.data(), "TDEData003", 10);
    CEffectMesh* pMesh = LoadMesh("tag.tde", bytes);
    EXPECT_TRUE(pMesh->IsEmpty());
    EXPECT_EQ(pMesh->GetMeshCount(), 0u);
    EXPECT_TRUE(m_log->LogText().find("CResource::Load Error tag.tde") != std::string::npos) << m_log->LogText();

    CEffectMesh* pEmpty = LoadMesh("empty.tde", {});
    EXPECT_TRUE(pEmpty->IsEmpty());
    EXPECT_TRUE(m_log->LogText().find("empty.tde") != std::string::npos); // an empty file reads as none
}

TEST_F(EffectMeshTest, MalformedFilesAreRefused)
{
    const STdeMesh mesh{"m", "t.dds", {QuadFrame(), QuadFrame()}};
    for (bool bSecond : {false, true})
    {
        SCOPED_TRACE(bSecond ? "second layout" : "first layout");
        const std::vector<BYTE> good = CTdeWriter().Write(bSecond, {mesh});
        SEffectMeshFile file;
        // The untouched file has to be accepted first, or the refusals below would prove nothing.
        ASSERT_TRUE(ReadEffectMeshFile(good, &file));

        for (size_t uLength = 0; uLength < good.size(); ++uLength)
        {
            // A copy of exactly that length, so that a read past it shows.
            const std::vector<BYTE> cut(good.begin(), good.begin() + ptrdiff_t(uLength));
            EXPECT_FALSE(ReadEffectMeshFile(cut, &file)) << "length " << uLength;
        }

        // Offsets in the first frame: counts, then positions, vertex indices, texture vertices, texture indices.
        const size_t uCounts = bSecond ? 19 + 160 + 5 : 19 + 160;
        const size_t uVertexIndices = bSecond ? uCounts + 12 + 48 : uCounts + 12 + 4 + 48;
        // Six 4-byte vertex indices and two 8-byte texture vertices lie between, giving 283 for
        // the first layout and 284 for the second.
        const size_t uTextureIndices = uVertexIndices + 24 + 16;
        struct SCase
        {
            const char* c_szWhat;
            size_t uOffset;
            DWORD dwValue;
        };
        // The file holds one mesh, two frames, V = 4 vertices and T = 2 texture vertices, so each
        // small value is the first one out of range. The largest values would wrap a 32-bit size
        // computed as count times record size.
        const SCase cases[] = {
            {"vertex index = V", uVertexIndices + 8, 4},
            {"texture index = T", uTextureIndices + 4, 2},
            {"texture index far out", uTextureIndices, 0xFFFFFFFF},
            {"mesh count beyond the file", 11, 2},
            {"mesh count at its largest", 11, 0xFFFFFFFF},
            {"frame count beyond the file", 15, 3},
            {"frame count at its largest", 15, 0xFFFFFFFF},
            {"vertex count at its largest", uCounts, 0xFFFFFFFF},
            {"index count at its largest", uCounts + 4, 0xFFFFFFFF},
            {"texture vertex count at its largest", uCounts + 8, 0xFFFFFFFF},
        };
        for (const SCase& c : cases)
        {
            std::vector<BYTE> bad = good;
            // Writes the value lowest byte first, so 4 becomes 04 00 00 00.
            for (int i = 0; i < 4; ++i)
                bad[c.uOffset + i] = BYTE(c.dwValue >> (8 * i));
            EXPECT_FALSE(ReadEffectMeshFile(bad, &file)) << c.c_szWhat;
        }
    }
}

TEST_F(EffectMeshTest, ClearGivesTheRecordsBackAndSurvivesThePoolsShutdown)
{
    CEffectMesh* pMesh = LoadMesh("c.tde", CTdeWriter().Write(false, {STdeMesh{"m", "t.dds", {QuadFrame()}}}));
    ASSERT_EQ(pMesh->GetMeshCount(), 1u);
    pMesh->Clear();
    EXPECT_TRUE(pMesh->IsEmpty());
    EXPECT_EQ(pMesh->GetMeshDataPointer(0), nullptr);

    // Clear dropped the records but not the reference, so the same object can be loaded again from
    // its file.
    pMesh->Load();
    ASSERT_EQ(pMesh->GetMeshCount(), 1u);
    // Shut-down deletes the records before the resources go: the mesh must not touch them afterwards.
    CEffectMesh::SEffectMeshData::DestroySystem();
    pMesh->Clear();
    EXPECT_TRUE(pMesh->IsEmpty());
    // Gives back the reference taken in LoadMesh, with the record pool already gone.
    pMesh->Release();
}
} // namespace
