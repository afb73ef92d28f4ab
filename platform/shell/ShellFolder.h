#pragma once
// The user's folders as the shell reports them. On this platform the documents folder follows the XDG user
// directories: $XDG_DOCUMENTS_DIR, else its entry in $XDG_CONFIG_HOME/user-dirs.dirs (~/.config by default),
// else ~/Documents.
#include <functional>
#include <string>
#include <string_view>

namespace platform
{
// The documents folder without a trailing separator; with bCreate it is made (with its parents) when missing.
// False when no home is known or the folder cannot be made.
bool GetDocumentsFolder(bool bCreate, std::string* pstrPath);
// Makes one folder; true when it exists afterwards.
bool CreateFolder(const std::string& c_rstrPath);
bool IsFolder(const std::string& c_rstrPath);
// The documents folder a user-dirs.dirs text names (XDG_DOCUMENTS_DIR="$HOME/..." or an absolute path), with
// $HOME expanded; empty when it names none.
std::string ParseUserDirsDocuments(std::string_view content, const std::string& c_rstrHome);
// Replaces where the documents folder is; an empty function restores the real look-up.
void SetDocumentsFolderSource(std::function<std::string()> source);
} // namespace platform
