#pragma once
// A stack of matrices, reference counted like the device's objects.
//
// Side of the products: the operations without "Local" multiply the new transform on the right of the top,
// Top = Top x M, so it applies after what the top already does (in the top's parent space, as when building a
// world transform outward); the "Local" ones multiply on the left, Top = M x Top, so it applies first (in the
// top's own local space). Vectors are rows (v x Top).
#include "platform/d3d/D3D8.h"
#include "platform/d3d/D3DX8Math.h"

class ID3DXMatrixStack : public ID3DUnknown
{
public:
    // Push copies the top; Pop drops it (the last entry stays).
    virtual HRESULT Push() = 0;
    virtual HRESULT Pop() = 0;
    virtual HRESULT LoadIdentity() = 0;
    virtual HRESULT LoadMatrix(const D3DXMATRIX* pM) = 0;
    virtual HRESULT MultMatrix(const D3DXMATRIX* pM) = 0;
    virtual HRESULT MultMatrixLocal(const D3DXMATRIX* pM) = 0;
    virtual HRESULT RotateAxis(const D3DXVECTOR3* pV, float angle) = 0;
    virtual HRESULT RotateAxisLocal(const D3DXVECTOR3* pV, float angle) = 0;
    virtual HRESULT RotateYawPitchRoll(float yaw, float pitch, float roll) = 0;
    virtual HRESULT RotateYawPitchRollLocal(float yaw, float pitch, float roll) = 0;
    virtual HRESULT Scale(float x, float y, float z) = 0;
    virtual HRESULT ScaleLocal(float x, float y, float z) = 0;
    virtual HRESULT Translate(float x, float y, float z) = 0;
    virtual HRESULT TranslateLocal(float x, float y, float z) = 0;
    virtual D3DXMATRIX* GetTop() = 0;
};

using LPD3DXMATRIXSTACK = ID3DXMatrixStack*;

// The new stack holds one identity matrix.
HRESULT D3DXCreateMatrixStack(DWORD Flags, ID3DXMatrixStack** ppStack);
