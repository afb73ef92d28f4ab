/*
 * Turns the text of a pack list into a finished pack and its side files. Settings go to a
 * CPackBuilder as their lines are read, while file lines are only collected, so that settings
 * count for the whole list wherever they stand. An optional sweep of the source folder then
 * appends the files the list did not name. After that the collected files are read from disk and
 * added in order, the pack is written, and last come the key blocks and the pack key. The first
 * error stops the run with a reason; what was written before it stays on disk.
 */
#include "tools/packmaker/PackList.h"

#include "tools/packmaker/PackBuilder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

namespace packmaker
{
namespace
{
namespace fs = std::filesystem;

// Fills exactly size bytes from twice as many digits of either case, high digit first: "1f" gives
// 31. After a bad digit the bytes before it are already overwritten, so the output counts only on
// true.
bool ParseHex(const std::string& text, BYTE* pbOut, size_t size)
{
    if (text.size() != size * 2)
        return false;
    for (size_t i = 0; i < size; ++i)
    {
        // std::stoul alone would take a pair such as "+f" or " f", so both characters are checked
        // first. The BYTE cast keeps characters above 127 from reaching isxdigit as negative
        // values.
        if (!std::isxdigit(BYTE(text[i * 2])) || !std::isxdigit(BYTE(text[i * 2 + 1])))
            return false;
        pbOut[i] = BYTE(std::stoul(text.substr(i * 2, 2), nullptr, 16));
    }
    return true;
}

std::string ToHex(std::span<const BYTE> bytes)
{
    static const char c_szDigits[] = "0123456789abcdef";
    std::string out;
    for (BYTE b : bytes)
    {
        out += c_szDigits[b >> 4];
        out += c_szDigits[b & 15];
    }
    return out;
}

// An empty file is a success with no bytes; false is for a file that does not open or a read that
// breaks.
bool ReadWholeFile(const fs::path& path, std::vector<BYTE>* pOut)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    pOut->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteWholeFile(const std::string& path, std::span<const BYTE> bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return out.good();
}

// Takes a single digit only, so a word such as "12" is no type and ends up as an unknown
// instruction.
bool ParseType(const std::string& word, BYTE* pbyType)
{
    if (word.size() != 1 || word[0] < '0' || word[0] > '5')
        return false;
    *pbyType = BYTE(word[0] - '0');
    return true;
}

// A path of the list stays inside the source folder.
bool IsInsideFolder(const std::string& path)
{
    // The test goes by the spelling alone: "a/../b" is refused too, although it would lead back
    // into the folder.
    const fs::path p(path);
    return !path.empty() && p.is_relative() &&
           std::none_of(p.begin(), p.end(), [](const fs::path& part) { return part == ".."; });
}

struct SListedFile
{
    BYTE byType;
    std::string path;
    std::string name;
    // Line of the list that asked for the file, so that an error met while reading it later can
    // still name that line.
    int line;
};
} // namespace

bool BuildPackFromList(const std::string& listText, const std::string& sourceFolder, const std::string& outBase,
                       std::string* pError)
{
    CPackBuilder builder;
    std::vector<SListedFile> files;
    std::optional<BYTE> allType;
    int allLine = 0;

    std::istringstream lines(listText);
    std::string line;
    int lineNo = 0;
    // Holds lineNo by reference, so the message names the line lineNo stands at when fail is
    // called. The loop that adds the files relies on this.
    const auto fail = [&](const std::string& why)
    {
        *pError = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(lines, line))
    {
        ++lineNo;
        // The cut is made before the words are read, so a path or name in the list cannot contain
        // '#'.
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        // This also drops the '\r' of a list with Windows line ends, which would otherwise become
        // part of a file name.
        while (!line.empty() && std::isspace(BYTE(line.back())))
            line.pop_back();
        std::istringstream words(line);
        std::string command;
        if (!(words >> command))
            continue;

        BYTE byType = 0;
        if (command == "index")
        {
            std::string form;
            words >> form;
            if (form != "plain" && form != "compressed")
                return fail("index is plain or compressed");
            builder.SetIndexCompressed(form == "compressed");
        }
        else if (command == "pack_key")
        {
            std::string hex;
            TPackKey key{};
            if (!(words >> hex) || !ParseHex(hex, key.data(), key.size()))
                return fail("pack_key takes 64 hex digits");
            builder.SetPackKey(key);
        }
        else if (command == "hybrid_key")
        {
            std::string extension, key, iv;
            CPackHybridCrypt::SKeyRecord record;
            if (!(words >> extension >> key >> iv) || !ParseHex(key, record.key.data(), 16) ||
                !ParseHex(iv, record.iv.data(), 16))
                return fail("hybrid_key takes an extension and two times 32 hex digits");
            builder.SetHybridKey(extension, record);
        }
        else if (command == "sdb_tail")
        {
            size_t bytes = 0;
            if (!(words >> bytes) || !builder.SetSDBTail(bytes))
                return fail("sdb_tail takes 1 to 255");
        }
        else if (command == "free")
        {
            DWORD size = 0;
            if (!(words >> size))
                return fail("free takes a size");
            // Goes to the builder at once, while files wait until the list has been read; free
            // entries therefore reach it before the first file.
            builder.AddFreeEntry(size);
        }
        else if (command == "all")
        {
            std::string word;
            if (!(words >> word) || !ParseType(word, &byType))
                return fail("all takes a type 0-5");
            // A later "all" line replaces the type and line of an earlier one.
            allType = byType;
            allLine = lineNo;
        }
        else if (ParseType(command, &byType))
        {
            std::string rest;
            // Takes the rest of the line rather than one word, so paths may contain spaces. With
            // nothing after the type, rest stays empty and is refused below.
            std::getline(words >> std::ws, rest);
            std::string path = rest;
            std::string name = rest;
            // Splits at the first arrow, whose four characters include the spaces: "2 a.txt ->
            // b/c.txt" reads a.txt and stores it as b/c.txt.
            if (const size_t arrow = rest.find(" -> "); arrow != std::string::npos)
            {
                path = rest.substr(0, arrow);
                name = rest.substr(arrow + 4);
            }
            if (!IsInsideFolder(path) || name.empty())
                return fail("a relative path inside the source folder is needed");
            files.push_back({byType, path, name, lineNo});
        }
        else
            return fail("unknown instruction " + command);
    }

    if (allType)
    {
        // Compared by source path in normal form, so "./a.txt" in the list keeps a.txt out of the
        // sweep, also when it is stored under another name.
        std::set<fs::path> listed;
        for (const SListedFile& file : files)
            listed.insert(fs::path(file.path).lexically_normal());
        std::vector<std::string> others;
        std::error_code ec;
        // The error_code forms report a failed step through ec instead of throwing; ec ends the
        // loop and is looked at again after it.
        for (auto it = fs::recursive_directory_iterator(sourceFolder, ec); !ec && it != fs::end(it); it.increment(ec))
        {
            // An entry that cannot be looked at (a link into a folder closed to us) is no file of the pack.
            std::error_code typeError;
            if (!it->is_regular_file(typeError))
                continue;
            const fs::path relative = it->path().lexically_relative(sourceFolder);
            if (!listed.contains(relative.lexically_normal()))
                others.push_back(relative.generic_string());
        }
        if (ec)
        {
            *pError = "cannot walk " + sourceFolder + ": " + ec.message();
            return false;
        }
        // Directory order is unspecified; sorting gives the same order of files for the same
        // folder.
        std::sort(others.begin(), others.end());
        for (const std::string& other : others)
            files.push_back({*allType, other, other, allLine});
    }

    for (const SListedFile& file : files)
    {
        // Sets the line that fail reports; swept files carry the line of the "all" instruction.
        lineNo = file.line;
        std::vector<BYTE> data;
        std::string why;
        if (!ReadWholeFile(fs::path(sourceFolder) / file.path, &data))
            return fail("cannot read " + file.path);
        if (!builder.AddFile(file.name, data, file.byType, &why))
            return fail(why);
    }

    if (!builder.Write(outBase, pError))
        return false;
    // The blocks are made for the name without its folder: "out/item" gives "item".
    const std::string packFileName = fs::path(outBase).filename().string();
    if (builder.HasHybridEntries() && (!WriteWholeFile(outBase + ".keys", builder.BuildKeyBlock(packFileName)) ||
                                       !WriteWholeFile(outBase + ".sdb", builder.BuildSDBBlock(packFileName))))
    {
        *pError = "cannot write the key blocks of " + outBase;
        return false;
    }
    // A key is present when the list set one, even if no type-3 file followed, or when the builder
    // made one, so this runs after the files are added.
    if (const auto& key = builder.GetPackKey())
    {
        const std::string hex = ToHex(*key) + "\n";
        if (!WriteWholeFile(outBase + ".packkey", {reinterpret_cast<const BYTE*>(hex.data()), hex.size()}))
        {
            *pError = "cannot write " + outBase + ".packkey";
            return false;
        }
    }
    return true;
}
} // namespace packmaker
