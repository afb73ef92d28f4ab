#pragma once
// The list file that tells the pack builder what to pack. One instruction per line; '#' starts a comment.
//   index plain | compressed          the index form (compressed by default)
//   pack_key <64 hex digits>          the completed key of type-3 entries (random when absent)
//   hybrid_key <ext> <32 hex> <32 hex> key and initial vector of an extension for types 4 and 5 (random when absent)
//   sdb_tail <1-255>                  trailing bytes of a type-5 file that the server sends (16 by default)
//   free <size>                       a free entry reserving that many bytes
//   <type 0-5> <path> [-> <name>]     a file of the source folder, stored under its path or the given name
//   all <type 0-5>                    every other file below the source folder, under its relative path
#include <string>

namespace packmaker
{
// Builds "<out>.vix" and "<out>.vpk"; with types 4 or 5 also the server's "<out>.keys" and "<out>.sdb" blocks, and
// with type 3 "<out>.packkey" (the completed key in hex). False with a reason naming the line.
bool BuildPackFromList(const std::string& listText, const std::string& sourceFolder, const std::string& outBase,
                       std::string* pError);
} // namespace packmaker
