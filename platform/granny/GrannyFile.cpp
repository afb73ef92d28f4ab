// The container reader: every count, index and offset is checked in 64-bit arithmetic before use, and a file that
// fails any check is refused whole with one log line.
#include "platform/granny/GrannyFormat.h"
#include "platform/granny/GrannyInternal.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <string>

// Turns the bytes of a model container into the linked records that the engine reads, and owns
// them until the file is freed. CReader checks the header, then reads the tables in order, copying
// names, vertices and keys out of the caller's buffer into stores inside granny_file. Public
// records point into those stores, so a store must stay where it is once it is linked. The first
// failed check stops the reading, and the half-filled file is dropped. GrannyFreeFileSection can
// later release bulk data by the section it came from, while records and names stay.
static_assert(std::endian::native == std::endian::little, "the container is read in place as little-endian");

namespace fmt = granny_format;

namespace
{
// The public record with the arrays it points into. The other stores follow the same pattern;
// moving or growing an array after the record was linked would leave the record pointing at old
// memory.
struct SMaterialStore
{
    granny_material record{};
    std::vector<granny_material_map> maps;
    std::vector<granny_material_texture> textures;
    // One entry per extended member plus the end member, while extendedObject holds four bytes per
    // member and nothing for the end.
    std::vector<granny_data_type_definition> extendedType;
    std::vector<uint8_t> extendedObject;
};

struct SSkeletonStore
{
    granny_skeleton record{};
    std::vector<granny_bone> bones;
};

struct SMeshStore
{
    granny_mesh record{};
    std::vector<granny_material_binding> materials;
    std::vector<granny_bone_binding> bones;
    granny_mesh_data data;
};

struct SModelStore
{
    granny_model record{};
    std::vector<granny_model_mesh_binding> meshes;
};

struct SAnimationStore
{
    granny_animation record{};
    granny_animation_data data;
};

// A reference as it stands in the container, 12 bytes. The offset counts from the start of the
// section; the count is in records for tables and in bytes for names.
struct SRef
{
    uint32_t section = 0;
    uint32_t offset = 0;
    uint32_t count = 0;
};

// A view into the caller's buffer, good only while the file is being read.
struct SSection
{
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};
} // namespace

// Owns whatever the info record leads to. The stores are deques because adding at the end of a
// deque leaves earlier elements in place, and records point at one another across tables.
struct granny_file
{
    granny_file_info info{};
    // Must not become a vector: a short string keeps its characters inside the object, so moving
    // it would break the name pointers handed out from c_str().
    std::deque<std::string> strings;
    std::deque<granny_texture> textures;
    std::deque<SMaterialStore> materials;
    std::deque<SSkeletonStore> skeletons;
    std::deque<SMeshStore> meshes;
    std::deque<SModelStore> models;
    std::deque<SAnimationStore> animations;
    // Pointers in the order of the container's tables, so an index read from the container can be
    // used here directly. The info record exposes these arrays.
    std::vector<granny_texture*> texturePointers;
    std::vector<granny_material*> materialPointers;
    std::vector<granny_skeleton*> skeletonPointers;
    std::vector<granny_mesh*> meshPointers;
    std::vector<granny_model*> modelPointers;
    std::vector<granny_animation*> animationPointers;
};

namespace
{
class CReader
{
public:
    // Borrows both the bytes and the file; neither may go away before Read returns.
    CReader(const uint8_t* pData, uint64_t size, granny_file& file) : m_pData(pData), m_size(size), m_file(file) {}

    bool Read();
    const std::string& Error() const { return m_error; }

private:
    // Keeps the first message only, since it names the real cause. The result is false so that a
    // check can end with return Fail(...).
    bool Fail(std::string error)
    {
        if (m_error.empty())
            m_error = std::move(error);
        return false;
    }

    // Copied byte by byte because the address may be unaligned: offsets are checked within a
    // section, but neither a section's start nor the caller's buffer is.
    static uint32_t U32(const uint8_t* p)
    {
        uint32_t u;
        std::memcpy(&u, p, 4);
        return u;
    }
    static float F32(const uint8_t* p)
    {
        float f;
        std::memcpy(&f, p, 4);
        return f;
    }
    static SRef Ref(const uint8_t* p) { return {U32(p), U32(p + 4), U32(p + 8)}; }
    // Four floats x, y, z, w, normalised; a zero or broken one is the identity.
    static D3DXQUATERNION Orientation(const uint8_t* p)
    {
        D3DXQUATERNION q(F32(p), F32(p + 4), F32(p + 8), F32(p + 12));
        const float fLength = D3DXQuaternionLength(&q);
        // The finite test is needed for NaN, which would pass the comparison with 1e-6 as not
        // smaller. Scaling works for any other length: (0, 0, 0, 2) becomes (0, 0, 0, 1).
        if (!std::isfinite(fLength) || fLength < 1e-6f)
            return D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
        return q * (1.0f / fLength);
    }

