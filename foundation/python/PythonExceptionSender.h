#pragma once
// Collects the text of script errors raised inside calls into script objects. The scripts route their error
// stream into RegisterExceptionString (module dbg); the call helpers empty the text before printing an error and
// hand it on with Send afterwards.
#include <string>
#include <string_view>

class IPythonExceptionSender
{
public:
    IPythonExceptionSender() = default;
    IPythonExceptionSender(const IPythonExceptionSender&) = delete;
    IPythonExceptionSender& operator=(const IPythonExceptionSender&) = delete;

    virtual void Send() = 0;
    virtual ~IPythonExceptionSender() = default;

    void Clear() { m_strExceptionString.clear(); }
    void RegisterExceptionString(std::string_view text) { m_strExceptionString += text; }
    const std::string& GetExceptionString() const { return m_strExceptionString; }

protected:
    std::string m_strExceptionString;
};

// The sender in use, or none.
void SetExceptionSender(IPythonExceptionSender* pkExceptionSender);
IPythonExceptionSender* GetExceptionSender();
