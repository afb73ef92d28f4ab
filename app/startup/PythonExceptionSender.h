#pragma once
// Where script error texts are handed once they are logged. This client reports them nowhere else.
#include "foundation/python/PythonExceptionSender.h"

#include <set>
#include <string>

class CPythonExceptionSender : public IPythonExceptionSender
{
public:
    CPythonExceptionSender() = default;
    ~CPythonExceptionSender() override = default;

    void Send() override {}

private:
    std::set<std::string> m_kSet_strSentExceptions;
};
