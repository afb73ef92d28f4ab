#include "foundation/log/LogFile.h"

#include "platform/Clock.h"

CLogFile::~CLogFile()
{
    Close();
}

bool CLogFile::Open(const char* c_szFileName)
{
    Close();
    m_fp = std::fopen(c_szFileName, "wb");
    return m_fp != nullptr;
}

void CLogFile::Close()
{
    if (m_fp)
    {
        std::fclose(m_fp);
        m_fp = nullptr;
    }
}

void CLogFile::Write(const char* c_szText)
{
    if (!m_fp)
        return;
    logging::WriteTextMode(m_fp, logging::MakeStamp());
    logging::WriteTextMode(m_fp, c_szText ? c_szText : "");
    std::fflush(m_fp);
}

namespace logging
{
std::string MakeStamp()
{
    SYSTEMTIME st{};
    GetLocalTime(&st);
    char buf[48];
    // The last field is the wall clock's milliseconds within its minute. The program's running milliseconds wrap at
    // their own moment, not the minute's, and would make the stamps run backwards within a minute.
    std::snprintf(buf, sizeof(buf), "%02d%02d %02d:%02d:%05d :: ", st.wMonth, st.wDay, st.wHour, st.wMinute,
                  st.wSecond * 1000 + st.wMilliseconds);
    return buf;
}

void WriteTextMode(FILE* fp, std::string_view text)
{
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\n')
            continue;
        std::fwrite(text.data() + start, 1, i - start, fp);
        std::fwrite("\r\n", 1, 2, fp);
        start = i + 1;
    }
    std::fwrite(text.data() + start, 1, text.size() - start, fp);
}
} // namespace logging
