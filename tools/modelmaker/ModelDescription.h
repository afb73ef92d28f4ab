#pragma once
// The text description modelmaker turns into a model file, in the grouped text format: top-level groups Skeleton,
// Material, Mesh, Model and Animation, each of key lines (see README.md beside this file).
#include "tools/modelmaker/ModelBuilder.h"

#include <string>
#include <string_view>

namespace modelmaker
{
// False with "line N: reason" (or a reason about the whole file) in *pstrError.
bool ParseModelDescription(std::string_view text, SModelFile* pFile, std::string* pstrError);

// Parses, computes the bone boxes, writes, and reads the result back through the runtime so that only files the
// client loads come out. With an animation name the file keeps that animation alone (a motion file: the client
// plays a motion file's first animation).
bool BuildModelFile(std::string_view text, std::vector<uint8_t>* pBytes, std::string* pstrError,
                    std::string_view animation = {});
} // namespace modelmaker
