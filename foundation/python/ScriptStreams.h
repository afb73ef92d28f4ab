#pragma once
// The scripts' standard output and error. Their text is the engine's: a str written there goes out in the active
// code page (bytes the page decoded with surrogateescape come back as they were, a character the page lacks becomes
// "?"), converted to UTF-8 where a person reads it, and kept in the page's bytes where it goes to the error file. A
// write never raises on a character, whatever the process's locale.
namespace python
{
// Puts the streams in place of sys.stdout and sys.stderr (and their __stdout__ and __stderr__). False, with nothing
// pending, when they cannot be made.
bool InstallScriptStreams();
} // namespace python
