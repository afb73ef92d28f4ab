#pragma once
// What `modelmaker info` prints about a model file, read through the client's runtime.
#include <cstdint>
#include <string>
#include <vector>

namespace modelmaker
{
// False with the runtime's reason in *pstrText when the client would refuse the file.
bool DescribeModelFile(const std::vector<uint8_t>& bytes, std::string* pstrText);
} // namespace modelmaker