    // The bytes of count records of recordSize at the reference, inside its section.
    bool Array(const SRef& ref, uint32_t recordSize, const char* what, const uint8_t** ppBytes);
    bool String(const uint8_t* pRef, const char* what, const char** ppString);
    bool TableIndex(uint32_t index, size_t count, const char* what);

    bool ReadHeader();
    bool ReadTextures(const SRef& ref);
    bool ReadMaterials(const SRef& ref);
    // A table of named records: each gets its store, its pointer in the table and its name, then the rest.
    template <typename TStore, typename TRecord>
    bool ReadTable(const SRef& ref, uint32_t recordSize, const char* what, std::deque<TStore>& stores,
                   std::vector<TRecord*>& pointers, bool (CReader::*readRest)(const uint8_t*, TStore&));
    bool ReadSkeleton(const uint8_t* pRecord, SSkeletonStore& store);
    bool ReadMesh(const uint8_t* pRecord, SMeshStore& store);
    bool ReadModel(const uint8_t* pRecord, SModelStore& store);
    bool ReadAnimation(const uint8_t* pRecord, SAnimationStore& store);
    bool ReadMeshData(const uint8_t* p, SMeshStore& store, const std::string& name);
    bool ReadKeys(const uint8_t* p, granny_track& track, const std::string& name);

