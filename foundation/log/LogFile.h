#pragma once
#include "foundation/base/Singleton.h"

#include <cstdio>
#include <string>
#include <string_view>

// The stream behind the informational loggers; null until "log.txt" is opened.
class CLogFile : public CSingleton<CLogFile>
{
public:
    CLogFile() = default;
    ~CLogFile() override;

    bool Open(const char* c_szFileName);
    void Close();
    bool IsOpen() const { return m_fp != nullptr; }
    void Write(const char* c_szText);

private:
    FILE* m_fp = nullptr;
};

namespace logging
{
// Text for the error stream as it comes, in pieces or many lines at once (a script's error stream, the platform's
// lines): in "syserr.txt" every line starts with its stamp; on the terminal it stands alone.
void WriteErrorText(std::string_view text);
// "%02d%02d %02d:%02d:%05d :: ": month, day, hour, minute, and milliseconds within the minute, of local time.
std::string MakeStamp();
// Writes as a text-mode stream of the original platform does: every "\n" becomes CR LF.
void WriteTextMode(FILE* fp, std::string_view text);
} // namespace logging
