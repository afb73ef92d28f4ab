// Releases the last hold on a shared count a library without type information made ("foreign"), through this
// program's checked copy of the standard library's code; or ("ours") lets go of a shared pointer of ours told its
// object is of a type it is not, whose deleter then calls the wrong type's destructor, as a fault of our own would.
// Exits 2 when the library cannot be loaded.
#include <dlfcn.h>

#include <cstring>
#include <memory>

namespace
{
struct SBase
{
    virtual ~SBase() = default;
};
struct SOther
{
    virtual ~SOther() = default;
};
} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "ours") == 0)
    {
        std::shared_ptr<SOther> pOther(reinterpret_cast<SOther*>(new SBase));
        pOther.reset();
        return 0;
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
