// The locale's text services of the stream: the insult word list that masks received chat, and the tables that
// scramble chat from characters of another empire.
#include "foundation/file/MemoryTextFileLoader.h"
#include "foundation/pack/PackedFile.h"
#include "protocol/stream/PythonNetworkStream.h"

#include <cstring>

// Checks and masks chat by an insult list, and rewrites text through one conversion table per
// empire. Both kinds of data come in through ReadPackedFile, whose callback fills the member that
// the other methods then use. LoadInsultList replaces the words that IsInsultIn and __FilterInsult
// consult; LoadLanguageConvertTable fills the slot that __ConvertEmpireText looks up by the same
// empire number. A null text counts as free of insults.
bool CPythonNetworkStream::IsInsultIn(const char* c_szText) const
{
    return c_szText && m_kInsultChecker.IsInsultIn(c_szText, std::strlen(c_szText));
}

bool CPythonNetworkStream::IsChatInsultIn(const char* c_szText) const
{
    if (m_isEnableChatInsultFilter)
        return false;
    return IsInsultIn(c_szText);
}

void CPythonNetworkStream::__FilterInsult(char* szText, size_t uLength) const
{
    m_kInsultChecker.FilterInsult(szText, uLength);
}

bool CPythonNetworkStream::LoadInsultList(const char* c_szFileName)
{
    return ReadPackedFile(c_szFileName,
                          [this](std::span<const BYTE> data)
                          {
                              CMemoryTextFileLoader kLoader;
                              kLoader.Bind(data.size(), data.data());
                              // Cleared inside the callback, so the old words stay until the new
                              // file's bytes are at hand. A second load replaces the list and does
                              // not add to it.
                              m_kInsultChecker.Clear();
                              for (DWORD i = 0; i < kLoader.GetLineCount(); ++i)
                                  m_kInsultChecker.AppendInsult(kLoader.GetLineString(i));
                              return true;
                          });
}

bool CPythonNetworkStream::LoadLanguageConvertTable(DWORD dwEmpireID, const char* c_szFileName)
{
    // Empire numbers start at 1 and slots at 0, so empire 1 uses slot 0. Number 0 must be refused,
    // as 0 - 1 would wrap to a huge index.
    if (dwEmpireID < 1 || dwEmpireID > m_akLanguageConvertTable.size())
        return false;
    CLanguageConvertTable& rkTable = m_akLanguageConvertTable[dwEmpireID - 1];
    return ReadPackedFile(c_szFileName, [&rkTable](std::span<const BYTE> data) { return rkTable.Load(data); });
}

void CPythonNetworkStream::__ConvertEmpireText(DWORD dwEmpireID, char* szText) const
{
    if (!szText || dwEmpireID < 1 || dwEmpireID > m_akLanguageConvertTable.size())
        return;
    const CLanguageConvertTable& c_rkTable = m_akLanguageConvertTable[dwEmpireID - 1];
    // An empire without a loaded table leaves the text as it is. The length leaves out the
    // terminating zero.
    if (c_rkTable.IsLoaded())
        c_rkTable.Convert(szText, std::strlen(szText));
}
