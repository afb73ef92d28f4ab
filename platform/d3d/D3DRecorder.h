#pragma once
// What reached a device: every call of the Direct3D object, the device and its resources, in order, with its
// arguments, its result and, for draws, the vertex and index bytes drawn. A backend records into it; tests read it.
#include "platform/d3d/D3D8Types.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace platform::d3d
{
inline DWORD FloatBits(float f)
{
    DWORD d;
    std::memcpy(&d, &f, sizeof(d));
    return d;
}

struct SD3DCall
{
    // The method's name as the interface spells it ("SetRenderState", "Lock", "LockRect", ...).
    const char* szName = "";
    HRESULT hr = S_OK;
    // Integer arguments in order; floats as their bits (FloatBits), pointers to records in data.
    std::array<DWORD, 8> args{};
    UINT argc = 0;
    // Records passed by pointer (matrix, material, light, viewport, rectangles, shader constants); for a draw, the
    // bytes of the vertices it reads.
    std::vector<BYTE> data;
    // For an indexed draw, the bytes of the indices it reads.
    std::vector<BYTE> indices;
    // For a draw: the vertex shader or vertex format and the stride of the vertices in data.
    DWORD vertexShader = 0;
    UINT stride = 0;
    // The object a call binds or draws from (texture, buffer, surface), for identity only.
    const void* pObject = nullptr;

    std::string_view Name() const { return szName; }
    DWORD Arg(UINT i) const { return args[i]; }
    float FloatArg(UINT i) const
    {
        float f;
        std::memcpy(&f, &args[i], sizeof(f));
        return f;
    }
    void SetArgs(std::initializer_list<DWORD> values);
    void SetData(const void* p, size_t size);
    // The record in data, read as T (zeros where data is short).
    template <typename T>
    T DataAs(size_t offset = 0) const
    {
        T value{};
        if (offset < data.size())
            std::memcpy(&value, data.data() + offset, std::min(sizeof(T), data.size() - offset));
        return value;
    }
    UINT VertexCount() const { return stride ? UINT(data.size() / stride) : 0; }
};

class CD3DRecorder
{
public:
    void Record(SD3DCall&& call);
    void Clear();
    // Off unless a test that reads the calls turns it on: the program keeps nothing, only the total is counted.
    void SetKeeping(bool bKeep) { m_bKeep = bKeep; }
    // Devices skip gathering the bytes of a call that is not kept.
    bool IsKeeping() const { return m_bKeep; }
    // A long run keeps only the most recent calls: past this many the older half is dropped.
    static constexpr size_t MAX_KEPT_CALLS = 1 << 16;

    const std::vector<SD3DCall>& Calls() const { return m_calls; }
    size_t Total() const { return m_total; }
    size_t Count(std::string_view name) const;
    std::vector<const SD3DCall*> Find(std::string_view name) const;
    // The last call of that name, or null.
    const SD3DCall* Last(std::string_view name) const;

private:
    std::vector<SD3DCall> m_calls;
    size_t m_total = 0;
    bool m_bKeep = false;
};
} // namespace platform::d3d
