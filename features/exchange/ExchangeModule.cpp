// Module exchange. A missing or wrong argument returns None with no error pending; without the exchange object the
// readers answer as for an empty trade.
#include "features/exchange/ExchangeModule.h"

#include "features/exchange/PythonExchange.h"
#include "foundation/python/PythonModules.h"
#include "foundation/python/PythonString.h"
#include "foundation/python/PythonUtils.h"

#include <array>
#include <type_traits>

namespace
{
using Self = std::true_type;
using Target = std::false_type;

// Const, so the readers below cannot change the trade; the two functions that do change it fetch
// the instance themselves. The result may be null, and each caller has to test it.
const CPythonExchange* Exchange()
{
    return CPythonExchange::InstancePtr();
}

PyObject* exchangeInitTrading(PyObject* poSelf, PyObject* poArgs)
{
    // End only lowers the trading flag. The names, elk and items of both sides stay readable,
    // since Clear is not called here.
    if (CPythonExchange* pExchange = CPythonExchange::InstancePtr())
        pExchange->End();
    return Py_BuildNone();
}

PyObject* exchangeisTrading(PyObject* poSelf, PyObject* poArgs)
{
    return PyLong_FromLong(Exchange() && Exchange()->isTrading() ? 1 : 0);
}

// Side is Self or Target, and Side::value picks the getter. One body thus serves both sides, and a
// change to its null handling reaches both entries of the method table.
template <typename Side>
PyObject* exchangeGetElk(PyObject* poSelf, PyObject* poArgs)
{
    const CPythonExchange* p = Exchange();
    if (!p)
        return PyLong_FromLong(0);
    // Elk is set as a DWORD, so it goes out unsigned: 3000000000 would turn negative in a 32-bit
    // signed long.
    return PyLong_FromUnsignedLong(Side::value ? p->GetElkFromSelf() : p->GetElkFromTarget());
}

// The item number and count readers of one slot.
template <auto fnGet>
PyObject* exchangeSlotValue(PyObject* poSelf, PyObject* poArgs)
{
    int iPos = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iPos))
        return Py_BuildException();
    const CPythonExchange* p = Exchange();
    // The getter is a template argument, so one body serves the vnum and count readers of both
    // sides. The position is passed on as the script gave it; no range is checked here.
    return PyLong_FromUnsignedLong(p ? (p->*fnGet)(iPos) : 0);
}

template <typename Side>
PyObject* exchangeGetAccept(PyObject* poSelf, PyObject* poArgs)
{
    const CPythonExchange* p = Exchange();
    // The object is tested before the side is read, so a missing exchange counts as not accepted.
    // The script gets exactly 0 or 1.
    return PyLong_FromLong(p && (Side::value ? p->GetAcceptFromSelf() : p->GetAcceptFromTarget()) ? 1 : 0);
}

template <typename Side>
PyObject* exchangeGetName(PyObject* poSelf, PyObject* poArgs)
{
    const CPythonExchange* p = Exchange();
    // Still a string and not None, so that a script can use the result as text without testing it.
    if (!p)
        return Py_BuildCodePageString("");
    return Py_BuildCodePageString(Side::value ? p->GetNameFromSelf() : p->GetNameFromTarget());
}

template <typename Side>
PyObject* exchangeGetItemTesraSocket(PyObject* poSelf, PyObject* poArgs)
{
    int iPos = 0, iSocket = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iPos) || !PyTuple_GetInteger(poArgs, 1, &iSocket))
        return Py_BuildException();
    const CPythonExchange* p = Exchange();
    if (!p)
        return PyLong_FromLong(0);
    // Signed, unlike the elk and slot readers, because sockets are stored as LONG: a socket of -1
    // arrives as -1.
    return PyLong_FromLong(Side::value ? p->GetItemTesraSocketFromSelf(iPos, iSocket)
                                       : p->GetItemTesraSocketFromTarget(iPos, iSocket));
}

