#pragma once
// The image library as the guild marks use it: started once, and its error stack left empty after every call, since
// other readers of the library test that stack after their own calls.
namespace guildmark
{
void InitImageLibrary();
void DrainImageLibraryErrors();
} // namespace guildmark
