#pragma once
// Calls the rows of every registered script module with hostile arguments: integers at every width boundary, floats
// out of every range, odd strings, containers, plain objects and handles that earlier calls returned. A row may
// refuse (raise or return None), never crash, hang or answer with an error left pending. The last call is kept as a
// line that can be pasted into a script, and a crash or a hang prints it.
#include "foundation/python/PythonModules.h"
#include "foundation/python/PythonUtils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VESK_SCRIPT_ROWS_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VESK_SCRIPT_ROWS_SANITIZED 1
#endif
#ifdef VESK_SCRIPT_ROWS_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace testsupport::scriptrows
{
// Rows that end the program or never return by design.
inline constexpr std::array<std::string_view, 3> c_aExcludedRows = {"app.Exit", "app.Abort", "app.Loop"};

// A call taking longer than this counts as a hang.
inline constexpr int c_iHangSeconds = 30;

// Where choices come from: a seeded generator, or a fuzzer's input bytes.
class IChoice
{
public:
    virtual ~IChoice() = default;
    // A number below n (n > 0).
    virtual uint32_t Below(uint32_t n) = 0;
};

class CSeededChoice : public IChoice
{
public:
    explicit CSeededChoice(uint64_t seed) : m_state(seed) {}
    uint32_t Below(uint32_t n) override { return uint32_t(Next() % n); }
    uint64_t Next()
    {
        // splitmix64: the same sequence on every platform.
        uint64_t z = (m_state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

private:
    uint64_t m_state;
};

class CByteChoice : public IChoice
{
public:
    CByteChoice(const uint8_t* pData, size_t size) : m_pData(pData), m_size(size) {}
    uint32_t Below(uint32_t n) override
    {
        uint32_t value = 0;
        for (uint32_t span = 1; span < n && span < (1u << 24); span <<= 8)
            value = (value << 8) | (m_pos < m_size ? m_pData[m_pos++] : 0);
        return value % n;
    }
    bool Exhausted() const { return m_pos >= m_size; }

private:
    const uint8_t* m_pData;
    size_t m_size;
    size_t m_pos = 0;
};

namespace detail
{
// The line of the call under way, for the crash and hang reports (which may not allocate).
inline char g_szCall[4096];
inline int g_iReportFd = STDERR_FILENO;
inline bool g_isHangTimer = false;

inline void WriteReport(const char* c_szWhat)
{
    const auto put = [](const char* c_sz) { (void)!write(g_iReportFd, c_sz, strlen(c_sz)); };
    put(c_szWhat);
    put(g_szCall);
    put("\n");
}

inline void OnDeath()
{
    WriteReport("script row fuzzer: the process died in this call:\n    ");
}

inline void OnHang(int)
{
    WriteReport("script row fuzzer: this call did not return:\n    ");
    _exit(3);
}

inline void SetCurrentCall(const std::string& c_rstrLine)
{
    const size_t n = std::min(c_rstrLine.size(), sizeof(g_szCall) - 1);
    memcpy(g_szCall, c_rstrLine.data(), n);
    g_szCall[n] = '\0';
}

inline void ArmHangTimer(int iSeconds)
{
    if (!g_isHangTimer)
        return;
    itimerval timer{};
    timer.it_value.tv_sec = iSeconds;
    setitimer(ITIMER_REAL, &timer, nullptr);
}
} // namespace detail

// The crash and hang reports (the last call's line) go to this descriptor.
// With isOwnReports the sanitizers' reports go to the descriptor too and a call that does not return within
// c_iHangSeconds ends the process; without, a fuzzer has taken both over.
inline void InstallCrashReports(int iReportFd, bool isOwnReports)
{
    detail::g_iReportFd = iReportFd;
#ifdef VESK_SCRIPT_ROWS_SANITIZED
    __sanitizer_set_death_callback(detail::OnDeath);
    if (isOwnReports)
        __sanitizer_set_report_fd(reinterpret_cast<void*>(intptr_t(iReportFd)));
#endif
    detail::g_isHangTimer = isOwnReports;
    if (isOwnReports)
        signal(SIGALRM, detail::OnHang);
}

// A faulty answer, on the crash report's descriptor.
inline void ReportFailure(const std::string& c_rstrFailure)
{
    const std::string strText = "script row fuzzer: " + c_rstrFailure + "\n";
    (void)!write(detail::g_iReportFd, strText.data(), strText.size());
}

class CScriptRowFuzzer
{
public:
    struct SRow
    {
        std::string strName; // "module.Row"
        python::PyObjectPtr function;
        uint64_t uCalls = 0;
        uint64_t uAnswered = 0; // calls that returned without raising
        // The kinds of arguments of a few calls that returned: rows that raise on arguments they cannot read are
        // called again with their kinds and other values.
        std::vector<std::vector<uint8_t>> templates;
        bool isExcluded = false;
    };

    // Imports every registered module and lists its rows in table order. False, with the reason, when a registered
    // module cannot be imported.
    bool Collect(std::string* pstrError)
    {
        m_rows.clear();
        for (const std::string_view name : python::c_astrModuleOrder)
        {
            if (!python::IsModuleRegistered(name))
                continue;
            const std::string strModule(name);
            python::PyObjectPtr module(PyImport_ImportModule(strModule.c_str()));
            if (!module)
            {
                PyErr_Clear();
                *pstrError = "module " + strModule + " is registered but cannot be imported";
                return false;
            }
            m_modules.push_back(strModule);
            PyObject* poDict = PyModule_GetDict(module.get());
            Py_ssize_t pos = 0;
            PyObject *poKey, *poValue;
            while (PyDict_Next(poDict, &pos, &poKey, &poValue))
            {
                if (!PyCFunction_Check(poValue) || !PyUnicode_Check(poKey))
                    continue;
                SRow kRow;
                kRow.strName = strModule + "." + PyUnicode_AsUTF8(poKey);
                kRow.function.reset(Py_NewRef(poValue));
                kRow.isExcluded =
                    std::find(c_aExcludedRows.begin(), c_aExcludedRows.end(), kRow.strName) != c_aExcludedRows.end();
                m_rows.push_back(std::move(kRow));
            }
        }
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (!m_rows[i].isExcluded)
                m_callable.push_back(i);
        return true;
    }

    // The argument pools. Paths point into the scratch folder (absolute) or a few levels up from the current one.
    bool BuildPools(const std::filesystem::path& c_rkScratch, std::string* pstrError)
    {
        const std::string strScratch = c_rkScratch.string();
        const std::vector<std::string> integers = {
            "0",        "1",       "-1",    "2",       "7",     "255",    "800",   "2**31-1", "2**31",   "-2**31",
            "-2**31-1", "2**32-1", "2**32", "2**63-1", "2**63", "-2**63", "2**64", "10**30",  "-10**30", "True",
        };
        const std::vector<std::string> floats = {
            "0.0",    "0.5",    "-0.5",         "1.0",           "2.5",          "1e308",   "-1e308",
            "3.5e38", "1e-310", "float('inf')", "float('-inf')", "float('nan')", "2.0**31", "-2.0**63",
        };
        const std::vector<std::string> strings = {
            "''",
            "'a'",
            "'x' * 70000",
            "'a\\x00b'",
            "'\\ud800'",
            "'\\udcff\\udc80'",
            "'\\U0001f600\\u0e01'",
            "'%s%n%s%n%x%d'",
            "'..'",
            "'../../x'",
            "'a/../../b.txt'",
            "'ui/'",
            "'/nonexistent-vesk/x.py'",
        };
        // Files the session made and a few names the client knows (window layers), so that rows get past looking
        // them up.
        const std::vector<std::string> names = {
            "'img.tga'", "'tone.wav'", "'" + strScratch + "/abs.txt'", "'../../x'", "'UI'", "'GAME'", "'TOP_MOST'",
        };
        const std::vector<std::string> others = {
            "None",
            "()",
            "(1, 2)",
            "(0.5, 'a', None)",
            "[]",
            "[1, 'a', [2]]",
            "{}",
            "{'a': 1}",
            "b''",
            "b'\\xff\\x00abc'",
            "bytearray(b'x')",
            "object()",
            "type('Plain', (), {})()",
            "lambda *a: None",
            "1j",
            "(1,) * 9",
            "[None] * 8",
        };
        return AddPool(m_ints, integers, pstrError) && AddPool(m_floats, floats, pstrError) &&
               AddPool(m_strings, strings, pstrError) && AddPool(m_names, names, pstrError) &&
               AddPool(m_others, others, pstrError);
    }

    size_t RowCount() const { return m_rows.size(); }
    const std::vector<std::string>& Modules() const { return m_modules; }
    uint64_t CallCount() const { return m_uCalls; }

    // The rows that are not excluded and were never called.
    std::vector<std::string> UncalledRows() const
    {
        std::vector<std::string> names;
        for (const SRow& c_rkRow : m_rows)
            if (!c_rkRow.isExcluded && c_rkRow.uCalls == 0)
                names.push_back(c_rkRow.strName);
        return names;
    }

    // The rows that were called but never got past raising: a hint that no argument pool suits them.
    std::vector<std::string> NeverAnsweredRows() const
    {
        std::vector<std::string> names;
        for (const SRow& c_rkRow : m_rows)
            if (c_rkRow.uCalls > 0 && c_rkRow.uAnswered == 0)
                names.push_back(c_rkRow.strName);
        return names;
    }

    // Calls rows in rounds (each callable row once per round, in an order of the seed's), so every row is reached
    // once the calls reach the number of rows. False, with the failure, at the first faulty answer.
    bool RunSeed(uint64_t seed, uint64_t uCalls, std::string* pstrFailure)
    {
        CSeededChoice kChoice(seed);
        std::vector<size_t> order = m_callable;
        for (uint64_t i = 0; i < uCalls; ++i)
        {
            const size_t round = size_t(i % order.size());
            if (round == 0)
                for (size_t j = order.size(); j > 1; --j)
                    std::swap(order[j - 1], order[kChoice.Below(uint32_t(j))]);
            if (!CallRow(order[round], kChoice, pstrFailure))
            {
                *pstrFailure = "seed " + std::to_string(seed) + ", call " + std::to_string(i + 1) + ": " + *pstrFailure;
                return false;
            }
        }
        return true;
    }

    // One call of a row the choice picks.
    bool CallChosen(IChoice& rkChoice, std::string* pstrFailure)
    {
        return CallRow(m_callable[rkChoice.Below(uint32_t(m_callable.size()))], rkChoice, pstrFailure);
    }

    // Calls the row with 0 to 8 chosen arguments. False when it answered with a fault: an error that is not a
    // script's error (SystemError: a result with an error pending, or none without one).
    bool CallRow(size_t uRow, IChoice& rkChoice, std::string* pstrFailure)
    {
        SRow& rkRow = m_rows[uRow];
        const std::vector<uint8_t> kinds = ChooseKinds(rkRow, rkChoice);
        python::PyObjectPtr args(PyTuple_New(Py_ssize_t(kinds.size())));
        std::string strLine = rkRow.strName + "(";
        for (size_t i = 0; i < kinds.size(); ++i)
        {
            const SItem& c_rkItem = Pick(rkChoice, kinds[i]);
            PyTuple_SET_ITEM(args.get(), Py_ssize_t(i), Py_NewRef(c_rkItem.object.get()));
            strLine += (i ? ", " : "") + c_rkItem.strExpression;
        }
        strLine += ")";

        python::PyObjectPtr result;
        if (!CallWith(uRow, args.get(), strLine, pstrFailure, &result))
            return false;
        if (!result)
            return true;
        if (rkRow.templates.size() < c_uTemplatesKept &&
            std::find(rkRow.templates.begin(), rkRow.templates.end(), kinds) == rkRow.templates.end())
            rkRow.templates.push_back(kinds);
        KeepReturned(rkRow.strName, result.get());
        return true;
    }

    // Calls the row with the argument tuple the caller made (c_rstrLine is the call as a script line). False when it
    // answered with a fault; *pResult (when given) holds what it returned, null when it raised.
    bool CallWith(size_t uRow, PyObject* poArgs, const std::string& c_rstrLine, std::string* pstrFailure,
                  python::PyObjectPtr* pResult = nullptr)
    {
        SRow& rkRow = m_rows[uRow];
        detail::SetCurrentCall(c_rstrLine);
        detail::ArmHangTimer(c_iHangSeconds);
        python::PyObjectPtr result(PyObject_Call(rkRow.function.get(), poArgs, nullptr));
        detail::ArmHangTimer(0);
        ++rkRow.uCalls;
        ++m_uCalls;

        if (!result)
        {
            if (PyErr_ExceptionMatches(PyExc_SystemError))
            {
                *pstrFailure = c_rstrLine + " -> " + ErrorText();
                return false;
            }
            PyErr_Clear();
            return true;
        }
        if (PyErr_Occurred())
        {
            *pstrFailure = c_rstrLine + " -> a result with an error pending: " + ErrorText();
            return false;
        }
        ++rkRow.uAnswered;
        if (pResult)
            *pResult = std::move(result);
        return true;
    }

    // The rows whose "module.Row" name starts with the prefix, excluded ones left out.
    std::vector<size_t> FindRows(std::string_view prefix) const
    {
        std::vector<size_t> rows;
        for (const size_t uRow : m_callable)
            if (m_rows[uRow].strName.starts_with(prefix))
                rows.push_back(uRow);
        return rows;
    }
    const std::string& RowName(size_t uRow) const { return m_rows[uRow].strName; }

private:
    struct SItem
    {
        std::string strExpression;
        python::PyObjectPtr object;
    };

    static bool AddPool(std::vector<SItem>& rkPool, const std::vector<std::string>& c_rkExpressions,
                        std::string* pstrError)
    {
        python::PyObjectPtr globals(PyDict_New());
        PyDict_SetItemString(globals.get(), "__builtins__", PyEval_GetBuiltins());
        for (const std::string& c_rstrExpression : c_rkExpressions)
        {
            PyObject* po = PyRun_String(c_rstrExpression.c_str(), Py_eval_input, globals.get(), globals.get());
            if (!po)
            {
                PyErr_Clear();
                *pstrError = "cannot evaluate " + c_rstrExpression;
                return false;
            }
            rkPool.push_back({c_rstrExpression, python::PyObjectPtr(po)});
        }
        return true;
    }

    // The kinds of 0 to 8 arguments: half of the time those of a call that returned (now and then with one kind
    // changed), else fresh runs of one kind, so rows that need several numbers get past their readers.
    static std::vector<uint8_t> ChooseKinds(const SRow& c_rkRow, IChoice& rkChoice)
    {
        std::vector<uint8_t> kinds;
        if (!c_rkRow.templates.empty() && rkChoice.Below(2) == 0)
        {
            kinds = c_rkRow.templates[rkChoice.Below(uint32_t(c_rkRow.templates.size()))];
            if (!kinds.empty() && rkChoice.Below(4) == 0)
                kinds[rkChoice.Below(uint32_t(kinds.size()))] = uint8_t(rkChoice.Below(c_uKinds));
            return kinds;
        }
        kinds.resize(rkChoice.Below(9));
        uint8_t kind = uint8_t(rkChoice.Below(c_uKinds));
        for (uint8_t& rKind : kinds)
        {
            if (rkChoice.Below(3) == 0)
                kind = uint8_t(rkChoice.Below(c_uKinds));
            rKind = kind;
        }
        // Rows that act on an object mostly take its handle first.
        if (!kinds.empty() && rkChoice.Below(3) == 0)
            kinds[0] = c_uReturnedKind;
        return kinds;
    }

    // 0 integers, 1 floats, 2 strings, 3 names of files, 4 other objects, 5 values earlier calls returned (mostly
    // handles; integers until there are some).
    const SItem& Pick(IChoice& rkChoice, uint32_t uKind)
    {
        const std::vector<SItem>* pReturned = &m_ints;
        if (!m_handles.empty() && (m_returned.items.empty() || rkChoice.Below(4) != 0))
            pReturned = &std::next(m_handles.begin(), rkChoice.Below(uint32_t(m_handles.size())))->second.items;
        else if (!m_returned.items.empty())
            pReturned = &m_returned.items;
        const std::array<const std::vector<SItem>*, c_uKinds> c_apPools = {&m_ints,  &m_floats, &m_strings,
                                                                           &m_names, &m_others, pReturned};
        const std::vector<SItem>& c_rkPool = *c_apPools[uKind % c_uKinds];
        return c_rkPool[rkChoice.Below(uint32_t(c_rkPool.size()))];
    }

    // Integers that rows returned are kept to pass back: live handles, and later released ones and ones that name
    // objects of another kind. Those of rows named like makers of objects are kept apart, so that the many other
    // numbers rows return do not crowd them out, and by row, so that one busy maker does not crowd out the others.
    void KeepReturned(const std::string& c_rstrRow, PyObject* poResult)
    {
        if (!PyLong_Check(poResult) || PyBool_Check(poResult))
            return;
        const long long value = PyLong_AsLongLong(poResult);
        if (value == -1 && PyErr_Occurred())
        {
            PyErr_Clear();
            return;
        }
        if (value == 0)
            return;
        const std::string_view name = std::string_view(c_rstrRow).substr(c_rstrRow.find('.') + 1);
        bool isMaker = false;
        for (const std::string_view prefix : {"Create", "Generate", "Register", "Open", "New", "Load", "Add"})
            isMaker = isMaker || name.starts_with(prefix);
        SKept& rkKept = isMaker ? m_handles[c_rstrRow] : m_returned;
        const size_t uKept = isMaker ? c_uHandlesKeptPerRow : c_uReturnedKept;
        for (const SItem& c_rkItem : rkKept.items)
            if (PyObject_RichCompareBool(c_rkItem.object.get(), poResult, Py_EQ) == 1)
                return;
        SItem kItem{std::to_string(value), python::PyObjectPtr(Py_NewRef(poResult))};
        if (rkKept.items.size() < uKept)
            rkKept.items.push_back(std::move(kItem));
        else
            rkKept.items[rkKept.uNext++ % uKept] = std::move(kItem);
    }

    static std::string ErrorText()
    {
        PyObject *poType, *poValue, *poTrace;
        PyErr_Fetch(&poType, &poValue, &poTrace);
        python::PyObjectPtr type(poType), value(poValue), trace(poTrace);
        python::PyObjectPtr text(value ? PyObject_Str(value.get()) : nullptr);
        PyErr_Clear();
        std::string strText = poType ? reinterpret_cast<PyTypeObject*>(poType)->tp_name : "?";
        const char* c_szText = text && PyUnicode_Check(text.get()) ? PyUnicode_AsUTF8(text.get()) : nullptr;
        if (c_szText)
            strText += std::string(": ") + c_szText;
        PyErr_Clear();
        return strText;
    }

    static constexpr size_t c_uReturnedKept = 32;
    static constexpr size_t c_uHandlesKeptPerRow = 4;
    static constexpr size_t c_uTemplatesKept = 4;
    static constexpr uint32_t c_uKinds = 6;
    static constexpr uint8_t c_uReturnedKind = 5;

    std::vector<SRow> m_rows;
    std::vector<size_t> m_callable;
    std::vector<std::string> m_modules;
    std::vector<SItem> m_ints, m_floats, m_strings, m_names, m_others;
    struct SKept
    {
        std::vector<SItem> items;
        size_t uNext = 0;
    };
    // Handles by the row that made them, so that each kind of object takes part as often.
    std::map<std::string, SKept> m_handles;
    SKept m_returned;
    uint64_t m_uCalls = 0;
};
} // namespace testsupport::scriptrows
