/*
 * Turns the text of a tree file into an STreeDescription and back. ParseTree cuts the text into
 * lines, checks the first against the magic, drops comments and hands the words of each remaining
 * line to Parser::Line, which picks a check by the key. The checks write straight into the
 * caller's description and error through the parser's references, and the first failure ends the
 * parse, leaving the description partly filled. WriteTree emits the same keys, so a key or bound
 * changed on one side has to be matched on the other.
 */
#include "platform/tree/TreeFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace platform::tree
{
namespace
{

// The words are views into the line, so they stay valid only while the parsed text does.
std::vector<std::string_view> SplitWords(std::string_view line)
{
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        // Blanks at the end of a line leave an empty run here; skipping it means no word is ever
        // empty.
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

bool ReadFloat(std::string_view word, float& out)
{
    float value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The number must fill the whole word, so "1.5x" fails, and so do "inf" and "nan". The range
    // checks of the callers rely on this, since NaN would pass their comparisons.
    if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

bool ReadInt(std::string_view word, long long& out)
{
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
    return ec == std::errc() && end == word.data() + word.size();
}

std::string FormatFloat(float value)
{
    char buffer[64];
    // Nine significant digits are enough to bring any float back exactly: 0.5 is written as 0.5,
    // 0.1f as 0.100000001.
    std::snprintf(buffer, sizeof(buffer), "%.9g", double(value));
    return buffer;
}

struct Parser
{
    STreeDescription& out;
    std::string& error;
    int lineNumber = 0;

    bool Fail(std::string_view key, std::string_view why)
    {
        error = "line " + std::to_string(lineNumber) + ": " + std::string(key) + ": " + std::string(why);
        return false;
    }

    bool Count(const std::vector<std::string_view>& words, size_t n)
    {
        // The key itself is words[0], hence n + 1. Fail returns false, so the whole expression is
        // the result and the error is set on the way.
        return words.size() == n + 1 || Fail(words[0], "expects " + std::to_string(n) + " value(s)");
    }

    // Both bounds are inclusive. The value is overwritten even when the check fails, so callers
    // copy it into the description only after success.
    bool Integer(std::string_view key, std::string_view word, long long low, long long high, long long& value)
    {
        if (!ReadInt(word, value))
            return Fail(key, "not an integer");
        if (value < low || value > high)
            return Fail(key, "outside " + std::to_string(low) + " to " + std::to_string(high));
        return true;
    }

    // Positive and at most kMaxExtent unless zero is allowed.
    bool Extent(std::string_view key, std::string_view word, bool allowZero, float& value)
    {
        if (!ReadFloat(word, value))
            return Fail(key, "not a number");
        if (value < 0 || (!allowZero && value == 0) || value > kMaxExtent)
            return Fail(key, "outside the allowed size");
        return true;
    }

    bool Coordinate(std::string_view key, std::string_view word, float& value)
    {
        if (!ReadFloat(word, value) || std::fabs(value) > kMaxExtent)
            return Fail(key, "not a coordinate");
        return true;
    }

    bool Levels(const std::vector<std::string_view>& words, int& out)
    {
        long long value = 0;
        if (!Count(words, 1) || !Integer(words[0], words[1], 0, kMaxLevels, value))
            return false;
        out = int(value);
        return true;
    }

    bool Texture(const std::vector<std::string_view>& words, std::string& out)
    {
        if (!Count(words, 1))
            return false;
        if (words[1].size() > kMaxTextureName)
            return Fail(words[0], "name too long");
        out = std::string(words[1]);
        return true;
    }

    bool Collision(const std::vector<std::string_view>& words)
    {
        // Checked before the new object is read: the 16th collision line is accepted, the 17th
        // refused.
        if (out.collision.size() >= kMaxCollisionObjects)
            return Fail(words[0], "more than " + std::to_string(kMaxCollisionObjects) + " objects");
        if (words.size() < 2)
            return Fail(words[0], "expects a shape");
        SCollisionDesc desc;
        size_t dimensions = 0;
        if (words[1] == "sphere")
            desc.shape = ECollisionShape::Sphere, dimensions = 1;
        else if (words[1] == "cylinder")
            desc.shape = ECollisionShape::Cylinder, dimensions = 2;
        else if (words[1] == "box")
            desc.shape = ECollisionShape::Box, dimensions = 3;
        else
            return Fail(words[0], "unknown shape");
        // Five words come before the dimensions: the key, the shape and three coordinates. A
        // cylinder line therefore has 7 words, and the message counts 5 values, without key and
        // shape.
        if (words.size() != 5 + dimensions)
            return Fail(words[0], std::string(words[1]) + " expects " + std::to_string(3 + dimensions) + " values");
        for (size_t i = 0; i < 3; ++i)
            if (!Coordinate(words[0], words[2 + i], desc.position[i]))
                return false;
        // Dimensions the shape does not use keep their zero, as the second and third do for a
        // sphere.
        for (size_t i = 0; i < dimensions; ++i)
            if (!Extent(words[0], words[5 + i], false, desc.dimensions[i]))
                return false;
        // Added only once every value has passed, so the list never holds a half-read object.
        // Repeated collision lines add up, while a repeat of any other key replaces the earlier
        // value.
        out.collision.push_back(desc);
        return true;
    }

    bool Line(const std::vector<std::string_view>& words)
    {
        const std::string_view key = words[0];
        long long value = 0;
        if (key == "seed")
        {
            // Read as a long long first, so -1 or 4294967296 is refused instead of wrapping into
            // the 32-bit seed.
            if (!Count(words, 1) || !Integer(key, words[1], 0, UINT32_MAX, value))
                return false;
            out.seed = uint32_t(value);
            return true;
        }
        if (key == "trunk")
            return Count(words, 2) && Extent(key, words[1], false, out.trunkRadius) &&
                   Extent(key, words[2], false, out.trunkHeight);
        if (key == "branch_levels")
            return Levels(words, out.branchLevels);
        if (key == "frond_levels")
            return Levels(words, out.frondLevels);
        if (key == "leaf_levels")
            return Levels(words, out.leafLevels);
        if (key == "leaves")
        {
            if (!Count(words, 2) || !Integer(key, words[1], 0, kMaxLeaves, value))
                return false;
            out.leafCount = int(value);
            // The size must be above zero even when the count is 0: "leaves 0 0" is refused.
            return Extent(key, words[2], false, out.leafSize);
        }
        if (key == "branch_texture")
            return Texture(words, out.branchTexture);
        if (key == "composite_texture")
            return Texture(words, out.compositeTexture);
        if (key == "shadow_texture")
            return Texture(words, out.shadowTexture);
        if (key == "collision")
            return Collision(words);
        return Fail(key, "unknown key");
    }
};

} // namespace

bool ParseTree(std::string_view text, STreeDescription& out, std::string& error)
{
    // Starting from the defaults means a key missing from the file keeps its default, and nothing
    // survives from an earlier use of the same object.
    out = STreeDescription{};
    error.clear();
    if (text.size() > kMaxTreeFileBytes)
    {
        error = "file larger than " + std::to_string(kMaxTreeFileBytes) + " bytes";
        return false;
    }
    Parser parser{out, error};
    bool first = true;
    while (!text.empty())
    {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline empties the text and ends the loop; a newline at the very
        // end adds no further line.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++parser.lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (first)
        {
            // Compared before comments and blanks are removed, so the first line must match
            // exactly apart from a carriage return at its end.
            if (line != kTreeMagic)
            {
                error = "not a tree file of this client (the first line is not \"VESKTREE 1\")";
                return false;
            }
            first = false;
            continue;
        }
        // A # cuts the line wherever it stands, even inside a word; a line left without words is
        // skipped but still counted in the line numbers.
        if (const size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        const std::vector<std::string_view> words = SplitWords(line);
        if (!words.empty() && !parser.Line(words))
            return false;
    }
    if (first)
    {
        error = "empty file";
        return false;
    }
    // Tested after the last line because the two keys may come in any order. The defaults count
    // too: a file with "leaf_levels 0" and no leaves line still has 32 leaves and is refused.
    if (out.leafCount > 0 && out.leafLevels == 0)
    {
        error = "leaves: a tree with leaves needs at least one leaf level";
        return false;
    }
    return true;
}

std::string WriteTree(const STreeDescription& d)
{
    std::string text(kTreeMagic);
    text += '\n';
    text += "seed " + std::to_string(d.seed) + '\n';
    text += "trunk " + FormatFloat(d.trunkRadius) + ' ' + FormatFloat(d.trunkHeight) + '\n';
    text += "branch_levels " + std::to_string(d.branchLevels) + '\n';
    text += "frond_levels " + std::to_string(d.frondLevels) + '\n';
    text += "leaf_levels " + std::to_string(d.leafLevels) + '\n';
    text += "leaves " + std::to_string(d.leafCount) + ' ' + FormatFloat(d.leafSize) + '\n';
    // An empty name is left out because the reader wants exactly one word after the key; a missing
    // key reads back as the empty default.
    if (!d.branchTexture.empty())
        text += "branch_texture " + d.branchTexture + '\n';
    if (!d.compositeTexture.empty())
        text += "composite_texture " + d.compositeTexture + '\n';
    if (!d.shadowTexture.empty())
        text += "shadow_texture " + d.shadowTexture + '\n';
    // Indexed by the value of ECollisionShape, so the order here must follow the enum.
    static constexpr const char* kShapes[] = {"sphere", "cylinder", "box"};
    for (const SCollisionDesc& c : d.collision)
    {
        const int shape = int(c.shape);
        text += std::string("collision ") + kShapes[shape];
        for (float v : c.position)
            text += ' ' + FormatFloat(v);
        // The enum value plus one is the number of dimensions the reader expects: sphere (0)
        // writes one, cylinder (1) two, box (2) three. Reordering the enum would break this.
        for (int i = 0; i <= shape; ++i)
            text += ' ' + FormatFloat(c.dimensions[size_t(i)]);
        text += '\n';
    }
    return text;
}

} // namespace platform::tree
