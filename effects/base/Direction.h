#pragma once
// Rotations between directions, shared by the effect meshes that turn along their motion and by the actors.
#include "platform/d3d/D3DX8Math.h"

// The rotation that takes unit vector a onto unit vector b: none for equal vectors, half a turn about z for
// opposite ones (also when a · b rounds to -1 or below, where the half-angle form has no root).
void QuaternionFromTwoDirections(D3DXQUATERNION* pOut, const D3DXVECTOR3* c_pv3From, const D3DXVECTOR3* c_pv3To);

// Hamilton product a b (D3DXQuaternionMultiply gives b a).
D3DXQUATERNION HamiltonProduct(const D3DXQUATERNION& a, const D3DXQUATERNION& b);