    const uint8_t* m_pData;
    uint64_t m_size;
    granny_file& m_file;
    SSection m_sections[fmt::SECTION_COUNT];
    // Empty as long as no check has failed.
    std::string m_error;
};

// On success the pointer covers count x recordSize bytes, except for a count of 0: that succeeds
// with a null pointer and leaves section and offset unchecked. Callers must not read through the
// pointer then; their loops run zero times.
bool CReader::Array(const SRef& ref, uint32_t recordSize, const char* what, const uint8_t** ppBytes)
{
    *ppBytes = nullptr;
    if (ref.count == 0)
        return true;
    if (ref.section >= fmt::SECTION_COUNT)
        return Fail(std::string(what) + ": section " + std::to_string(ref.section) + " does not exist");
    // The public records hold counts as signed 32-bit numbers.
    if (ref.count > uint32_t(std::numeric_limits<int32_t>::max()))
        return Fail(std::string(what) + ": count " + std::to_string(ref.count) + " too large");
    // In 32 bits, 2^30 records of 16 bytes would wrap to 0 and pass the size check.
    const uint64_t bytes = uint64_t(ref.count) * recordSize;
    const SSection& section = m_sections[ref.section];
    if (bytes > section.size)
        return Fail(std::string(what) + ": " + std::to_string(ref.count) + " x " + std::to_string(recordSize) +
                    " bytes exceed section " + std::to_string(ref.section));
    // The size alone may fit while the position does not: 4 records of 12 bytes at offset 60 end
    // at 108, past a section of 100.
    if (uint64_t(ref.offset) + bytes > section.size)
        return Fail(std::string(what) + ": records past the end of section " + std::to_string(ref.section));
    if (ref.offset % 4 != 0)
        return Fail(std::string(what) + ": offset not aligned");
    *ppBytes = section.data + ref.offset;
    return true;
}

// Copies the name into the file and returns a pointer that lives as long as the file does. The
// result is never null, even for an empty name or a failure. Unlike Array, it asks for no
// alignment.
bool CReader::String(const uint8_t* pRef, const char* what, const char** ppString)
{
    const SRef ref = Ref(pRef);
    *ppString = "";
    if (ref.count > fmt::c_uMaxStringLength)
        return Fail(std::string(what) + ": name longer than " + std::to_string(fmt::c_uMaxStringLength));
    // Section and offset of an empty name are not looked at, so they may hold anything.
    if (ref.count == 0)
    {
        m_file.strings.emplace_back();
        *ppString = m_file.strings.back().c_str();
        return true;
    }
    if (ref.section >= fmt::SECTION_COUNT)
        return Fail(std::string(what) + ": name in section " + std::to_string(ref.section) + " which does not exist");
    const SSection& section = m_sections[ref.section];
    if (uint64_t(ref.offset) + ref.count > section.size)
        return Fail(std::string(what) + ": name past the end of section " + std::to_string(ref.section));
    std::string text(reinterpret_cast<const char*>(section.data + ref.offset), ref.count);
    // Names are handed out as C strings; a zero byte inside would silently cut the name short.
    if (text.find('\0') != std::string::npos)
        return Fail(std::string(what) + ": name holds a zero byte");
    m_file.strings.push_back(std::move(text));
    *ppString = m_file.strings.back().c_str();
    return true;
}

// The index is unsigned, so a -1 in the container shows up as a huge number and is refused as
// well. The text passed in goes before the number, as in "mesh 'a' material 7 out of range (5)".
bool CReader::TableIndex(uint32_t index, size_t count, const char* what)
{
    if (index >= count)
        return Fail(std::string(what) + " " + std::to_string(index) + " out of range (" + std::to_string(count) + ")");
    return true;
}

// Fills m_sections, which Array and String rely on, so it has to succeed before any other read.
bool CReader::ReadHeader()
{
    // First of the checks: the ones below read from the header without testing the size again.
    if (m_size < fmt::c_uHeaderSize)
        return Fail("file shorter than its header");
    if (std::memcmp(m_pData, fmt::c_acMagic, 4) != 0)
        return Fail("not a model container (magic)");
    const uint32_t uVersion = U32(m_pData + 4);
    if (uVersion != fmt::c_uVersion)
        return Fail("container version " + std::to_string(uVersion) + " not supported");
    if (U32(m_pData + 8) != fmt::SECTION_COUNT)
        return Fail("section count " + std::to_string(U32(m_pData + 8)) + " not supported");
    // Offset and size of a section take 8 bytes, starting at byte 12: section 1 has its offset at
    // byte 20 and its size at byte 24.
    for (uint32_t i = 0; i < fmt::SECTION_COUNT; ++i)
    {
        const uint32_t uOffset = U32(m_pData + 12 + i * 8), uSize = U32(m_pData + 16 + i * 8);
        // Widened before adding, as offset and size could wrap in 32 bits.
        if (uint64_t(uOffset) + uSize > m_size)
            return Fail("section " + std::to_string(i) + " past the end of the file");
        m_sections[i] = {m_pData + uOffset, uSize};
    }
    // Read takes its table references straight from the start of this section without another
    // bounds check.
    if (m_sections[fmt::SECTION_MAIN].size < fmt::c_uFileInfoSize)
        return Fail("main section shorter than the file info");
    return true;
}

// The info begins with six references of 12 bytes. The && chain fixes the order and stops at the
// first table that fails.
bool CReader::Read()
{
    if (!ReadHeader())
        return false;
    const uint8_t* pInfo = m_sections[fmt::SECTION_MAIN].data;
    // Later tables refer to earlier ones by index: textures, materials, skeletons, meshes, models; animations stand
    // alone.
    return ReadTextures(Ref(pInfo)) && ReadMaterials(Ref(pInfo + 12)) &&
           ReadTable(Ref(pInfo + 24), fmt::c_uSkeletonSize, "skeleton", m_file.skeletons, m_file.skeletonPointers,
                     &CReader::ReadSkeleton) &&
           ReadTable(Ref(pInfo + 36), fmt::c_uMeshSize, "mesh", m_file.meshes, m_file.meshPointers,
                     &CReader::ReadMesh) &&
           ReadTable(Ref(pInfo + 48), fmt::c_uModelSize, "model", m_file.models, m_file.modelPointers,
                     &CReader::ReadModel) &&
           ReadTable(Ref(pInfo + 60), fmt::c_uAnimationSize, "animation", m_file.animations, m_file.animationPointers,
                     &CReader::ReadAnimation);
}

// The name is read before readRest runs, because the readers quote it in their messages. Adding
// stores leaves the record pointers collected so far valid, since the stores are in a deque.
template <typename TStore, typename TRecord>
bool CReader::ReadTable(const SRef& ref, uint32_t recordSize, const char* what, std::deque<TStore>& stores,
                        std::vector<TRecord*>& pointers, bool (CReader::*readRest)(const uint8_t*, TStore&))
{
    const uint8_t* p;
    if (!Array(ref, recordSize, what, &p))
        return false;
    for (uint32_t i = 0; i < ref.count; ++i)
    {
        TStore& store = stores.emplace_back();
        pointers.push_back(&store.record);
        if (!String(p + i * recordSize, what, &store.record.Name) || !(this->*readRest)(p + i * recordSize, store))
            return false;
    }
    return true;
}

bool CReader::ReadTextures(const SRef& ref)
{
    const uint8_t* p;
    if (!Array(ref, fmt::c_uTextureSize, "textures", &p))
        return false;
    for (uint32_t i = 0; i < ref.count; ++i)
    {
        granny_texture& texture = m_file.textures.emplace_back();
        if (!String(p + i * fmt::c_uTextureSize, "texture", &texture.FromFileName))
            return false;
        m_file.texturePointers.push_back(&texture);
    }
    return true;
}

// Goes over the table twice: first it creates the records, then it fills them, so that a map can
// take the address of a material not read yet.
bool CReader::ReadMaterials(const SRef& ref)
{
    const uint8_t* p;
    if (!Array(ref, fmt::c_uMaterialSize, "materials", &p))
        return false;
    // Maps refer to materials by index, possibly later ones: make every record first.
    for (uint32_t i = 0; i < ref.count; ++i)
        m_file.materialPointers.push_back(&m_file.materials.emplace_back().record);
    for (uint32_t i = 0; i < ref.count; ++i)
    {
        const uint8_t* pRecord = p + i * fmt::c_uMaterialSize;
        SMaterialStore& store = m_file.materials[i];
        if (!String(pRecord, "material", &store.record.Name))
            return false;
        const std::string name = store.record.Name;

        const SRef maps = Ref(pRecord + 12);
        const uint8_t* pMaps;
        if (!Array(maps, fmt::c_uMaterialMapSize, "material maps", &pMaps))
            return false;
        for (uint32_t m = 0; m < maps.count; ++m)
        {
            granny_material_map& map = store.maps.emplace_back();
            if (!String(pMaps + m * fmt::c_uMaterialMapSize, "material map", &map.Usage))
                return false;
            const uint32_t uMaterial = U32(pMaps + m * fmt::c_uMaterialMapSize + 12);
            // Checked against the whole table and not just the materials read so far, so a map may
            // name a later material or its own.
            if (!TableIndex(uMaterial, ref.count, ("material '" + name + "' map material").c_str()))
                return false;
            map.Material = m_file.materialPointers[uMaterial];
        }

        const SRef textures = Ref(pRecord + 24);
        const uint8_t* pTextures;
        if (!Array(textures, fmt::c_uMaterialTextureSize, "material textures", &pTextures))
            return false;
        for (uint32_t t = 0; t < textures.count; ++t)
        {
            // Eight bytes per entry, type and then texture index. The type is passed on unchecked,
            // so users have to expect values outside the enum.
            const uint32_t uType = U32(pTextures + t * 8), uTexture = U32(pTextures + t * 8 + 4);
            if (!TableIndex(uTexture, m_file.texturePointers.size(), ("material '" + name + "' texture").c_str()))
                return false;
            store.textures.push_back({granny_int32(uType), m_file.texturePointers[uTexture]});
        }

        const SRef extended = Ref(pRecord + 36);
        const uint8_t* pExtended;
        if (!Array(extended, fmt::c_uExtendedMemberSize, "extended data", &pExtended))
            return false;
        for (uint32_t e = 0; e < extended.count; ++e)
        {
            const uint8_t* pMember = pExtended + e * fmt::c_uExtendedMemberSize;
            const char* szName;
            if (!String(pMember, "extended member", &szName))
                return false;
            const uint32_t uKind = U32(pMember + 12);
            if (uKind != fmt::c_uExtendedReal32 && uKind != fmt::c_uExtendedInt32)
                return Fail("material '" + name + "': extended member kind " + std::to_string(uKind) + " unknown");
            store.extendedType.push_back(
                {uKind == fmt::c_uExtendedReal32 ? GrannyReal32Member : GrannyInt32Member, szName, nullptr, 1, 0});
            // Both kinds take four bytes, so the raw value is copied without converting, and
            // member k lies at byte 4 x k, just as the layout describes it.
            store.extendedObject.insert(store.extendedObject.end(), pMember + 16, pMember + 20);
        }
        // Added even when there are no members: code that walks the layout stops only at the end
        // member.
        store.extendedType.push_back({GrannyEndMember, nullptr, nullptr, 0, 0});

        // Linked last, because the vectors may have moved their contents while they grew.
        store.record.MapCount = granny_int32(store.maps.size());
        store.record.Maps = store.maps.data();
        store.record.TextureCount = granny_int32(store.textures.size());
        store.record.Textures = store.textures.data();
        store.record.ExtendedData = {store.extendedType.data(), store.extendedObject.data()};
    }
    return true;
}

// Builds the bones and, in the same pass, the inverse rest matrix of each one from its local
// transform and its parent's world matrix.
bool CReader::ReadSkeleton(const uint8_t* pRecord, SSkeletonStore& store)
{
    const std::string name = store.record.Name;
    const SRef bones = Ref(pRecord + 12);
    const uint8_t* pBones;
    if (!Array(bones, fmt::c_uBoneSize, "bones", &pBones))
        return false;
    if (bones.count > fmt::c_uMaxBones)
        return Fail("skeleton '" + name + "': more than " + std::to_string(fmt::c_uMaxBones) + " bones");
    store.bones.resize(bones.count);
    // Needed only during this pass; the skeleton keeps just the inverses.
    std::vector<D3DXMATRIX> world(bones.count);
    for (uint32_t b = 0; b < bones.count; ++b)
    {
        const uint8_t* pBone = pBones + b * fmt::c_uBoneSize;
        granny_bone& bone = store.bones[b];
        if (!String(pBone, "bone", &bone.Name))
            return false;
        // A stored 0xFFFFFFFF becomes -1, the mark of a root.
        bone.ParentIndex = granny_int32(U32(pBone + 12));
        // Parents come first, so the rest pose is one pass and no chain can loop.
        if (bone.ParentIndex < -1 || bone.ParentIndex >= granny_int32(b))
            return Fail("skeleton '" + name + "': bone '" + bone.Name + "' has parent " +
                        std::to_string(bone.ParentIndex) + ", not an earlier bone");
        for (int k = 0; k < 3; ++k)
            bone.LocalTransform.Position[k] = F32(pBone + 16 + k * 4);
        const D3DXQUATERNION q = Orientation(pBone + 28);
        std::memcpy(bone.LocalTransform.Orientation, &q, sizeof(q));

        const D3DXMATRIX local = granny::TransformMatrix(bone.LocalTransform);
        // Row vectors: the local transform applies first, then the parent's. Without rotation, a
        // child at (0, 2, 0) under a root at (0, 1, 0) rests at (0, 3, 0), and its inverse moves
        // by (0, -3, 0).
        world[b] = bone.ParentIndex < 0 ? local : local * world[bone.ParentIndex];
        D3DXMATRIX inverse;
        // Without an inverse the bone gets the identity, so the record never holds an unset
        // matrix.
        if (!D3DXMatrixInverse(&inverse, nullptr, &world[b]))
            D3DXMatrixIdentity(&inverse);
        std::memcpy(bone.InverseWorld4x4, &inverse, sizeof(inverse));
    }
    store.record.BoneCount = granny_int32(store.bones.size());
    store.record.Bones = store.bones.data();
    return true;
}

// Reads vertices, indices and triangle groups, in that order: indices are checked against the
// vertex count and groups against the index count. The bone bindings must be in the store already,
// because their number decides the vertex layout.
bool CReader::ReadMeshData(const uint8_t* p, SMeshStore& store, const std::string& name)
{
    granny_mesh_data& data = store.data;
    const uint32_t uFlags = U32(p + 12);
    // One binding means a rigid mesh whose vertices carry no weights.
    const bool bDeformable = store.bones.size() != 1;
    data.VertexType = granny::MeshVertexType(bDeformable, uFlags & fmt::c_uMeshSecondCoordinates);
    // The stride comes from the chosen layout, not from the container, so a layout change in
    // MeshVertexType also changes what is read here.
    const uint32_t uStride = uint32_t(GrannyGetTotalTypeSize(data.VertexType));

    const SRef vertices = Ref(p + 16);
    const uint8_t* pVertices;
    if (!Array(vertices, uStride, "vertices", &pVertices))
        return false;
    if (vertices.count > fmt::c_uMaxMeshVertices)
        return Fail("mesh '" + name + "': more than " + std::to_string(fmt::c_uMaxMeshVertices) + " vertices");
    data.VertexCount = granny_int32(vertices.count);
    // Remembered so that GrannyFreeFileSection can tell which meshes lose their vertices. The
    // count is stored apart from the bytes and survives that.
    data.VertexSection = vertices.section;
    data.Vertices.assign(pVertices, pVertices + uint64_t(vertices.count) * uStride);
    if (bDeformable)
    {
        // The bone bytes follow the position and the four weights.
        for (uint32_t v = 0; v < vertices.count; ++v)
            for (int k = 0; k < 4; ++k)
                if (data.Vertices[uint64_t(v) * uStride + 28 + k] >= store.bones.size())
                    return Fail("mesh '" + name + "': vertex " + std::to_string(v) + " names bone binding " +
                                std::to_string(data.Vertices[uint64_t(v) * uStride + 28 + k]) + " of " +
                                std::to_string(store.bones.size()));
    }

    const SRef indices = Ref(p + 28);
    const uint8_t* pIndices;
    if (!Array(indices, 2, "indices", &pIndices))
        return false;
    data.IndexCount = granny_int32(indices.count);
    data.IndexSection = indices.section;
    data.Indices.resize(indices.count);
    // An empty array has a null source pointer, which memcpy must not be given.
    if (indices.count)
        std::memcpy(data.Indices.data(), pIndices, uint64_t(indices.count) * 2);
    for (uint32_t i = 0; i < indices.count; ++i)
        if (data.Indices[i] >= vertices.count)
            return Fail("mesh '" + name + "': index " + std::to_string(i) + " is " + std::to_string(data.Indices[i]) +
                        ", not below the vertex count " + std::to_string(vertices.count));

    const SRef groups = Ref(p + 40);
    const uint8_t* pGroups;
    if (!Array(groups, fmt::c_uGroupSize, "triangle groups", &pGroups))
        return false;
    data.GroupSection = groups.section;
    for (uint32_t g = 0; g < groups.count; ++g)
    {
        const uint32_t uMaterial = U32(pGroups + g * 12), uFirst = U32(pGroups + g * 12 + 4),
                       uCount = U32(pGroups + g * 12 + 8);
        // Checked only for fitting the signed field, not against the mesh's material bindings;
        // whoever uses a group has to test that.
        if (uMaterial > uint32_t(std::numeric_limits<int32_t>::max()))
            return Fail("mesh '" + name + "': group " + std::to_string(g) + " material index too large");
        // Groups count triangles, three indices each: first 10 and count 4 need (10 + 4) x 3 = 42
        // indices. The 64-bit sum cannot wrap.
        if ((uint64_t(uFirst) + uCount) * 3 > indices.count)
            return Fail("mesh '" + name + "': group " + std::to_string(g) + " runs past the indices");
        data.Groups.push_back({granny_int32(uMaterial), granny_int32(uFirst), granny_int32(uCount)});
    }
    return true;
}

// Reads the material and bone bindings before the mesh data, which depends on the number of bones.
bool CReader::ReadMesh(const uint8_t* pRecord, SMeshStore& store)
{
    const std::string name = store.record.Name;

    const SRef materials = Ref(pRecord + 52);
    const uint8_t* pMaterials;
    if (!Array(materials, 4, "material bindings", &pMaterials))
        return false;
    for (uint32_t m = 0; m < materials.count; ++m)
    {
        const uint32_t uMaterial = U32(pMaterials + m * 4);
        if (!TableIndex(uMaterial, m_file.materialPointers.size(), ("mesh '" + name + "' material").c_str()))
            return false;
        store.materials.push_back({m_file.materialPointers[uMaterial]});
    }

    const SRef bones = Ref(pRecord + 64);
    const uint8_t* pBones;
    if (!Array(bones, fmt::c_uBoneBindingSize, "bone bindings", &pBones))
        return false;
    // At least one binding is required; ReadMeshData would otherwise take a mesh with none as
    // weighted.
    if (bones.count == 0)
        return Fail("mesh '" + name + "': no bone binding");
    // Vertices name their bindings with one byte, which reaches 0 to 255.
    if (bones.count > 256)
        return Fail("mesh '" + name + "': more than 256 bone bindings");
    for (uint32_t b = 0; b < bones.count; ++b)
    {
        const uint8_t* pBinding = pBones + b * fmt::c_uBoneBindingSize;
        granny_bone_binding& binding = store.bones.emplace_back();
        if (!String(pBinding, "bone binding", &binding.BoneName))
            return false;
        for (int k = 0; k < 3; ++k)
        {
            binding.OBBMin[k] = F32(pBinding + 12 + k * 4);
            binding.OBBMax[k] = F32(pBinding + 24 + k * 4);
        }
    }
    if (!ReadMeshData(pRecord, store, name))
        return false;

    // The vectors are complete by now, so their addresses are final.
    store.record.MaterialBindingCount = granny_int32(store.materials.size());
    store.record.MaterialBindings = store.materials.data();
    store.record.BoneBindingCount = granny_int32(store.bones.size());
    store.record.BoneBindings = store.bones.data();
    store.record.Data = &store.data;
    return true;
}

// The first place where a mesh meets a skeleton, so bone names are compared here. A mesh that no
// model uses keeps its bone names unchecked.
bool CReader::ReadModel(const uint8_t* pRecord, SModelStore& store)
{
    const std::string name = store.record.Name;
    const uint32_t uSkeleton = U32(pRecord + 12);
    if (!TableIndex(uSkeleton, m_file.skeletonPointers.size(), ("model '" + name + "' skeleton").c_str()))
        return false;
    store.record.Skeleton = m_file.skeletonPointers[uSkeleton];

    const SRef meshes = Ref(pRecord + 16);
    const uint8_t* pMeshes;
    if (!Array(meshes, 4, "model meshes", &pMeshes))
        return false;
    for (uint32_t m = 0; m < meshes.count; ++m)
    {
        const uint32_t uMesh = U32(pMeshes + m * 4);
        if (!TableIndex(uMesh, m_file.meshPointers.size(), ("model '" + name + "' mesh").c_str()))
            return false;
        granny_mesh* pMesh = m_file.meshPointers[uMesh];
        // Only the existence of the bone matters here; the index found is dropped.
        for (int b = 0; b < pMesh->BoneBindingCount; ++b)
        {
            granny_int32 iBone;
            if (!GrannyFindBoneByName(store.record.Skeleton, pMesh->BoneBindings[b].BoneName, &iBone))
                return Fail("model '" + name + "': mesh '" + pMesh->Name + "' binds bone '" +
                            pMesh->BoneBindings[b].BoneName + "' missing from skeleton '" +
                            store.record.Skeleton->Name + "'");
        }
        store.meshes.push_back({pMesh});
    }
    store.record.MeshBindingCount = granny_int32(store.meshes.size());
    store.record.MeshBindings = store.meshes.data();
    return true;
}

// Fills both key lists of a track and notes their sections separately, as they may be released one
// without the other.
bool CReader::ReadKeys(const uint8_t* p, granny_track& track, const std::string& name)
{
    const SRef positions = Ref(p + 12);
    const uint8_t* pPositions;
    if (!Array(positions, fmt::c_uPositionKeySize, "position keys", &pPositions))
        return false;
    track.PositionSection = positions.section;
    // Minus infinity lets the first key have any finite time, even a negative one.
    float fLast = -std::numeric_limits<float>::infinity();
    for (uint32_t k = 0; k < positions.count; ++k)
    {
        const uint8_t* pKey = pPositions + k * fmt::c_uPositionKeySize;
        const float fTime = F32(pKey);
        // Equal times are accepted: 0, 0.5, 0.5, 1 passes, while 0, 0.5, 0.4 is refused at key 2.
        // Code that interpolates must therefore expect two keys with no time between them.
        if (!std::isfinite(fTime) || fTime < fLast)
            return Fail("animation '" + name + "': position key times of bone '" + track.BoneName +
                        "' decrease at key " + std::to_string(k));
        fLast = fTime;
        track.PositionKeys.push_back({fTime, D3DXVECTOR3(F32(pKey + 4), F32(pKey + 8), F32(pKey + 12))});
    }

    const SRef orientations = Ref(p + 24);
    const uint8_t* pOrientations;
    if (!Array(orientations, fmt::c_uOrientationKeySize, "orientation keys", &pOrientations))
        return false;
    track.OrientationSection = orientations.section;
    // Starts over, or the first orientation key would be compared with the last position key.
    fLast = -std::numeric_limits<float>::infinity();
    for (uint32_t k = 0; k < orientations.count; ++k)
    {
        const uint8_t* pKey = pOrientations + k * fmt::c_uOrientationKeySize;
        const float fTime = F32(pKey);
        if (!std::isfinite(fTime) || fTime < fLast)
            return Fail("animation '" + name + "': orientation key times of bone '" + track.BoneName +
                        "' decrease at key " + std::to_string(k));
        fLast = fTime;
        const D3DXQUATERNION q = Orientation(pKey + 4);
        track.OrientationKeys.push_back({fTime, q});
    }
    return true;
}

// A duration of 0 is accepted; AnimationTime answers 0 for it. Track names are not compared with
// any skeleton, since bones are matched only when the animation is played on an instance.
bool CReader::ReadAnimation(const uint8_t* pRecord, SAnimationStore& store)
{
    const std::string name = store.record.Name;
    store.record.Duration = F32(pRecord + 12);
    if (!std::isfinite(store.record.Duration) || store.record.Duration < 0.0f)
        return Fail("animation '" + name + "': duration not a finite non-negative number");
    store.record.Flags = U32(pRecord + 16);
    const SRef tracks = Ref(pRecord + 20);
    const uint8_t* pTracks;
    if (!Array(tracks, fmt::c_uTrackSize, "tracks", &pTracks))
        return false;
    // Sized once up front, so the track references below stay valid through the loop.
    store.data.Tracks.resize(tracks.count);
    for (uint32_t t = 0; t < tracks.count; ++t)
    {
        const uint8_t* pTrack = pTracks + t * fmt::c_uTrackSize;
        granny_track& track = store.data.Tracks[t];
        const char* szBone;
        if (!String(pTrack, "track", &szBone))
            return false;
        // Set before the keys are read, because ReadKeys names the bone in its messages.
        track.BoneName = szBone;
        if (!ReadKeys(pTrack, track, name))
            return false;
    }
    store.record.Data = &store.data;
    return true;
}

// Swapping with an empty vector gives the memory back; clear() would keep the capacity.
template <typename T>
void Release(std::vector<T>& v)
{
    std::vector<T>().swap(v);
}
} // namespace

