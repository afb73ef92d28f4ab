/*
 * Decodes a baseline JPEG into per-block means and pixel values, and packs such a picture into one
 * binary string. Segments first cuts the bytes into marker payloads and restart intervals;
 * DecodeBlocks then gathers the quantisation, Huffman, frame and scan data from the markers,
 * checks that they fit together, and walks the MCUs. For each block CBits supplies Huffman symbols
 * and signed values, and InverseDct turns the dequantised coefficients into pixels. A Huffman
 * table needs its lookup made before CBits reads with it. The caller's picture is assigned after
 * the last block, so a refused file leaves it as it was.
 */
#include "tools/jpegblocks/JpegBlocks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

namespace jpegblocks
{
namespace
{
// Zigzag position -> row-major position in an 8x8 block.
constexpr int c_aZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
                               41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
                               30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Past these the Python's unbounded integers could part from ours: such files are left to it.
constexpr unsigned MAX_VALUE_BITS = 16;
// Quantisation entries have at most 16 bits, so a DC coefficient within this limit stays below 2
// to the 40th: no overflow in int64_t, and exact as a double.
constexpr int64_t MAX_PREDICTOR = int64_t(1) << 24;

// The payload leaves out the marker and length bytes. It is a view into the caller's data, so it
// must not outlive that data.
struct SMarker
{
    int marker;
    std::span<const uint8_t> payload;
};

// The bytes 0x01 0x2C give 300. An empty span gives 0, which is what table entries past a clipped
// payload become; beyond four bytes the leading ones would be shifted out.
uint32_t BigEndian(std::span<const uint8_t> bytes)
{
    uint32_t value = 0;
    for (const uint8_t byte : bytes)
        value = value << 8 | byte;
    return value;
}

// data[from:to] as Python slices it: clipped to the data, empty where to is before from.
std::span<const uint8_t> Slice(std::span<const uint8_t> data, size_t from, size_t to)
{
    from = std::min(from, data.size());
    to = std::min(to, data.size());
    return to > from ? data.subspan(from, to - from) : std::span<const uint8_t>{};
}

// The markers and their payloads up to the first scan, then the scan's entropy-coded bytes split at restarts.
bool Segments(std::span<const uint8_t> data, std::vector<SMarker>* pMarkers, std::vector<std::vector<uint8_t>>* pParts,
              std::string* pstrError)
{
    // FF D8 opens a JPEG and has no length field, so the marker walk starts just behind it, at
    // offset 2.
    if (data.size() < 2 || data[0] != 0xFF || data[1] != 0xD8)
    {
        *pstrError = "not a JPEG";
        return false;
    }
    size_t at = 2;
    // Four bytes are a marker and its length. With fewer left the walk ends without an error here;
    // DecodeBlocks then reports the frame header or scan it did not find.
    while (at + 4 <= data.size())
    {
        if (data[at] != 0xFF)
        {
            *pstrError = "a broken marker at " + std::to_string(at);
            return false;
        }
        const int marker = data[at + 1];
        const size_t length = BigEndian(data.subspan(at + 2, 2));
        // The length counts its own two bytes: 67 means 65 bytes of payload, from at + 4 up to at
        // + 69. A length below 2 gives an empty payload, and the step of at least two bytes still
        // moves the walk forward.
        pMarkers->push_back({marker, Slice(data, at + 4, at + 2 + length)});
        at += 2 + length;
        // The step above has already passed the scan header, so at now stands on the first
        // entropy-coded byte.
        if (marker == 0xDA)
            break;
    }
    // 0xFF 0x00 stands for 0xFF; restart markers split the data; any other marker ends it.
    std::vector<uint8_t> current;
    while (at < data.size())
    {
        const uint8_t byte = data[at];
        if (byte != 0xFF)
        {
            current.push_back(byte);
            ++at;
            continue;
        }
        // A lone 0xFF as the last byte is taken as the end-of-image marker, which ends the scan
        // without reading past the data.
        const uint8_t following = at + 1 < data.size() ? data[at + 1] : 0xD9;
        if (following == 0x00)
            current.push_back(0xFF);
        else if (following >= 0xD0 && following <= 0xD7)
            pParts->push_back(std::exchange(current, {}));
        else if (following != 0xFF)
            break;
        // After FF FF only one byte is skipped, because the second FF may itself begin a marker or
        // a stuffed pair. Stuffed bytes and restart markers are two bytes long.
        at += following != 0xFF ? 2 : 1;
    }
    // Pushed even when empty, so there is at least one part and DecodeBlocks can open parts[0]
    // without a check.
    pParts->push_back(std::move(current));
    return true;
}

// A Huffman table as the Python keeps it: each code as the text of its bits, so a code that outgrows its length (a
// broken table) is found at the length of its text, and a later code of the same text wins.
struct SHuffman
{
    // [length]: code -> symbol.
    std::array<std::map<uint32_t, uint8_t>, 17> byLength;
    // The next 16 bits -> the shortest code they begin with, as length << 8 | symbol; 0 where none. Made for the
    // tables a scan uses.
    std::vector<uint16_t> lookup;

