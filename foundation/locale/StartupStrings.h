#pragma once
// The localised texts of start-up and of the few engine messages: the locale's section of "tesra2client.dat" in the
// current folder, then the program's own string table, then the section "en", then the key itself.
#include <string>

// Looks the text up anew, stores it under the id and returns the stored text.
const std::string& LocaleString_Load(unsigned int uID, const char* c_szKey);
const char* LocaleString_Get(unsigned int uID, const char* c_szKey);
// The suffix that makes an owner's name possessive (string 2).
const char* LocaleString_GetPossessiveSuffix();

// The program's string table (US English); empty for an id it does not hold.
std::string LoadStringResource(unsigned int uID);
