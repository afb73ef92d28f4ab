#pragma once
// The process-wide default code page of the engine's text and the font face chosen for it.
#include "platform/Types.h"

#include <string>

// Stores the code page and takes its font face as the default one; false when no face was found for it (the
// default face is then left as it was).
bool SetDefaultCodePage(UINT uCodePage);
// 949 until set.
UINT GetDefaultCodePage();

const char* GetDefaultFontFace();
void SetDefaultFontFace(const char* c_szFontFace);

// The GDI character set of a code page (compared as 16 bits); DEFAULT_CHARSET for an unknown one.
BYTE GetCharsetByCodePage(UINT uCodePage);
// The page's native face when installed, else its Latin face when installed, else the current default face. The
// native face name is in the page's own multi-byte encoding.
std::string GetFontFaceByCodePage(UINT uCodePage);
