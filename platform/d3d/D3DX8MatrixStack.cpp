/*
 * Keeps a stack of matrices in a vector whose last element is the top, and applies each operation
 * to that element. The rotate, scale and translate methods build a temporary matrix and hand it to
 * MultMatrix or MultMatrixLocal, so the multiplication order is decided in those two places. The
 * vector starts with one identity and Pop refuses to remove the last entry, so back() is valid in
 * every method.
 */
#include "platform/d3d/D3DX8MatrixStack.h"

#include "platform/d3d/RefCounted.h"

#include <vector>

namespace
{
class CMatrixStack final : public TRefCounted<ID3DXMatrixStack>
{
public:
    CMatrixStack() : m_stack(1) { D3DXMatrixIdentity(&m_stack.back()); }

    HRESULT Push() override
    {
        m_stack.push_back(m_stack.back());
        return S_OK;
    }
    HRESULT Pop() override
    {
        if (m_stack.size() == 1)
            return D3DERR_INVALIDCALL;
        m_stack.pop_back();
        return S_OK;
    }
    HRESULT LoadIdentity() override
    {
        D3DXMatrixIdentity(&m_stack.back());
        return S_OK;
    }
    HRESULT LoadMatrix(const D3DXMATRIX* pM) override
    {
        m_stack.back() = *pM;
        return S_OK;
    }
    HRESULT MultMatrix(const D3DXMATRIX* pM) override
    {
        // The top is both operand and output, so the multiply has to tolerate its output aliasing
        // an input.
        D3DXMatrixMultiply(&m_stack.back(), &m_stack.back(), pM);
        return S_OK;
    }
    HRESULT MultMatrixLocal(const D3DXMATRIX* pM) override
    {
        D3DXMatrixMultiply(&m_stack.back(), pM, &m_stack.back());
        return S_OK;
    }
    HRESULT RotateAxis(const D3DXVECTOR3* pV, float angle) override
    {
        D3DXMATRIX m;
        return MultMatrix(D3DXMatrixRotationAxis(&m, pV, angle));
    }
    HRESULT RotateAxisLocal(const D3DXVECTOR3* pV, float angle) override
    {
        D3DXMATRIX m;
        return MultMatrixLocal(D3DXMatrixRotationAxis(&m, pV, angle));
    }
    HRESULT RotateYawPitchRoll(float yaw, float pitch, float roll) override
    {
        D3DXMATRIX m;
        return MultMatrix(D3DXMatrixRotationYawPitchRoll(&m, yaw, pitch, roll));
    }
    HRESULT RotateYawPitchRollLocal(float yaw, float pitch, float roll) override
    {
        D3DXMATRIX m;
        return MultMatrixLocal(D3DXMatrixRotationYawPitchRoll(&m, yaw, pitch, roll));
    }
    HRESULT Scale(float x, float y, float z) override
    {
        D3DXMATRIX m;
        return MultMatrix(D3DXMatrixScaling(&m, x, y, z));
    }
    HRESULT ScaleLocal(float x, float y, float z) override
    {
        D3DXMATRIX m;
        return MultMatrixLocal(D3DXMatrixScaling(&m, x, y, z));
    }
    HRESULT Translate(float x, float y, float z) override
    {
        D3DXMATRIX m;
        return MultMatrix(D3DXMatrixTranslation(&m, x, y, z));
    }
    // After Scale(2, 2, 2), TranslateLocal(5, 0, 0) takes x = 1 to (1 + 5) * 2 = 12, while
    // Translate would give 1 * 2 + 5 = 7.
    HRESULT TranslateLocal(float x, float y, float z) override
    {
        D3DXMATRIX m;
        return MultMatrixLocal(D3DXMatrixTranslation(&m, x, y, z));
    }
    // The pointer goes into the vector's storage: a Push may reallocate it and a Pop removes the
    // element, so fetch it again after either.
    D3DXMATRIX* GetTop() override { return &m_stack.back(); }

private:
    ~CMatrixStack() override = default;

    std::vector<D3DXMATRIX> m_stack;
};
} // namespace

HRESULT D3DXCreateMatrixStack(DWORD, ID3DXMatrixStack** ppStack)
{
    if (!ppStack)
        return D3DERR_INVALIDCALL;
    *ppStack = new CMatrixStack;
    return S_OK;
}
