#pragma once
// Which localisation the client runs with: locale name and folder, code page, service; and the two game tables whose
// values depend on the service.
#include <string_view>

// Reads "locale.cfg" in the current folder: "<unused> <code page> <locale name>". Fields that are missing or cannot
// be read keep their values.
void LocaleService_LoadConfig();
// The same over the text of the file's first line.
void LocaleService_ParseConfigLine(std::string_view line);

// Replaces the locale name and path. Texts longer than 255 characters, and names or paths that would leave the
// client's folder, are refused with an error line.
bool LocaleService_ForceSetLocale(const char* c_szName, const char* c_szPath);

int LocaleService_GetCodePage();
const char* LocaleService_GetLocaleName();
const char* LocaleService_GetLocalePath();
const char* LocaleService_GetServiceName();

bool LocaleService_IsEUROPE();
bool LocaleService_IsQuor();
bool LocaleService_IsQUILLAR();

// 0 for a level outside 0..20.
int LocaleService_GetGuildExperience(int iLevel);
// 0 for a level outside 0..49.
int LocaleService_GetSkillPower(unsigned int uLevel);

bool LocaleService_IsLeadByte(char chByte);
// Compares at most n characters, ASCII letters folded to lower case: negative, 0 or positive.
int LocaleService_StringCompareCI(const char* c_szLeft, const char* c_szRight, size_t n);

namespace locale_service
{
// Back to the values before "locale.cfg" is read. For tests.
void Reset();
} // namespace locale_service