    // Two components may name the same table, so a second call returns at once. ReadHuffman puts a
    // new SHuffman in place of a redefined table, so its lookup starts empty again.
    void MakeLookup()
    {
        if (!lookup.empty())
            return;
        lookup.assign(size_t(1) << 16, 0);
        // Longest first: a shorter code found at the same bits overwrites, as the Python tries the short ones first.
        for (unsigned length = 16; length >= 1; --length)
            for (const auto& [code, symbol] : byLength[length])
                std::fill(lookup.begin() + (size_t(code) << (16 - length)),
                          lookup.begin() + (size_t(code + 1) << (16 - length)), uint16_t(length << 8 | symbol));
    }
};

// The position of the highest set bit, counted from 1: 5 gives 3, and 0 gives 0.
unsigned BitLength(uint64_t value)
{
    unsigned bits = 0;
    for (; value; value >>= 1)
        ++bits;
    return bits;
}

// One payload may carry several tables one after another: a byte with kind and number, 16 counts
// of codes by length, then one symbol per code. A table with a kind and number already seen
// replaces the earlier one.
bool ReadHuffman(std::span<const uint8_t> payload, std::map<std::pair<int, int>, SHuffman>* pTables)
{
    size_t at = 0;
    while (at < payload.size())
    {
        const int kind = payload[at] >> 4, number = payload[at] & 15;
        // The kind byte and the 16 counts must be there before the counts are viewed, since
        // subspan does no clipping of its own.
        if (at + 17 > payload.size())
            return false;
        const std::span<const uint8_t> counts = payload.subspan(at + 1, 16);
        at += 17;
        SHuffman table;
        uint64_t code = 0;
        for (unsigned length = 1; length <= 16; ++length)
        {
            for (int i = 0; i < counts[length - 1]; ++i)
            {
                if (at >= payload.size())
                    return false;
                // The code's text: its bits padded to the length, longer where it outgrew it.
                const unsigned text = std::max(length, BitLength(code));
                // A code too long for the 16-bit lookup is dropped, yet its symbol byte and code
                // number are still used up below, so later symbols stay in step. With three codes
                // at length 1, the third is 10 and is filed under length 2.
                if (text <= 16)
                    table.byLength[text][uint32_t(code)] = payload[at];
                ++at;
                ++code;
            }
            // Going one bit longer appends a zero to the next free code. After 00 and 01 at length
            // 2 the next code is 10, so length 3 starts at 100.
            code <<= 1;
        }
        (*pTables)[{kind, number}] = std::move(table);
    }
    return true;
}

// The bits of one restart interval's bytes, first bit the most significant.
class CBits
{
public:
    // Keeps a view and no copy: the interval's bytes must live as long as the reader does.
    explicit CBits(std::span<const uint8_t> bytes) : m_bytes(bytes), m_count(bytes.size() * 8) {}

    // Needs MakeLookup to have run on the table, because an empty lookup would be indexed out of
    // range. The position moves only when a code is found.
    bool Symbol(const SHuffman& codes, int* pSymbol, std::string* pstrError)
    {
        // Bits past the end read as zeros: a code found there is longer than the bits left, and none shorter was.
        const uint16_t found = codes.lookup[Peek(16)];
        // The entry packs the length in the high byte and the symbol in the low one, so a length
        // of 0 marks bits that begin no code.
        const unsigned length = found >> 8;
        if (length == 0 || m_at + length > m_count)
        {
            *pstrError = "no Huffman code at bit " + std::to_string(m_at);
            return false;
        }
        m_at += length;
        *pSymbol = found & 0xFF;
        return true;
    }

