/*
 * Collects text in a fixed buffer and passes it to the descriptor with write alone, without heap
 * or stdio.
 */
#include "foundation/crash/SignalSafeWriter.h"

#include <unistd.h>

namespace crash
{
void CSignalSafeWriter::Put(char c)
{
    if (m_used == sizeof(m_buffer))
        Flush();
    m_buffer[m_used++] = c;
}

CSignalSafeWriter& CSignalSafeWriter::Text(const char* text)
{
    for (; text && *text; ++text)
    {
        if (*text == '\n')
            Put('\r');
        Put(*text);
    }
    return *this;
}

// Digits are gathered lowest first and put out backwards: 0x1a2b with minDigits 8 gives
// "00001a2b". Zero still yields one digit.
CSignalSafeWriter& CSignalSafeWriter::Hex(uint64_t value, int minDigits)
{
    char digits[16];
    int n = 0;
    do
    {
        digits[n++] = "0123456789abcdef"[value & 0xf];
        value >>= 4;
    } while (value && n < 16);
    for (int pad = n; pad < minDigits; ++pad)
        Put('0');
    while (n > 0)
        Put(digits[--n]);
    return *this;
}

void CSignalSafeWriter::Flush()
{
    size_t done = 0;
    while (done < m_used)
    {
        const ssize_t n = write(m_fd, m_buffer + done, m_used - done);
        // On an error the unsent rest is dropped, so Put always finds room afterwards.
        if (n <= 0)
            break;
        done += size_t(n);
    }
    m_used = 0;
}
} // namespace crash