// Returns a file the caller must release with GrannyFreeFile, or null after logging the reason.
granny_file* GrannyReadEntireFileFromMemory(granny_int32 MemorySize, const void* Memory)
{
    if (!Memory || MemorySize <= 0)
    {
        granny::Log("GrannyReadEntireFileFromMemory: no data");
        return nullptr;
    }
    // Held by a unique_ptr so that a refused file, possibly half filled, is destroyed on return.
    auto pFile = std::make_unique<granny_file>();
    CReader reader(static_cast<const uint8_t*>(Memory), uint64_t(MemorySize), *pFile);
    if (!reader.Read())
    {
        granny::Log("GrannyReadEntireFileFromMemory: file refused: %s", reader.Error().c_str());
        return nullptr;
    }
    // Filled only after the whole read succeeded: the pointer vectors grow until then, and an
    // earlier data() could be out of date.
    granny_file_info& info = pFile->info;
    info.TextureCount = granny_int32(pFile->texturePointers.size());
    info.Textures = pFile->texturePointers.data();
    info.MaterialCount = granny_int32(pFile->materialPointers.size());
    info.Materials = pFile->materialPointers.data();
    info.SkeletonCount = granny_int32(pFile->skeletonPointers.size());
    info.Skeletons = pFile->skeletonPointers.data();
    info.MeshCount = granny_int32(pFile->meshPointers.size());
    info.Meshes = pFile->meshPointers.data();
    info.ModelCount = granny_int32(pFile->modelPointers.size());
    info.Models = pFile->modelPointers.data();
    info.AnimationCount = granny_int32(pFile->animationPointers.size());
    info.Animations = pFile->animationPointers.data();
    return pFile.release();
}

