// A library built without run-time type information (as the web page's script engine is) that hands out a shared
// count of its own making.
#include <memory>

extern "C" __attribute__((visibility("default"))) void MakeForeignCount(std::shared_ptr<int>* pOut)
{
    *pOut = std::make_shared<int>(7);
}
