/*
 * Reads both layouts of the effect mesh file into plain structures, with each frame's indexed
 * arrays unrolled into a triangle list. Control runs from the header to each sub-mesh and then to
 * each of its frames. Every stored count is measured against the bytes left before it sizes a
 * vector or moves a pointer, and the raw pointer reads rely on those checks having come first.
 */
#include "effects/mesh/EffectMeshFile.h"

#include "foundation/pack/ByteReader.h"

#include <cstdint>
#include <cstring>

namespace
{
constexpr uint64_t c_uFirstLayoutFrameFixed = 4;       // visibility
constexpr uint64_t c_uSecondLayoutFrameFixed = 1 + 16; // flag, visibility and the three counts
constexpr uint64_t c_uSubMeshFixed = c_uEffectMeshNameSize + c_uEffectMeshTextureNameSize;

// The array sizes of one frame. In the first layout one set serves all frames of a sub-mesh, in
// the second each frame brings its own.
struct SCounts
{
    DWORD dwVertex = 0;
    DWORD dwIndex = 0;
    DWORD dwTextureVertex = 0;

    // The four arrays of one frame.
    uint64_t ArrayBytes() const
    {
        // A position takes 12 bytes and a texture vertex 8; each index counts twice, 4 bytes in
        // the vertex index array and 4 in the texture index array. With 4 vertices, 6 indices and
        // 4 texture vertices that is 48 + 48 + 32 = 128. The sum is made in 64 bits because a
        // large 32-bit count would wrap.
        return 12 * uint64_t(dwVertex) + 8 * uint64_t(dwIndex) + 8 * uint64_t(dwTextureVertex);
    }
};

class CMeshReader
{
public:
    explicit CMeshReader(std::span<const BYTE> bytes) : m_reader(bytes) {}

