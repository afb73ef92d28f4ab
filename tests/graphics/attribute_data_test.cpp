#include "graphics/attribute/AttributeInstance.h"
#include "graphics/collision/Triangle2D.h"
#include "tests/graphics/ResourceFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Builds attribute files field by field.
class CFileBuilder
{
public:
    explicit CFileBuilder(const char* c_szMagic = "AttributeData")
    {
        m_bytes.insert(m_bytes.end(), c_szMagic, c_szMagic + 13);
        m_bytes.push_back(0);
    }
    CFileBuilder& Dword(uint32_t dw)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(BYTE(dw >> (8 * i)));
        return *this;
    }
    CFileBuilder& Float(float f)
    {
        uint32_t dw;
        std::memcpy(&dw, &f, 4);
        return Dword(dw);
    }
    CFileBuilder& Name(const char* c_szName)
    {
        char name[32]{};
        std::strncpy(name, c_szName, sizeof(name));
        m_bytes.insert(m_bytes.end(), name, name + 32);
        return *this;
    }
    // Position (1, 2, 3), dimensions 10, 20, 30 as many as given, rotation (0, 0, 0, 1).
    CFileBuilder& Collision(uint32_t dwType, int iDimensions)
    {
        Dword(dwType).Name("shape").Float(1).Float(2).Float(3);
        for (int i = 0; i < iDimensions; ++i)
            Float(10.0f * float(i + 1));
        return Float(0).Float(0).Float(0).Float(1);
    }
    CFileBuilder& Height(const char* c_szName, const std::vector<D3DXVECTOR3>& vertices)
    {
        Name(c_szName).Dword(uint32_t(vertices.size()));
        for (const D3DXVECTOR3& v : vertices)
            Float(v.x).Float(v.y).Float(v.z);
        return *this;
    }
    std::vector<BYTE> m_bytes;
};

bool Load(CAttributeData& data, const std::vector<BYTE>& bytes)
{
    return data.OnLoad(int(bytes.size()), bytes.data());
}

// A 200 x 200 floor at height 10 around the origin, two triangles sharing the diagonal from (-100,-100) to
// (100,100); and a 20 x 20 roof at height 50 over (0..20, 0..20).
const std::vector<D3DXVECTOR3> c_floor = {{-100, -100, 10}, {100, -100, 10}, {100, 100, 10},
                                          {-100, -100, 10}, {100, 100, 10},  {-100, 100, 10}};
const std::vector<D3DXVECTOR3> c_roof = {{0, 0, 50}, {20, 0, 50}, {20, 20, 50}};

TEST(AttributeDataTest, RecordSizesFollowTheType)
{
    struct
    {
        uint32_t type;
        int dimensions;
        size_t size;
    } cases[] = {{2, 1, 68}, {0, 2, 72}, {3, 2, 72}, {1, 3, 76}, {5, 3, 76}, {7, 0, 64}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        CFileBuilder file;
        file.Dword(2).Dword(0).Collision(c.type, c.dimensions);
        const size_t uFirst = file.m_bytes.size() - 22;
        file.Collision(COLLISION_TYPE_SPHERE, 1);
        EXPECT_EQ(uFirst, c.size);

        SAttributeDataFile read;
        ASSERT_TRUE(ReadAttributeDataFile(file.m_bytes, &read));
        ASSERT_EQ(read.collisionRecords.size(), 2u);
        const SStaticCollisionRecord& r = read.collisionRecords[0];
        EXPECT_EQ(r.dwType, c.type);
        EXPECT_STREQ(r.szName, "shape");
        EXPECT_EQ(r.v3Position, D3DXVECTOR3(1, 2, 3));
        for (int i = 0; i < c.dimensions; ++i)
            EXPECT_EQ(r.fDimensions[i], 10.0f * float(i + 1));
        EXPECT_EQ(r.quatRotation.w, 1.0f);
        // The record after it starts where the size says.
        EXPECT_EQ(read.collisionRecords[1].fDimensions[0], 10.0f);
    }
}

TEST(AttributeDataTest, EmptyMissingAndRefusedFiles)
{
    testsupport::TempDir dir;
    testsupport::SyserrCapture log;
    CAttributeData data("a.tdatr");
    EXPECT_TRUE(Load(data, CFileBuilder().Dword(0).Dword(0).m_bytes));
    EXPECT_TRUE(data.IsEmpty());
    EXPECT_TRUE(data.OnLoad(0, nullptr)); // missing file

    const BYTE zero = 0;
    EXPECT_FALSE(data.OnLoad(0, &zero)); // there, but zero bytes: no magic
    EXPECT_FALSE(Load(data, CFileBuilder("Attributedata").Dword(0).Dword(0).m_bytes));

    const std::vector<BYTE> whole = CFileBuilder().Dword(1).Dword(1).Collision(5, 3).Height("h", c_floor).m_bytes;
    ASSERT_TRUE(Load(data, whole));
    EXPECT_EQ(data.GetCollisionDataVector()->size(), 1u);
    // Every cut of the file is refused, and refused before anything replaces what was loaded.
    for (size_t uCut = 1; uCut < whole.size(); ++uCut)
    {
        const std::vector<BYTE> cut(whole.begin(), whole.begin() + uCut);
        ASSERT_FALSE(data.OnLoad(int(cut.size()), cut.data())) << uCut;
    }
    EXPECT_EQ(data.GetCollisionDataVector()->size(), 1u);

    // Counts that no file could hold, and a vertex count past the end.
    EXPECT_FALSE(Load(data, CFileBuilder().Dword(0xFFFFFFFF).Dword(0).m_bytes));
    EXPECT_FALSE(Load(data, CFileBuilder().Dword(0).Dword(0xFFFFFFFF).m_bytes));
    EXPECT_FALSE(Load(data, CFileBuilder().Dword(0).Dword(1).Name("h").Dword(0x40000000).m_bytes));
    EXPECT_TRUE(log.Has("AttributeData: 4294967295 collision and 0 height records do not fit in 0 bytes"));
}

