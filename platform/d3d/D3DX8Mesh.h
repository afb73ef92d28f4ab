#pragma once
// D3DX meshes: the sphere and cylinder shapes, and the size of a fixed-function vertex.
#include "platform/d3d/D3D8.h"

// Bytes of one vertex of the format (position, normal, point size, colours, texture coordinate sets).
UINT D3DXGetFVFVertexSize(DWORD FVF);

class ID3DXBuffer : public ID3DUnknown
{
public:
    virtual void* GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;
};

// An indexed triangle list in one vertex and one 16-bit index buffer of the managed pool, with one subset (0).
class ID3DXMesh : public ID3DUnknown
{
public:
    virtual DWORD GetNumFaces() = 0;
    virtual DWORD GetNumVertices() = 0;
    virtual DWORD GetFVF() = 0;
    virtual DWORD GetNumBytesPerVertex() = 0;
    virtual HRESULT GetDevice(IDirect3DDevice8** ppDevice) = 0;
    // Each returns a new reference.
    virtual HRESULT GetVertexBuffer(IDirect3DVertexBuffer8** ppVB) = 0;
    virtual HRESULT GetIndexBuffer(IDirect3DIndexBuffer8** ppIB) = 0;
    // Binds the buffers and the format on the device and draws the subset.
    virtual HRESULT DrawSubset(DWORD AttribId) = 0;
};

using LPD3DXMESH = ID3DXMesh*;

// Vertices of position and normal (D3DFVF_XYZ | D3DFVF_NORMAL). The adjacency output, when asked for, is null.
// A sphere about the origin with poles on the z axis.
HRESULT D3DXCreateSphere(IDirect3DDevice8* pDevice, float Radius, UINT Slices, UINT Stacks, ID3DXMesh** ppMesh,
                         ID3DXBuffer** ppAdjacency);
// A capped cylinder along the z axis from -Length / 2 (radius Radius1) to +Length / 2 (radius Radius2).
HRESULT D3DXCreateCylinder(IDirect3DDevice8* pDevice, float Radius1, float Radius2, float Length, UINT Slices,
                           UINT Stacks, ID3DXMesh** ppMesh, ID3DXBuffer** ppAdjacency);
