#pragma once
// How the rows of module net read their arguments: plain values in order, and item positions in either of their two
// forms. A row that cannot read its arguments answers with Py_BadArgument() and does nothing.
#include "characters/ItemData.h"
#include "characters/modules/PlayerArguments.h"
#include "foundation/python/PythonUtils.h"
#include "protocol/stream/PythonNetworkStream.h"

#include <span>
#include <string>
#include <tuple>
#include <type_traits>

namespace netmodule
{
// The game stream, or null before it exists.
inline CPythonNetworkStream* Stream()
{
    return CPythonNetworkStream::InstancePtr();
}

// One argument by the kind of its out value (integers are cut to the out's width).
template <typename T>
bool ReadArgument(PyObject* poArgs, int iPos, T* pOut)
{
    if constexpr (std::is_same_v<T, int> || std::is_same_v<T, DWORD>)
        return PyTuple_GetInteger(poArgs, iPos, pOut);
    else if constexpr (std::is_same_v<T, BYTE>)
        return PyTuple_GetByte(poArgs, iPos, pOut);
    else if constexpr (std::is_same_v<T, short> || std::is_same_v<T, WORD>)
        return PyTuple_GetShort(poArgs, iPos, pOut);
    else if constexpr (std::is_same_v<T, bool>)
        return PyTuple_GetBoolean(poArgs, iPos, pOut);
    else if constexpr (std::is_same_v<T, float>)
        return PyTuple_GetFloat(poArgs, iPos, pOut);
    else if constexpr (std::is_same_v<T, std::string>)
        return PyTuple_GetString(poArgs, iPos, pOut);
    else if constexpr (std::is_same_v<T, PyObject*>)
        return PyTuple_GetObject(poArgs, iPos, pOut);
    else
        static_assert(sizeof(T) == 0, "no reader for this kind of argument");
}

// The arguments from index iFirst on, one out value each; false at the first that is missing or of another kind.
// Items after them are not looked at.
template <typename... TArgs>
bool ReadArgumentsFrom([[maybe_unused]] PyObject* poArgs, int iFirst, TArgs*... pOuts)
{
    [[maybe_unused]] int iPos = iFirst;
    return (ReadArgument(poArgs, iPos++, pOuts) && ...);
}

// The arguments from index 0 on.
template <typename... TArgs>
bool ReadArguments(PyObject* poArgs, TArgs*... pOuts)
{
    return ReadArgumentsFrom(poArgs, 0, pOuts...);
}

// Reads the arguments as the kinds TArgs (from index 0 on) and, when the stream exists, calls
// fnCall(stream, values...). None; the bad-argument error when an argument cannot be read.
template <typename... TArgs, typename TFn>
PyObject* CallStream(PyObject* poArgs, TFn fnCall)
{
    std::tuple<TArgs...> values{};
    if (!std::apply([poArgs](auto&... rValues) { return ReadArguments(poArgs, &rValues...); }, values))
        return Py_BadArgument();
    if (CPythonNetworkStream* pStream = Stream())
        std::apply([pStream, &fnCall](auto&... rValues) { fnCall(*pStream, rValues...); }, values);
    return Py_BuildNone();
}

// Item positions from argument iFirst on, all in one form, which the tuple's size tells: with iTrailing arguments
// after them, iFirst + n + iTrailing items hold n cells of window INVENTORY, iFirst + 2n + iTrailing items n pairs of
// window type (8 bits) and cell (16 bits). *piNext is the index after the positions. False for any other size or an
// argument that cannot be read.
inline bool ReadItemPositions(PyObject* poArgs, int iFirst, std::span<TItemPos> positions, int iTrailing,
                              int* piNext = nullptr)
{
    const int iCount = int(positions.size());
    const Py_ssize_t size = PyTuple_Size(poArgs);
    int iWidth = 0;
    if (size == iFirst + iCount + iTrailing)
        iWidth = 1;
    else if (size == iFirst + 2 * iCount + iTrailing)
        iWidth = 2;
    else
        return false;
    for (int i = 0; i < iCount; ++i)
        if (!playerrows::ReadItemPosition(poArgs, iFirst + i * iWidth, (iCount - 1 - i) * iWidth + iTrailing,
                                          &positions[size_t(i)]))
            return false;
    if (piNext)
        *piNext = iFirst + iCount * iWidth;
    return true;
}

// One item position from argument iFirst on, iTrailing arguments after it.
inline bool ReadItemPosition(PyObject* poArgs, int iFirst, int iTrailing, TItemPos* pPos, int* piNext = nullptr)
{
    return ReadItemPositions(poArgs, iFirst, std::span<TItemPos>(pPos, 1), iTrailing, piNext);
}
} // namespace netmodule
