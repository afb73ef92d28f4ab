#pragma once
// The indented printer of the script writers: depth times four spaces, then the formatted text (at most 1,023
// bytes). Written as a text-mode stream of the original platform writes, "\n" as CR LF, so saved scripts keep their
// byte layout.
#include <cstdio>

void PrintfTabs(FILE* fp, int iTabCount, const char* c_szFormat, ...) __attribute__((format(printf, 3, 4)));