TEST(AttributeDataTest, HeightRecordsAndRadius)
{
    CAttributeData data("a.tdatr");
    ASSERT_TRUE(Load(data, CFileBuilder().Dword(0).Dword(2).Height("floor", c_floor).Height("roof", c_roof).m_bytes));
    EXPECT_FALSE(data.IsEmpty());
    EXPECT_EQ(data.GetHeightDataCount(), 2u);
    const SHeightData* pHeight = nullptr;
    ASSERT_TRUE(data.GetHeightDataPointer(1, &pHeight));
    EXPECT_STREQ(pHeight->szName, "roof");
    EXPECT_FALSE(data.GetHeightDataPointer(2, &pHeight));
    EXPECT_EQ(data.GetMaximizeRadius(), 150.0f);

    // A smaller file does not shrink the radius; clearing keeps it too.
    ASSERT_TRUE(Load(data, CFileBuilder().Dword(0).Dword(1).Height("roof", c_roof).m_bytes));
    data.Clear();
    EXPECT_TRUE(data.IsEmpty());
    EXPECT_EQ(data.GetMaximizeRadius(), 150.0f);

    SStaticCollisionRecord record;
    record.dwType = COLLISION_TYPE_OBB;
    EXPECT_EQ(data.AddCollisionData(record), 1u);
    EXPECT_TRUE(data.IsType(CAttributeData::Type()));
    EXPECT_TRUE(data.IsType(CResource::Type()));
    EXPECT_FALSE(data.IsType(GetCRC32OfString("CGraphicImage")));
}

TEST(AttributeDataTest, InTriangle2D)
{
    EXPECT_TRUE(IsInTriangle2D(0, 0, 10, 0, 0, 10, 2, 2));
    EXPECT_TRUE(IsInTriangle2D(0, 0, 10, 0, 0, 10, 5, 5));   // on the long edge
    EXPECT_TRUE(IsInTriangle2D(0, 0, 10, 0, 0, 10, 0, 0));   // a corner
    EXPECT_FALSE(IsInTriangle2D(0, 0, 10, 0, 0, 10, 6, 6));  // outside
    EXPECT_FALSE(IsInTriangle2D(0, 0, 10, 0, 0, 10, 20, 0)); // on the edge's line, past the triangle
    EXPECT_EQ(Cross2D(1, 2, 3, 4), -2.0f);
}

class AttributeInstanceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            Load(m_data, CFileBuilder().Dword(0).Dword(2).Height("floor", c_floor).Height("roof", c_roof).m_bytes));
        m_pInstance = CAttributeInstance::New();
        m_pInstance->SetObjectPointer(&m_data);
    }
    void TearDown() override
    {
        CAttributeInstance::Delete(m_pInstance);
        CAttributeInstance::DestroySystem();
    }

    void Place(float x, float y)
    {
        D3DXMATRIX mat;
        D3DXMatrixTranslation(&mat, x, y, 0.0f);
        m_pInstance->UpdateTransform(&mat);
    }

    CAttributeData m_data{"a.tdatr"};
    CAttributeInstance* m_pInstance = nullptr;
};

