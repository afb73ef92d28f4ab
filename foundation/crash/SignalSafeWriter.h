#pragma once
// Buffered text output to a file descriptor with async-signal-safe calls only. Line ends become CR LF, as the
// report has always been written in text mode.
#include <cstddef>
#include <cstdint>

namespace crash
{
class CSignalSafeWriter
{
public:
    explicit CSignalSafeWriter(int fd) : m_fd(fd) {}
    ~CSignalSafeWriter() { Flush(); }
    CSignalSafeWriter(const CSignalSafeWriter&) = delete;
    CSignalSafeWriter& operator=(const CSignalSafeWriter&) = delete;

    CSignalSafeWriter& Text(const char* text);
    // Lower-case hexadecimal, at least minDigits digits.
    CSignalSafeWriter& Hex(uint64_t value, int minDigits);
    void Flush();

private:
    void Put(char c);

    int m_fd;
    char m_buffer[4096];
    size_t m_used = 0;
};
} // namespace crash