    uint64_t Left() const { return m_reader.Left(); }
    const BYTE* Current() const { return m_reader.Current(); }
    bool Dword(DWORD* pdw) { return m_reader.ReadDword(pdw); }
    bool Byte(BYTE* pby) { return m_reader.ReadByte(pby); }
    bool Float(float* pf)
    {
        DWORD dw;
        if (!Dword(&dw))
            return false;
        std::memcpy(pf, &dw, sizeof(float));
        return true;
    }
    bool Skip(uint64_t uCount) { return m_reader.Skip(uCount); }
    bool Counts(SCounts* pCounts)
    {
        return Dword(&pCounts->dwVertex) && Dword(&pCounts->dwIndex) && Dword(&pCounts->dwTextureVertex);
    }

private:
    CPackByteReader m_reader;
};

// Copies the bits through memcpy, since the bytes in the file need not be aligned for a float.
float FloatAt(const BYTE* p)
{
    const DWORD dw = LoadLE32(p);
    float f;
    std::memcpy(&f, &dw, sizeof(f));
    return f;
}

// The four arrays of a frame, whose size the caller has checked, into its triangle list.
bool ReadFrameArrays(CMeshReader& rReader, const SCounts& c_rCounts, SEffectFrameData* pFrame)
{
    // The arrays lie one after another without gaps. For 4 vertices, 6 indices and 4 texture
    // vertices they start at 0, 48, 72 and 104 and end at 128.
    const BYTE* pPositions = rReader.Current();
    const BYTE* pVertexIndices = pPositions + 12 * size_t(c_rCounts.dwVertex);
    const BYTE* pTextureVertices = pVertexIndices + 4 * size_t(c_rCounts.dwIndex);
    const BYTE* pTextureIndices = pTextureVertices + 8 * size_t(c_rCounts.dwTextureVertex);

    pFrame->dwVertexCount = c_rCounts.dwVertex;
    pFrame->dwIndexCount = c_rCounts.dwIndex;
    pFrame->dwTextureVertexCount = c_rCounts.dwTextureVertex;
    pFrame->textureVertexVector.resize(c_rCounts.dwIndex);
    for (size_t k = 0; k < c_rCounts.dwIndex; ++k)
    {
        const DWORD dwVertex = LoadLE32(pVertexIndices + 4 * k);
        const DWORD dwTexture = LoadLE32(pTextureIndices + 4 * k);
        // Position and texture vertex are indexed separately, so each index is checked against its
        // own array before it becomes an address.
        if (dwVertex >= c_rCounts.dwVertex || dwTexture >= c_rCounts.dwTextureVertex)
            return false;
        const BYTE* pPosition = pPositions + 12 * size_t(dwVertex);
        const BYTE* pTexture = pTextureVertices + 8 * size_t(dwTexture);
        SEffectMeshVertex& rVertex = pFrame->textureVertexVector[k];
        rVertex.position = D3DXVECTOR3(FloatAt(pPosition), FloatAt(pPosition + 4), FloatAt(pPosition + 8));
        rVertex.u = FloatAt(pTexture);
        rVertex.v = -FloatAt(pTexture + 4);
    }
    // The arrays were read through pointers, so the reader still stands at their start and is
    // moved past them here.
    return rReader.Skip(c_rCounts.ArrayBytes());
}

bool ReadSubMesh(CMeshReader& rReader, bool bSecondLayout, DWORD dwFrameCount, SEffectMeshFileMesh* pMesh)
{
    // This one check covers both name fields, which are then read straight from the buffer.
    if (rReader.Left() < c_uSubMeshFixed)
        return false;
    std::memcpy(pMesh->szObjectName.data(), rReader.Current(), c_uEffectMeshNameSize);
    const char* c_szTexture = reinterpret_cast<const char*>(rReader.Current() + c_uEffectMeshNameSize);
    // The length is bounded by the field, as a name that fills all 128 bytes has no NUL.
    pMesh->strDiffuseMapFileName.assign(c_szTexture, strnlen(c_szTexture, c_uEffectMeshTextureNameSize));
    rReader.Skip(c_uSubMeshFixed);

    SCounts counts;
    uint64_t uLeastFrameBytes = c_uSecondLayoutFrameFixed;
    if (!bSecondLayout)
    {
        if (!rReader.Counts(&counts))
            return false;
        uLeastFrameBytes = c_uFirstLayoutFrameFixed + counts.ArrayBytes();
    }
    // Dividing avoids the overflow that frame count times frame size could give. In the first
    // layout a frame with 128 array bytes takes 4 + 128 = 132, so 1000 bytes left allow at most 7
    // frames.
    if (dwFrameCount > rReader.Left() / uLeastFrameBytes)
        return false;

    pMesh->EffectFrameDataVector.resize(dwFrameCount);
    for (SEffectFrameData& rFrame : pMesh->EffectFrameDataVector)
    {
        if (bSecondLayout)
        {
            if (!rReader.Byte(&rFrame.byChangedFrame) || !rReader.Float(&rFrame.fVisibility) ||
                !rReader.Counts(&counts))
                return false;
        }
        else if (!rReader.Float(&rFrame.fVisibility))
            return false;
        // Needed for the second layout, whose counts have only just been read; the check before
        // the loop knew only the fixed part of each frame.
        if (counts.ArrayBytes() > rReader.Left())
            return false;
        if (!ReadFrameArrays(rReader, counts, &rFrame))
            return false;
    }
    return true;
}
} // namespace

bool ReadEffectMeshFile(std::span<const BYTE> bytes, SEffectMeshFile* pFile)
{
    *pFile = SEffectMeshFile();
    if (bytes.size() < c_uEffectMeshHeaderSize)
        return false;
    bool bSecondLayout = false;
    // The compared 11 bytes include the NUL after the ten letters, so a longer tag that merely
    // begins alike does not match.
    if (std::memcmp(bytes.data(), c_szEffectMeshTagSecond, c_uEffectMeshTagSize) == 0)
        bSecondLayout = true;
    else if (std::memcmp(bytes.data(), c_szEffectMeshTagFirst, c_uEffectMeshTagSize) != 0)
        return false;

    CMeshReader reader(bytes);
    // These three reads need no check of their own because the header size was tested above.
    reader.Skip(c_uEffectMeshTagSize);
    reader.Dword(&pFile->dwMeshCount);
    reader.Dword(&pFile->dwFrameCount);
    // A first-layout sub-mesh holds at least its names and three counts, 160 + 12 = 172 bytes. In
    // the second layout the counts belong to the frames, so with no frames 160 is the least.
    const uint64_t uLeastMeshBytes = c_uSubMeshFixed + (bSecondLayout ? 0 : 12);
    if (pFile->dwMeshCount > reader.Left() / uLeastMeshBytes)
        return false;

    pFile->meshes.resize(pFile->dwMeshCount);
    for (SEffectMeshFileMesh& rMesh : pFile->meshes)
    {
        if (!ReadSubMesh(reader, bSecondLayout, pFile->dwFrameCount, &rMesh))
            return false;
    }
    return true;
}
