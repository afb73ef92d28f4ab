#pragma once
// The options the program itself handles before anything starts; the scripts see the whole command line.

// Handles every argument in order; *pbExit tells whether an informational option asks the program to end once
// they are all handled. False when an option is malformed: the program ends at once.
bool HandleStartupOptions(int argc, char** argv, bool* pbExit);

namespace startup
{
// The program file that "--perforce-revision" writes beside; empty: the running executable. For tests.
void SetProgramPath(const char* c_szPath);
} // namespace startup
