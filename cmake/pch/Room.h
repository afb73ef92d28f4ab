// Precompiled for every file of a room. The interpreter's header goes first, as it asks, where a room can see it.
#if __has_include(<Python.h>)
#include "foundation/python/PythonApi.h"
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
