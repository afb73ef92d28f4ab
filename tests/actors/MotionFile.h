#pragma once
// The bytes of a model file that holds one motion of the given length on a one-bone skeleton.
#include "tools/modelmaker/ModelBuilder.h"

#include <string>
#include <vector>

namespace actortest
{
inline std::string MotionFile(float fDuration)
{
    modelmaker::SModelFile file;
    file.skeletons.push_back({"s", {{"root", -1, {0, 0, 0}, {0, 0, 0, 1}}}});
    file.animations.push_back({"a", fDuration, false, {{"root", {}, {}}}});
    const std::vector<uint8_t> bytes = modelmaker::WriteModelFile(file);
    return std::string(bytes.begin(), bytes.end());
}
} // namespace actortest
