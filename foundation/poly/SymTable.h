#pragma once
// One entry of the expression evaluator's symbol table: a built-in function, a constant or a variable.
#include <string>
#include <string_view>

class CSymTable
{
public:
    CSymTable(int iKind, std::string_view name, double dValue = 0.0) : m_dVal(dValue), m_iType(iKind), m_strName(name)
    {
    }
    virtual ~CSymTable() = default;

    double m_dVal;
    int m_iType;
    std::string m_strName;
};