template <typename Side>
PyObject* exchangeGetItemAttribute(PyObject* poSelf, PyObject* poArgs)
{
    int iPos = 0, iAttr = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iPos) || !PyTuple_GetInteger(poArgs, 1, &iAttr))
        return Py_BuildException();
    // Preset because nothing writes to them when there is no exchange object; the script then gets
    // (0, 0).
    BYTE byType = 0;
    short sValue = 0;
    if (const CPythonExchange* p = Exchange())
    {
        if (Side::value)
            p->GetItemAttributeFromSelf(iPos, iAttr, &byType, &sValue);
        else
            p->GetItemAttributeFromTarget(iPos, iAttr, &byType, &sValue);
    }
    // Past the argument check the result is a pair, so a script can unpack it directly. The value
    // keeps its sign: type 5 with value -20 gives (5, -20). The casts match the int that each i in
    // the format reads.
    return Py_BuildValue("(ii)", int(byType), int(sValue));
}

PyObject* exchangeGetElkMode(PyObject* poSelf, PyObject* poArgs)
{
    return PyLong_FromLong(Exchange() && Exchange()->GetElkMode() ? 1 : 0);
}

PyObject* exchangeSetElkMode(PyObject* poSelf, PyObject* poArgs)
{
    int iElkMode = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iElkMode))
        return Py_BuildException();
    // Any nonzero number turns the mode on, so 2 has the same effect as 1. Without an exchange
    // object the call changes nothing and still returns None.
    if (CPythonExchange* pExchange = CPythonExchange::InstancePtr())
        pExchange->SetElkMode(iElkMode != 0);
    return Py_BuildNone();
}

// Python keeps pointers to these entries, so the table needs static lifetime, and the null row
// marks its end. With METH_VARARGS throughout, functions that never look at poArgs, such as
// isTrading, accept and ignore extra arguments.
PyMethodDef s_exchangeModuleMethods[] = {
    {"InitTrading", exchangeInitTrading, METH_VARARGS, nullptr},
    {"isTrading", exchangeisTrading, METH_VARARGS, nullptr},
    {"GetElkFromSelf", exchangeGetElk<Self>, METH_VARARGS, nullptr},
    {"GetElkFromTarget", exchangeGetElk<Target>, METH_VARARGS, nullptr},
    {"GetItemVnumFromSelf", exchangeSlotValue<&CPythonExchange::GetItemVnumFromSelf>, METH_VARARGS, nullptr},
    {"GetItemVnumFromTarget", exchangeSlotValue<&CPythonExchange::GetItemVnumFromTarget>, METH_VARARGS, nullptr},
    {"GetItemCountFromSelf", exchangeSlotValue<&CPythonExchange::GetItemCountFromSelf>, METH_VARARGS, nullptr},
    {"GetItemCountFromTarget", exchangeSlotValue<&CPythonExchange::GetItemCountFromTarget>, METH_VARARGS, nullptr},
    {"GetAcceptFromSelf", exchangeGetAccept<Self>, METH_VARARGS, nullptr},
    {"GetAcceptFromTarget", exchangeGetAccept<Target>, METH_VARARGS, nullptr},
    {"GetNameFromSelf", exchangeGetName<Self>, METH_VARARGS, nullptr},
    {"GetNameFromTarget", exchangeGetName<Target>, METH_VARARGS, nullptr},
    {"GetItemTesraSocketFromTarget", exchangeGetItemTesraSocket<Target>, METH_VARARGS, nullptr},
    {"GetItemTesraSocketFromSelf", exchangeGetItemTesraSocket<Self>, METH_VARARGS, nullptr},
    {"GetItemAttributeFromTarget", exchangeGetItemAttribute<Target>, METH_VARARGS, nullptr},
    {"GetItemAttributeFromSelf", exchangeGetItemAttribute<Self>, METH_VARARGS, nullptr},
    {"GetElkMode", exchangeGetElkMode, METH_VARARGS, nullptr},
    {"SetElkMode", exchangeSetElkMode, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Gives scripts the same slot count that the exchange object checks positions against, so their
// loops need no number of their own.
constexpr std::array<SPythonIntConstant, 1> c_aExchangeModuleConstants = {{
    {"EXCHANGE_ITEM_MAX_NUM", CPythonExchange::EXCHANGE_ITEM_MAX_NUM},
}};
} // namespace

bool initexchange()
{
    return python::RegisterModule({"exchange", s_exchangeModuleMethods, c_aExchangeModuleConstants});
}