    bool Value(unsigned size, int64_t* pValue, std::string* pstrError)
    {
        if (size == 0)
        {
            *pValue = 0;
            return true;
        }
        // Peek can deliver 16 bits at most. A DC size is a whole symbol byte and may be as large
        // as 255, whereas an AC size comes from four bits.
        if (size > MAX_VALUE_BITS)
        {
            *pstrError = "a value of " + std::to_string(size) + " bits";
            return false;
        }
        // Peek pads with zeros past the end, so without this check a cut-off scan would yield
        // made-up values.
        if (m_at + size > m_count)
        {
            *pstrError = "the scan ends inside a value";
            return false;
        }
        // A leading 1 bit marks a positive value, a leading 0 a negative one. With size 3, the
        // bits 101 stay 5, while 010 becomes 2 - 8 + 1 = -5.
        const int64_t value = Peek(size);
        m_at += size;
        *pValue = value >= int64_t(1) << (size - 1) ? value : value - (int64_t(1) << size) + 1;
        return true;
    }

private:
    // The next bits, at most 16, zeros past the end.
    uint32_t Peek(unsigned count) const
    {
        // Three bytes are enough: the position is at most 7 bits into the first byte and count is
        // at most 16, which makes 23 of the 24 bits.
        uint32_t window = 0;
        const size_t first = m_at / 8;
        for (size_t i = 0; i < 3; ++i)
            window = window << 8 | (first + i < m_bytes.size() ? m_bytes[first + i] : 0);
        // Drops the bits behind the wanted ones, then masks off those before. At bit 5 with a
        // count of 4 the shift is 15, leaving bits 5 to 8.
        return (window >> (24 - m_at % 8 - count)) & ((uint32_t(1) << count) - 1);
    }

    std::span<const uint8_t> m_bytes;
    // Counted in bits, as is m_at, so bounds checks are plain comparisons.
    size_t m_count;
    size_t m_at = 0;
};

// The Python's sums: only a block's non-zero coefficients, each sum from zero upwards, left to right.
void InverseDct(const std::array<int64_t, 64>& coefficients, double* pValues)
{
    const auto& cosines = InverseDctCosines();
    std::array<std::array<double, 8>, 8> rows;
    std::array<int, 8> rowOf;
    int rowCount = 0;
    // First pass: sums along u for each row v of coefficients. A row of zeros is left out
    // altogether, and rowOf remembers which v each kept row came from.
    for (int v = 0; v < 8; ++v)
    {
        std::array<std::pair<int, double>, 8> terms;
        int termCount = 0;
        for (int u = 0; u < 8; ++u)
            if (coefficients[v * 8 + u] != 0)
                terms[termCount++] = {u, double(coefficients[v * 8 + u])};
        if (termCount == 0)
            continue;
        for (int x = 0; x < 8; ++x)
        {
            double sum = 0.0;
            for (int i = 0; i < termCount; ++i)
            {
                const double term = cosines[x][terms[i].first] * terms[i].second;
                sum = sum + term;
            }
            rows[rowCount][x] = sum;
        }
        rowOf[rowCount++] = v;
    }
    // Second pass: sums the kept rows along v for each pixel. A block without non-zero
    // coefficients has no rows, so its 64 pixels are all 128.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            double sum = 0.0;
            for (int i = 0; i < rowCount; ++i)
            {
                const double term = cosines[y][rowOf[i]] * rows[i][x];
                sum = sum + term;
            }
            // The division by 4 is the transform's scale and 128 shifts the result to unsigned
            // samples. A lone DC of 80 is weighted by the square root of one half in both passes,
            // giving 40, then 10, then about 138.
            const double value = sum / 4 + 128;
            // min(255.0, value), then max(0.0, that), as Python picks.
            const double below = value < 255.0 ? value : 255.0;
            pValues[y * 8 + x] = below > 0.0 ? below : 0.0;
        }
}

struct SFrame
{
    int width = 0;
    int height = 0;
    std::vector<SComponent> components;
};

// The result is false on every call, so a refusal with its reason fits in one return statement.
bool Fail(std::string* pstrError, std::string reason)
{
    *pstrError = std::move(reason);
    return false;
}
} // namespace

