#pragma once
// A stand-in for a class of a lower floor that the protocol calls but that is not built yet: the protocol calls the
// installed object, or a default one whose operations do nothing. Tests install fakes.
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
