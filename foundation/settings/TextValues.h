#pragma once
// Chosen values of the text utilities.
#include "platform/Types.h"

namespace chosen
{
// "base64_xor_offset": added to each byte's position before the exclusive-or that scrambles the encoded command
// line. One byte.
BYTE GetBase64XorOffset();
} // namespace chosen
