#pragma once
// Path and file-name helpers. A separator is '/' or '\' unless said otherwise.
#include <string>
#include <string_view>

// The full path of the program's own executable.
void GetExecutableFileName(std::string& rstrFileName);

// Appends the text after the last '.' of the file-name part (nothing when a separator comes first or there is none).
void GetFileExtension(const char* c_szFileName, int len, std::string* pstExt);
// The path up to and including its last separator; empty when it has none.
void GetFileFolder(const char* c_szFileName, std::string* pstFolder);
// GetFileFolder into one static string that the next call overwrites.
const char* GetFileFolderStatic(const char* c_szFileName);
// The text after the last separator; a leading separator does not count, a path without one is returned whole.
std::string GetFileNameFromPath(std::string_view path);
// The path without the extension of its file-name part.
std::string RemoveFileExtension(std::string_view path);
bool IsAbsolutePath(const char* c_szPath);
// A name from outside that stays inside the client's folder: not empty, not rooted, no drive, no ".." part.
bool IsInsideClientFolder(std::string_view path);

bool FileExists(const char* c_szFileName);
// Makes every folder along the path; the part after the last separator is a file name and is not made.
void CreateDirectoriesForPath(std::string_view path);

// '\' becomes '/', 'A'..'Z' become 'a'..'z'.
void NormalizePath(std::string_view path, std::string* pstOut);
void NormalizePathInPlace(std::string& rstrPath);
void MakeLowerForwardSlashPath(std::string& rstrPath);
void ConvertSlashToBackslash(std::string& rstrPath);
// '\' becomes '/', the case kept: a file named to a person reads one way, however the data spelt it.
std::string WithForwardSlashes(std::string_view path);