// The record belongs to the file and goes with it; the caller frees nothing.
granny_file_info* GrannyGetFileInfo(granny_file* File)
{
    return File ? &File->info : nullptr;
}

// Empties the vertex, index, group and key arrays that came from the section. Calling it again for
// the same section changes nothing.
void GrannyFreeFileSection(granny_file* File, granny_int32 SectionIndex)
{
    // The main section cannot be released, and an index outside the table is ignored.
    if (!File || SectionIndex <= int(fmt::SECTION_MAIN) || SectionIndex >= int(fmt::SECTION_COUNT))
        return;
    const uint32_t uSection = uint32_t(SectionIndex);
    for (SMeshStore& mesh : File->meshes)
    {
        granny_mesh_data& data = mesh.data;
        // Tested one by one, because vertices, indices and groups of one mesh may come from
        // different sections.
        if (data.VertexSection == uSection)
            Release(data.Vertices);
        if (data.IndexSection == uSection)
            Release(data.Indices);
        if (data.GroupSection == uSection)
            Release(data.Groups);
    }
    for (SAnimationStore& animation : File->animations)
        for (granny_track& track : animation.data.Tracks)
        {
            if (track.PositionSection == uSection)
                Release(track.PositionKeys);
            if (track.OrientationSection == uSection)
                Release(track.OrientationKeys);
        }
}

// Model instances and controls keep plain pointers to models and animations in here, so free the
// instances first.
void GrannyFreeFile(granny_file* File)
{
    delete File;
}