TEST_F(AttributeInstanceTest, Heights)
{
    EXPECT_EQ(m_data.GetReferenceCount(), 1);
    float z = 0.0f;
    EXPECT_FALSE(m_pInstance->GetHeight(0, 0, &z)); // not transformed yet
    Place(1000, 2000);
    EXPECT_FALSE(m_pInstance->IsEmpty());

    struct
    {
        const char* name;
        float x, y; // map position: y negated
        float zIn;
        bool found;
        float zOut;
    } cases[] = {
        {"floor", 1050, -1950, -1000, true, 10},
        {"on the shared edge", 1050, -2050, -1000, true, 10},
        {"under the roof", 1010, -2005, -1000, true, 50},
        {"start above every surface", 1010, -2005, 80, true, 80},
        {"world y instead of map y", 1050, 1950, -1000, false, -1000},
        {"beside the floor, within the radius", 1120, -2000, -1000, false, -1000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        float fz = c.zIn;
        EXPECT_EQ(m_pInstance->GetHeight(c.x, c.y, &fz), c.found);
        EXPECT_FLOAT_EQ(fz, c.zOut);
    }
}

TEST_F(AttributeInstanceTest, RadiusLimitsHeights)
{
    // The radius comes from each coordinate alone (250 + 50), so a triangle's far corner lies beyond it.
    CAttributeData far("far.tdatr");
    ASSERT_TRUE(
        Load(far, CFileBuilder().Dword(0).Dword(1).Height("f", {{150, 150, 0}, {250, 150, 0}, {250, 250, 0}}).m_bytes));
    m_pInstance->SetObjectPointer(&far);
    EXPECT_EQ(m_data.GetReferenceCount(), 0);
    Place(0, 0);
    EXPECT_EQ(m_pInstance->GetRadius(), 300.0f);
    float z = -1.0f;
    EXPECT_TRUE(m_pInstance->GetHeight(240, -160, &z)); // 288 from the origin
    EXPECT_EQ(z, 0.0f);
    z = -1.0f;
    EXPECT_FALSE(m_pInstance->GetHeight(245, -240, &z)); // inside the triangle, 343 from the origin
    EXPECT_EQ(z, -1.0f);

    m_pInstance->Clear();
    EXPECT_EQ(far.GetReferenceCount(), 0);
    EXPECT_EQ(m_pInstance->GetObjectPointer(), nullptr);
    EXPECT_TRUE(m_pInstance->IsEmpty());
}

TEST_F(AttributeInstanceTest, PickRay)
{
    Place(0, 0);
    float x = 0.0f, y = 0.0f;
    // Straight down onto the roof over the floor: both are hit; the nearer one horizontally is the roof's point,
    // but both lie under the origin, so the first found stays.
    EXPECT_TRUE(m_pInstance->PickRay({5, 5, 500}, {0, 0, -1}, &x, &y));
    EXPECT_FLOAT_EQ(x, 5.0f);
    EXPECT_FLOAT_EQ(y, 5.0f);
    // Oblique: the roof plane (z 50) is met at x 45, outside the roof; the floor (z 10) at x 49: the floor.
    EXPECT_TRUE(m_pInstance->PickRay({0, 0, 500}, {0.1f, 0, -1}, &x, &y));
    EXPECT_NEAR(x, 49.0f, 1e-3f);
    // Behind the origin counts.
    EXPECT_TRUE(m_pInstance->PickRay({5, 5, -500}, {0, 0, -1}, &x, &y));
    // Parallel to every triangle: nothing, and no division by zero.
    EXPECT_FALSE(m_pInstance->PickRay({5, 5, 10}, {1, 0, 0}, &x, &y));
    EXPECT_FALSE(m_pInstance->PickRay({500, 500, 500}, {0, 0, -1}, &x, &y));
}

TEST_F(AttributeInstanceTest, PoolRecyclesAndLetsGoOfData)
{
    CAttributeInstance* pOther = CAttributeInstance::New();
    pOther->SetObjectPointer(&m_data);
    EXPECT_EQ(m_data.GetReferenceCount(), 2);
    CAttributeInstance::Delete(pOther);
    EXPECT_EQ(m_data.GetReferenceCount(), 1);
    EXPECT_EQ(CAttributeInstance::New(), pOther);
    EXPECT_EQ(pOther->GetObjectPointer(), nullptr);
    CAttributeInstance::Delete(pOther);
}

class AttributeResourceTest : public ResourceFixture
{
};

TEST_F(AttributeResourceTest, LoadedThroughTheResourceManager)
{
    m_manager->RegisterResourceCreator("tdatr",
                                       [](const char* c_szName) { return std::make_unique<CAttributeData>(c_szName); });
    WriteBytes("obj/house.tdatr", CFileBuilder().Dword(1).Dword(1).Collision(2, 1).Height("h", c_floor).m_bytes);
    WriteBytes("obj/bad.tdatr", CFileBuilder("AttributeDatA").Dword(0).Dword(0).m_bytes);

    CResource* pResource = m_manager->GetResourcePointer("obj/house.tdatr");
    ASSERT_NE(pResource, nullptr);
    ASSERT_TRUE(pResource->IsType(CAttributeData::Type()));
    auto* pData = static_cast<CAttributeData*>(pResource);

    CAttributeInstance* pInstance = CAttributeInstance::New();
    pInstance->SetObjectPointer(pData); // the first reference loads it
    EXPECT_EQ(pData->GetCollisionDataVector()->size(), 1u);
    // Released: emptied at once, without waiting for the deferred deletion.
    CAttributeInstance::Delete(pInstance);
    EXPECT_TRUE(pData->IsEmpty());
    EXPECT_EQ(m_manager->GetDeletingCount(), 0u);
    CAttributeInstance::DestroySystem();

    CResource* pBad = m_manager->GetResourcePointer("obj/bad.tdatr");
    pBad->AddReference();
    EXPECT_EQ(pBad->GetState(), CResource::STATE_ERROR);
    pBad->Release();
}
} // namespace