// Computed on the first call and kept from then on. The array comes back by reference with its
// size intact, which lets EncodeBlocks take sizeof and write it whole.
const double (&InverseDctCosines())[8][8]
{
    static const auto cosines = []
    {
        // A lambda cannot return a bare array, so the struct carries it.
        struct STable
        {
            double values[8][8];
        } table{};
        const double pi = 3.141592653589793;
        // Column u = 0 gets the extra factor sqrt(0.5), the weight of the constant term, so
        // InverseDct needs no special case for it.
        for (int x = 0; x < 8; ++x)
            for (int u = 0; u < 8; ++u)
                table.values[x][u] = std::cos(double((2 * x + 1) * u) * pi / 16) * (u == 0 ? std::sqrt(0.5) : 1.0);
        return table;
    }();
    return cosines.values;
}

// Reads the markers to the end before decoding, so the last definition of a table or frame wins.
// Every refusal leaves a reason in *pstrError.
bool DecodeBlocks(std::span<const uint8_t> data, SPicture* pPicture, std::string* pstrError)
{
    std::vector<SMarker> markers;
    std::vector<std::vector<uint8_t>> parts;
    if (!Segments(data, &markers, &parts, pstrError))
        return false;
    std::map<int, std::vector<int64_t>> quant;
    std::map<std::pair<int, int>, SHuffman> tables;
    std::optional<SFrame> frame;
    // Maps a component's id to its table selector byte. The optional tells a file without a scan
    // from a scan header that names no component.
    std::optional<std::map<int, int>> scanTables;
    uint32_t restart = 0;
    for (const auto& [marker, payload] : markers)
    {
        if (marker == 0xDB)
        {
            size_t at = 0;
            while (at < payload.size())
            {
                // A non-zero high half means 16-bit entries, which take 128 bytes for the 64
                // values.
                const bool wide = payload[at] >> 4;
                const int number = payload[at] & 15;
                const size_t size = wide ? 128 : 64;
                // A short table of bytes keeps the entries it has, and the block loop refuses the
                // file only if it needs one beyond them.
                const std::span<const uint8_t> raw = Slice(payload, at + 1, at + 1 + size);
                std::vector<int64_t> table;
                if (wide)
                    for (size_t i = 0; i < 128; i += 2)
                        table.push_back(BigEndian(Slice(raw, i, i + 2)));
                else
                    table.assign(raw.begin(), raw.end());
                quant[number] = std::move(table);
                at += 1 + size;
            }
        }
        else if (marker == 0xC4)
        {
            if (!ReadHuffman(payload, &tables))
                return Fail(pstrError, "a Huffman table cut short");
        }
        else if (marker == 0xC0 || marker == 0xC1)
        {
            // Six fixed bytes come first, the last being the component count, then three bytes per
            // component. Testing the size in two steps keeps payload[5] from being read out of
            // range.
            if (payload.size() < 6 || payload.size() < 6 + 3 * size_t(payload[5]))
                return Fail(pstrError, "a frame header cut short");
            // The header stores the height at offset 1, before the width at offset 3, while SFrame
            // has the width first.
            SFrame read{int(BigEndian(payload.subspan(3, 2))), int(BigEndian(payload.subspan(1, 2))), {}};
            // The second byte of a component packs both sampling factors: 0x21 means 2 across and
            // 1 down.
            for (size_t i = 0; i < payload[5]; ++i)
                read.components.push_back(
                    {payload[6 + 3 * i], payload[7 + 3 * i] >> 4, payload[7 + 3 * i] & 15, payload[8 + 3 * i]});
            frame = std::move(read);
        }
        else if (marker >= 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return Fail(pstrError, "only baseline JPEG is read");
        else if (marker == 0xDD)
            restart = BigEndian(Slice(payload, 0, 2));
        else if (marker == 0xDA)
        {
            // After the count come pairs of component id and table selector; the count has to be
            // there before it can be used in the size check.
            if (payload.empty() || payload.size() < 1 + 2 * size_t(payload[0]))
                return Fail(pstrError, "a scan header cut short");
            scanTables.emplace();
            for (size_t i = 0; i < payload[0]; ++i)
                (*scanTables)[payload[1 + 2 * i]] = payload[2 + 2 * i];
        }
    }
    if (!frame)
        return Fail(pstrError, "no baseline frame header");
    if (!scanTables)
        return Fail(pstrError, "no scan");
    // Only the keys matter here. Both maps are sorted by id, so the comparison does not depend on
    // the order in which the frame and the scan list their components.
    std::map<int, int> frameIds;
    for (const SComponent& component : frame->components)
        frameIds[component.id] = 0;
    if (scanTables->size() != frameIds.size() ||
        !std::equal(scanTables->begin(), scanTables->end(), frameIds.begin(),
                    [](const auto& a, const auto& b) { return a.first == b.first; }))
        return Fail(pstrError, "only one scan of every component is read");
    const std::vector<SComponent>& components = frame->components;
    if (components.empty())
        return Fail(pstrError, "a frame of no component");
    int hMax = 0, vMax = 0;
    int64_t blocksPerMcu = 0;
    for (const SComponent& component : components)
    {
        hMax = std::max(hMax, component.horizontal);
        vMax = std::max(vMax, component.vertical);
        blocksPerMcu += component.horizontal * component.vertical;
    }
    if (hMax == 0 || vMax == 0)
        return Fail(pstrError, "a sampling factor of 0");
    // Rounds up to whole MCUs: a width of 100 with hMax 2 gives (100 + 15) / 16 = 7. The sizes
    // have 16 bits, so there are at most 8192 MCUs each way, and the 64-bit products below cannot
    // overflow.
    const int64_t mcusX = (int64_t(frame->width) + 8 * hMax - 1) / (8 * hMax);
    const int64_t mcusY = (int64_t(frame->height) + 8 * vMax - 1) / (8 * vMax);
    const int64_t mcus = mcusX * mcusY;
    // Each block takes two bits at least: more blocks than that cannot all be read.
    if (mcus * blocksPerMcu > int64_t(data.size()) * 4)
        return Fail(pstrError, "the scan ends before its last block");

    // Each component's tables, looked up once (the Python looks them up for every MCU, failing on the first).
    struct STables
    {
        // These point into the maps tables and quant, which get no further entries once the
        // markers are read.
        const SHuffman* pDc;
        const SHuffman* pAc;
        const std::vector<int64_t>* pQuant;
    };
    std::vector<STables> componentTables;
    for (const SComponent& component : components)
    {
        // The ids were matched above, so at() finds each one. The selector holds the DC table
        // number in its high half and the AC number in its low half.
        const int selector = scanTables->at(component.id);
        const auto dc = tables.find({0, selector >> 4});
        const auto ac = tables.find({1, selector & 15});
        const auto table = quant.find(component.quantTable);
        // A picture with a width or height of 0 has no MCU, so missing tables do not matter there
        // and their null pointers are not followed.
        if (mcus > 0 && (dc == tables.end() || ac == tables.end() || table == quant.end()))
            return Fail(pstrError, "a component's table is missing");
        if (mcus > 0)
        {
            dc->second.MakeLookup();
            ac->second.MakeLookup();
        }
        componentTables.push_back({dc == tables.end() ? nullptr : &dc->second,
                                   ac == tables.end() ? nullptr : &ac->second,
                                   table == quant.end() ? nullptr : &table->second});
    }

    SPicture picture{frame->width, frame->height, components, {}};
    // One or two components give a single plane, three or more give three.
    picture.planes.resize(components.size() >= 3 ? 3 : 1);
    for (size_t index = 0; index < picture.planes.size(); ++index)
    {
        // The check of the block count against the data size has already bounded this number, so a
        // small file with huge dimensions cannot ask for a huge reserve.
        const size_t blocks = size_t(mcus) * components[index].horizontal * components[index].vertical;
        picture.planes[index].means.reserve(blocks);
        picture.planes[index].values.reserve(blocks * 64);
    }
    std::vector<int64_t> predictors(components.size(), 0);
    size_t part = 0;
    CBits bits(parts[0]);
    for (int64_t mcu = 0; mcu < mcus; ++mcu)
    {
        // The first MCU is left out because parts[0] is already open. With an interval of 4 a new
        // part starts at MCU 4, 8 and so on.
        if (restart && mcu && mcu % restart == 0)
        {
            ++part;
            // Where the file has fewer parts than intervals, an empty reader takes over and the
            // next Symbol call fails at bit 0.
            bits = CBits(part < parts.size() ? std::span<const uint8_t>(parts[part]) : std::span<const uint8_t>{});
            // DC differences start again from 0 in each interval, so the predictors must be
            // cleared together with the change of part.
            std::fill(predictors.begin(), predictors.end(), 0);
        }
        for (size_t index = 0; index < components.size(); ++index)
        {
            const SComponent& component = components[index];
            const STables& use = componentTables[index];
            const std::vector<int64_t>& table = *use.pQuant;
            for (int block = 0; block < component.horizontal * component.vertical; ++block)
            {
                int size = 0;
                int64_t difference = 0;
                // The DC symbol is the bit count of a difference from the previous block of the
                // same component, hence one running predictor per component.
                if (!bits.Symbol(*use.pDc, &size, pstrError) || !bits.Value(size, &difference, pstrError))
                    return false;
                predictors[index] += difference;
                if (std::abs(predictors[index]) > MAX_PREDICTOR)
                    return Fail(pstrError, "a DC value out of range");
                std::array<int64_t, 64> coefficients{};
                for (int k = 1; k < 64;)
                {
                    int runSize = 0;
                    if (!bits.Symbol(*use.pAc, &runSize, pstrError))
                        return false;
                    // The high half counts the zeros before the value, the low half its bits: 0x35
                    // skips three coefficients and reads a 5-bit value.
                    const int run = runSize >> 4, valueSize = runSize & 15;
                    if (valueSize == 0)
                    {
                        // Without value bits, a run of 15 stands for sixteen zeros and the block
                        // goes on. Other runs end it, leaving the remaining coefficients at 0.
                        if (run != 15)
                            break;
                        k += 16;
                        continue;
                    }
                    k += run;
                    int64_t value = 0;
                    if (!bits.Value(valueSize, &value, pstrError))
                        return false;
                    // A run may carry k past 63. The value's bits have been read by then, so the
                    // stream stays in step and the value is dropped.
                    if (k < 64)
                    {
                        if (size_t(k) >= table.size())
                            return Fail(pstrError, "a quantisation table cut short");
                        // The table is in zigzag order like k, so it is indexed by k itself, while
                        // the coefficient goes to its row-major place: k = 2 lands at 8, the start
                        // of the second row.
                        coefficients[c_aZigzag[k]] = value * table[k];
                    }
                    ++k;
                }
                // The size check in the loop is skipped by a block with no AC value, so the DC
                // entry needs a test of its own.
                if (table.empty())
                    return Fail(pstrError, "a quantisation table cut short");
                coefficients[0] = predictors[index] * table[0];
                // A fourth component still has to be decoded, since its bits lie between those of
                // the others, but its pixels are not kept.
                if (index < picture.planes.size())
                {
                    SPlane& plane = picture.planes[index];
                    plane.means.push_back(double(coefficients[0]) / 8 + 128);
                    plane.values.resize(plane.values.size() + 64);
                    InverseDct(coefficients, plane.values.data() + plane.values.size() - 64);
                }
            }
        }
    }
    *pPicture = std::move(picture);
    return true;
}

// The fields are written one after another without padding, in the order their reader expects, so
// a change here needs the same change there.
std::string EncodeBlocks(const SPicture& picture)
{
    // Adds up the tag, three header words, two words per component, the cosine table and the plane
    // count. It serves only to reserve memory.
    size_t size = 4 + 12 + 8 * picture.components.size() + sizeof(InverseDctCosines()) + 4;
    for (const SPlane& plane : picture.planes)
        size += 4 + (plane.means.size() + plane.values.size()) * sizeof(double);
    std::string out;
    out.reserve(size);
    out = "VJB1";
    // Taking the value by reference keeps an array an array, so the cosine table is appended whole
    // and not as a pointer. The casts at the calls fix each integer at four bytes.
    const auto put = [&out](const auto& value) { out.append(reinterpret_cast<const char*>(&value), sizeof value); };
    put(uint32_t(picture.width));
    put(uint32_t(picture.height));
    put(uint32_t(picture.components.size()));
    for (const SComponent& component : picture.components)
    {
        put(uint32_t(component.horizontal));
        put(uint32_t(component.vertical));
    }
    put(InverseDctCosines());
    put(uint32_t(picture.planes.size()));
    for (const SPlane& plane : picture.planes)
    {
        // One count serves both arrays, because DecodeBlocks adds 64 values for each mean.
        put(uint32_t(plane.means.size()));
        out.append(reinterpret_cast<const char*>(plane.means.data()), plane.means.size() * sizeof(double));
        out.append(reinterpret_cast<const char*>(plane.values.data()), plane.values.size() * sizeof(double));
    }
    return out;
}
} // namespace jpegblocks
