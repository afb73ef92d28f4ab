// Releases the last hold on a shared count a library without type information made ("foreign"), through this
// program's checked copy of the standard library's code; or ("ours") calls a member through a pointer of a type the
// object is not, as a fault of our own would. Exits 2 when the library cannot be loaded.
#include <dlfcn.h>

#include <cstring>
#include <memory>

namespace
{
struct SBase
{
    virtual ~SBase() = default;
    virtual int Value() { return 1; }
};
struct SOther
{
    virtual ~SOther() = default;
    int Value() { return 2; }
};
} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "ours") == 0)
    {
        const std::unique_ptr<SBase> pBase = std::make_unique<SBase>();
        volatile int iValue = reinterpret_cast<SOther*>(pBase.get())->Value();
        return iValue == 2 ? 0 : 1;
    }
    void* pLibrary = dlopen(VESK_NO_TYPE_INFO_COUNT, RTLD_NOW);
    if (!pLibrary)
        return 2;
    auto* pMake = reinterpret_cast<void (*)(std::shared_ptr<int>*)>(dlsym(pLibrary, "MakeForeignCount"));
    if (!pMake)
        return 2;
    std::shared_ptr<int> pCount;
    pMake(&pCount);
    const int iValue = *pCount;
    pCount.reset();
    return iValue == 7 ? 0 : 1;
}
