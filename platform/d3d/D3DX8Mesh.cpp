/*
 * Computes vertex sizes from format flags and builds indexed sphere and cylinder meshes. Each
 * shape function checks its arguments, fills a vertex and an index vector through the ring and fan
 * helpers, then passes both to MakeMesh. MakeMesh copies them into device buffers and wraps these
 * in a CMesh, which holds them for drawing. Vertices must be appended in the order the helpers'
 * index arithmetic expects: whole rings of equal size, one after another.
 */
#include "platform/d3d/D3DX8Mesh.h"

#include "platform/d3d/ComPtr.h"
#include "platform/d3d/D3DX8Math.h"
#include "platform/d3d/RefCounted.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

UINT D3DXGetFVFVertexSize(DWORD FVF)
{
    UINT size = 0;
    switch (FVF & D3DFVF_POSITION_MASK)
    {
    case D3DFVF_XYZ:
        size = 12;
        break;
    case D3DFVF_XYZRHW:
        size = 16;
        break;
    case D3DFVF_XYZB1:
    case D3DFVF_XYZB2:
    case D3DFVF_XYZB3:
    case D3DFVF_XYZB4:
    case D3DFVF_XYZB5:
        // The blended position formats are 2 apart, so half the distance from D3DFVF_XYZB1 plus
        // one is the number of 4-byte blend values. D3DFVF_XYZB3 gives 4 / 2 + 1 = 3, hence 12 +
        // 12 = 24 bytes.
        size = 12 + 4 * (((FVF & D3DFVF_POSITION_MASK) - D3DFVF_XYZB1) / 2 + 1);
        break;
    default:
        break;
    }
    if (FVF & D3DFVF_NORMAL)
        size += 12;
    if (FVF & D3DFVF_PSIZE)
        size += 4;
    if (FVF & D3DFVF_DIFFUSE)
        size += 4;
    if (FVF & D3DFVF_SPECULAR)
        size += 4;
    // The count field can hold more than 8; the limit also keeps the shift below within 32 bits,
    // as set 7 already uses bits 30 and 31.
    const DWORD sets = std::min<DWORD>((FVF & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
    for (DWORD set = 0; set < sets; ++set)
    {
        // Two bits per set, from bit 16 up, give its dimension. Zero bits mean two floats, so
        // position, normal and one plain set come to 12 + 12 + 8 = 32 bytes.
        switch ((FVF >> (16 + 2 * set)) & 3)
        {
        case D3DFVF_TEXTUREFORMAT1:
            size += 4;
            break;
        case D3DFVF_TEXTUREFORMAT2:
            size += 8;
            break;
        case D3DFVF_TEXTUREFORMAT3:
            size += 12;
            break;
        default:
            size += 16;
            break;
        }
    }
    return size;
}

namespace
{
struct SMeshVertex
{
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
};
// The struct is copied to the vertex buffer as raw bytes, so it must match c_dwMeshFVF exactly: 12
// bytes of position, then 12 of normal, without padding.
static_assert(sizeof(SMeshVertex) == 24);

constexpr DWORD c_dwMeshFVF = D3DFVF_XYZ | D3DFVF_NORMAL;

class CMesh final : public TRefCounted<ID3DXMesh>
{
public:
    CMesh(IDirect3DDevice8* pDevice, ComPtr<IDirect3DVertexBuffer8> vb, ComPtr<IDirect3DIndexBuffer8> ib,
          DWORD vertices, DWORD faces)
        : m_device(pDevice), m_vb(std::move(vb)), m_ib(std::move(ib)), m_vertices(vertices), m_faces(faces)
    {
    }

    DWORD GetNumFaces() override { return m_faces; }
    DWORD GetNumVertices() override { return m_vertices; }
    DWORD GetFVF() override { return c_dwMeshFVF; }
    DWORD GetNumBytesPerVertex() override { return sizeof(SMeshVertex); }
    HRESULT GetDevice(IDirect3DDevice8** ppDevice) override { return Lend(m_device, ppDevice); }
    HRESULT GetVertexBuffer(IDirect3DVertexBuffer8** ppVB) override { return Lend(m_vb, ppVB); }
    HRESULT GetIndexBuffer(IDirect3DIndexBuffer8** ppIB) override { return Lend(m_ib, ppIB); }
    HRESULT DrawSubset(DWORD AttribId) override
    {
        // Other subsets are empty, so asking for one draws nothing and still succeeds.
        if (AttribId != 0)
            return S_OK;
        // In Direct3D 8 a format code passed here selects the fixed-function vertex pipeline. The
        // shader, stream and index bindings stay on the device after the draw.
        m_device->SetVertexShader(c_dwMeshFVF);
        m_device->SetStreamSource(0, m_vb.Get(), sizeof(SMeshVertex));
        m_device->SetIndices(m_ib.Get(), 0);
        return m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, m_vertices, 0, m_faces);
    }

private:
    ~CMesh() override = default;

    // Hands out a held interface with a reference added, which the caller must release.
    template <typename T>
    static HRESULT Lend(const ComPtr<T>& p, T** pp)
    {
        if (!pp)
            return D3DERR_INVALIDCALL;
        *pp = p.Get();
        if (*pp)
            (*pp)->AddRef();
        return S_OK;
    }

    ComPtr<IDirect3DDevice8> m_device;
    ComPtr<IDirect3DVertexBuffer8> m_vb;
    ComPtr<IDirect3DIndexBuffer8> m_ib;
    DWORD m_vertices;
    DWORD m_faces;
};

// Expects a triangle list, three indices per face. The adjacency output is cleared even when the
// arguments are refused; the mesh output is cleared only once they pass and is set after both
// buffers are filled.
HRESULT MakeMesh(IDirect3DDevice8* pDevice, const std::vector<SMeshVertex>& vertices, const std::vector<WORD>& indices,
                 ID3DXMesh** ppMesh, ID3DXBuffer** ppAdjacency)
{
    if (ppAdjacency)
        *ppAdjacency = nullptr;
    if (!pDevice || !ppMesh || vertices.size() > 0xffff)
        return D3DERR_INVALIDCALL;
    *ppMesh = nullptr;

    const UINT vbBytes = UINT(vertices.size() * sizeof(SMeshVertex));
    const UINT ibBytes = UINT(indices.size() * sizeof(WORD));
    // These holders release whichever buffers exist when a later step returns early.
    ComPtr<IDirect3DVertexBuffer8> vb;
    ComPtr<IDirect3DIndexBuffer8> ib;
    HRESULT hr =
        pDevice->CreateVertexBuffer(vbBytes, D3DUSAGE_WRITEONLY, c_dwMeshFVF, D3DPOOL_MANAGED, vb.GetAddressOf());
    if (FAILED(hr))
        return hr;
    hr = pDevice->CreateIndexBuffer(ibBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, ib.GetAddressOf());
    if (FAILED(hr))
        return hr;

    BYTE* pData = nullptr;
    // Offset and size of zero lock the whole buffer.
    if (FAILED(hr = vb->Lock(0, 0, &pData, 0)))
        return hr;
    std::memcpy(pData, vertices.data(), vbBytes);
    vb->Unlock();
    if (FAILED(hr = ib->Lock(0, 0, &pData, 0)))
        return hr;
    std::memcpy(pData, indices.data(), ibBytes);
    ib->Unlock();

    *ppMesh = new CMesh(pDevice, std::move(vb), std::move(ib), DWORD(vertices.size()), DWORD(indices.size() / 3));
    return S_OK;
}

// Quads between consecutive rings of `slices` vertices, starting at vertex `first`.
void AddRingQuads(std::vector<WORD>& indices, UINT first, UINT rings, UINT slices)
{
    // Writing r + 1 < rings keeps the unsigned arithmetic from wrapping at zero rings. A single
    // ring yields no quads, as for a sphere of two stacks.
    for (UINT r = 0; r + 1 < rings; ++r)
    {
        for (UINT s = 0; s < slices; ++s)
        {
            // The modulo joins the last slice to the first, so a ring has no duplicate seam
            // vertex. With first = 1, slices = 4, r = 0 and s = 3, the corners are a = 4, b = 1, c
            // = 8, d = 5, giving triangles (4, 8, 1) and (1, 8, 5).
            const WORD a = WORD(first + r * slices + s), b = WORD(first + r * slices + (s + 1) % slices);
            const WORD c = WORD(a + slices), d = WORD(b + slices);
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    }
}

// A fan from the centre vertex to `slices` ring vertices starting at `first`.
void AddFan(std::vector<WORD>& indices, UINT centre, UINT first, UINT slices, bool bReverse)
{
    for (UINT s = 0; s < slices; ++s)
    {
        const WORD a = WORD(first + s), b = WORD(first + (s + 1) % slices);
        // Swapping the two rim vertices reverses the winding, which lets caps at opposite ends of
        // the z axis face opposite ways.
        if (bReverse)
            indices.insert(indices.end(), {WORD(centre), b, a});
        else
            indices.insert(indices.end(), {WORD(centre), a, b});
    }
}
} // namespace

HRESULT D3DXCreateSphere(IDirect3DDevice8* pDevice, float Radius, UINT Slices, UINT Stacks, ID3DXMesh** ppMesh,
                         ID3DXBuffer** ppAdjacency)
{
    // The vertex count is Stacks - 1 rings plus two poles: 8 slices and 6 stacks make 8 * 5 + 2 =
    // 42.
    if (Radius < 0.0f || Slices < 2 || Stacks < 2 || Slices * (Stacks - 1) + 2 > 0xffff)
        return D3DERR_INVALIDCALL;
    std::vector<SMeshVertex> vertices;
    vertices.push_back({{0, 0, Radius}, {0, 0, 1}});
    for (UINT i = 1; i < Stacks; ++i)
    {
        const float phi = D3DX_PI * float(i) / float(Stacks);
        for (UINT j = 0; j < Slices; ++j)
        {
            const float theta = 2.0f * D3DX_PI * float(j) / float(Slices);
            // The unit direction from the centre serves as the normal and, scaled by the radius,
            // as the position, so normals keep unit length even at radius 0.
            const D3DXVECTOR3 n(std::sin(phi) * std::cos(theta), std::sin(phi) * std::sin(theta), std::cos(phi));
            vertices.push_back({n * Radius, n});
        }
    }
    vertices.push_back({{0, 0, -Radius}, {0, 0, -1}});

    std::vector<WORD> indices;
    AddFan(indices, 0, 1, Slices, false);
    AddRingQuads(indices, 1, Stacks - 1, Slices);
    // The last ring starts after the first pole and Stacks - 2 earlier rings. With 8 slices and 6
    // stacks that is 1 + 4 * 8 = 33, so the ring is 33 to 40 and the second pole is 41.
    AddFan(indices, UINT(vertices.size() - 1), 1 + (Stacks - 2) * Slices, Slices, true);
    return MakeMesh(pDevice, vertices, indices, ppMesh, ppAdjacency);
}

HRESULT D3DXCreateCylinder(IDirect3DDevice8* pDevice, float Radius1, float Radius2, float Length, UINT Slices,
                           UINT Stacks, ID3DXMesh** ppMesh, ID3DXBuffer** ppAdjacency)
{
    // The side takes Stacks + 1 rings and each cap one rim and one centre, hence Slices * (Stacks
    // + 3) + 2; 8 slices and 1 stack make 34.
    if (Radius1 < 0.0f || Radius2 < 0.0f || Length < 0.0f || Slices < 2 || Stacks < 1 ||
        Slices * (Stacks + 3) + 2 > 0xffff)
        return D3DERR_INVALIDCALL;
    std::vector<SMeshVertex> vertices;
    // Tilts the side normal to stay perpendicular to a tapering wall. Radii 2 and 1 over length 2
    // give 0.5, leaning towards the narrow end. A zero length would divide by zero, so the normals
    // then stay horizontal.
    const float slope = Length > 0.0f ? (Radius1 - Radius2) / Length : 0.0f;
    for (UINT i = 0; i <= Stacks; ++i)
    {
        const float t = float(i) / float(Stacks);
        const float z = -Length * 0.5f + Length * t, r = Radius1 + (Radius2 - Radius1) * t;
        for (UINT j = 0; j < Slices; ++j)
        {
            const float theta = 2.0f * D3DX_PI * float(j) / float(Slices);
            const float c = std::cos(theta), s = std::sin(theta);
            D3DXVECTOR3 n(c, s, slope);
            D3DXVec3Normalize(&n, &n);
            vertices.push_back({{c * r, s * r, z}, n});
        }
    }
    std::vector<WORD> indices;
    AddRingQuads(indices, 0, Stacks + 1, Slices);

    // The caps have rims of their own so that their normals face along the axis.
    for (int cap = 0; cap < 2; ++cap)
    {
        const float z = cap == 0 ? -Length * 0.5f : Length * 0.5f, r = cap == 0 ? Radius1 : Radius2;
        const D3DXVECTOR3 n(0, 0, cap == 0 ? -1.0f : 1.0f);
        // Taken before the push, so it is the index the centre is about to get; the rim follows at
        // centre + 1.
        const UINT centre = UINT(vertices.size());
        vertices.push_back({{0, 0, z}, n});
        for (UINT j = 0; j < Slices; ++j)
        {
            const float theta = 2.0f * D3DX_PI * float(j) / float(Slices);
            vertices.push_back({{std::cos(theta) * r, std::sin(theta) * r, z}, n});
        }
        AddFan(indices, centre, centre + 1, Slices, cap == 0);
    }
    return MakeMesh(pDevice, vertices, indices, ppMesh, ppAdjacency);
}
