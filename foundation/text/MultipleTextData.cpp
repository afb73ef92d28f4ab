/*
 * Reads a text file line by line into a map from key to values. GetTextFileSource supplies the
 * bytes, the line loader splits them into tokens, and the loop either stores one line as key and
 * values or gathers a block up to its end line. Both loops advance the same index, so lines inside
 * a block are not read again as keys.
 */
#include "foundation/text/MultipleTextData.h"

#include "foundation/base/Utils.h"
#include "foundation/text/TextFileSource.h"

bool LoadMultipleTextData(const char* c_szFileName, CTokenVectorMap& rstTokenVectorMap)
{
    CMappedFile file;
    const void* pvData = nullptr;
    if (!c_szFileName || !GetTextFileSource(file, c_szFileName, &pvData))
        return false;

    CMemoryTextFileLoader textFileLoader;
    textFileLoader.Bind(file.Size(), pvData);

    CTokenVector stTokenVector;
    const DWORD dwLineCount = textFileLoader.GetLineCount();
    for (DWORD i = 0; i < dwLineCount; ++i)
    {
        if (!textFileLoader.SplitLine(i, &stTokenVector))
            continue;
        StringToLower(stTokenVector[0]);

        if (stTokenVector[0] != "start")
        {
            std::string strKey = std::move(stTokenVector[0]);
            stTokenVector.erase(stTokenVector.begin());
            rstTokenVectorMap.try_emplace(std::move(strKey), std::move(stTokenVector));
            continue;
        }

        // A block without a key is passed over whole: its lines never become keys.
        const bool hasKey = stTokenVector.size() >= 2;
        std::string strKey = hasKey ? std::move(stTokenVector[1]) : std::string();
        StringToLower(strKey);
        CTokenVector stValues;
        // A block without an end line runs to the last line of the file.
        for (++i; i < dwLineCount; ++i)
        {
            if (!textFileLoader.SplitLine(i, &stTokenVector))
                continue;
            // Lower-casing lets "END" close the block too; the first token of a value line is
            // therefore stored in lower case.
            StringToLower(stTokenVector[0]);
            if (stTokenVector[0] == "end")
                break;
            for (std::string& rstrToken : stTokenVector)
                stValues.push_back(std::move(rstrToken));
        }
        if (hasKey)
            rstTokenVectorMap.try_emplace(std::move(strKey), std::move(stValues));
    }
    return true;
}
