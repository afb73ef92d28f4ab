#pragma once
// Reads a fuzz input a byte, a little-endian word or a plain value at a time; zeros once it runs out.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzzsupport
{
class CByteReader
{
public:
    CByteReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool IsEnd() const { return m_pos >= m_size; }
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint32_t Dword()
    {
        uint32_t dw = 0;
        for (int i = 0; i < 4; ++i)
            dw |= uint32_t(Byte()) << (8 * i);
        return dw;
    }
    // The next sizeof(T) bytes as the host holds a T.
    template <typename T>
    T Value()
    {
        uint8_t bytes[sizeof(T)] = {};
        for (uint8_t& b : bytes)
            b = Byte();
        T value{};
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};
} // namespace fuzzsupport
