#pragma once
// One interface of the calls the protocol makes into a class of a lower floor: the protocol calls the installed object,
// or the default one, which passes the calls on to the class's instance when there is one. Tests install counters.
template <typename I>
class TSeam
{
public:
    static I& Get() { return ms_pInstalled ? *ms_pInstalled : Default(); }
    static bool IsInstalled() { return ms_pInstalled != nullptr; }
    // Null puts the default back.
    static void Install(I* pInstance) { ms_pInstalled = pInstance; }

private:
    static I& Default()
    {
        static I s_default;
        return s_default;
    }

    static inline I* ms_pInstalled = nullptr;
};
