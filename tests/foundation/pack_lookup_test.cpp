// The lookup name made for each read and the file dictionary's table, each against a plain model.
#include "foundation/base/Crc32.h"
#include "foundation/base/Path.h"
#include "foundation/pack/LookupName.h"
#include "foundation/pack/VeskFileDict.h"
#include "foundation/pack/VeskPack.h"
#include "tests/support/SyserrCapture.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

TEST(LookupName, MatchesNormalizePathAtEveryLengthAndByte)
{
    // Every byte value around the letters and separators, including bytes with the high bit (0xC1, 0xDC look like
    // 'A' and '\' in their low seven bits).
    const std::string alphabet = std::string("@AMZ[`amz{/\\.0 \x7f\x80\xc1\xda\xdc\xff", 21);
    std::mt19937 random(22);
    for (size_t length = 0; length <= SLookupName::MAX_LENGTH; ++length)
    {
        for (int round = 0; round < 4; ++round)
        {
            std::string name(length, 'x');
            for (char& c : name)
                c = alphabet[random() % alphabet.size()];
            std::string expected;
            NormalizePath(name, &expected);

            SLookupName lookup;
            std::memset(lookup.sz, 0x55, sizeof(lookup.sz));
            ASSERT_TRUE(MakeLookupName(name.c_str(), &lookup)) << length;
            EXPECT_EQ(lookup.length, length);
            EXPECT_EQ(std::string(lookup.sz, length), expected) << length;
            EXPECT_EQ(lookup.bSeparator, expected.find('/') != std::string::npos) << expected;
            EXPECT_EQ(lookup.crc, GetCRC32(expected)) << length;
            // NUL and zeros to the end of the last word.
            for (size_t i = length; i < (length / 8 + 1) * 8; ++i)
                EXPECT_EQ(lookup.sz[i], 0) << length << " at " << i;
        }
    }

    SLookupName lookup;
    const std::string tooLong(SLookupName::MAX_LENGTH + 1, 'a');
    EXPECT_FALSE(MakeLookupName(tooLong.c_str(), &lookup));
    ASSERT_TRUE(MakeLookupName("Dir\\Sub/FILE.Txt", &lookup));
    EXPECT_STREQ(lookup.sz, "dir/sub/file.txt");
    ASSERT_TRUE(MakeLookupName("ROOT.TXT", &lookup));
    EXPECT_FALSE(lookup.bSeparator);
}

namespace
{
// The dictionary as a plain list per CRC.
class CDictModel
{
public:
    void Insert(CVeskPack* pPack, SPackIndexEntry* pEntry) { m_items[pEntry->filename_crc].push_back({pPack, pEntry}); }
    void Update(CVeskPack* pPack, SPackIndexEntry* pEntry)
    {
        auto& items = m_items[pEntry->filename_crc];
        if (items.empty())
            items.push_back({pPack, pEntry});
        else if (std::strcmp(items.front().pkInfo->filename, pEntry->filename) == 0)
            items.front() = {pPack, pEntry};
    }
    void Remove(const CVeskPack* pPack)
    {
        for (auto it = m_items.begin(); it != m_items.end();)
        {
            std::erase_if(it->second, [pPack](const CVeskFileDict::SItem& item) { return item.pkPack == pPack; });
            it = it->second.empty() ? m_items.erase(it) : std::next(it);
        }
    }
    const CVeskFileDict::SItem* Get(DWORD crc, const char* name) const
    {
        const auto it = m_items.find(crc);
        if (it == m_items.end())
            return nullptr;
        for (const auto& item : it->second)
            if (std::strcmp(item.pkInfo->filename, name) == 0)
                return &item;
        return nullptr;
    }
    size_t CRCCount() const { return m_items.size(); }

private:
    std::map<DWORD, std::vector<CVeskFileDict::SItem>> m_items;
};
} // namespace

// Packs come and go in random order with names shared between packs, names sharing a CRC and CRCs crowding into
// the same slots, so that the table grows, probes past taken slots and closes the gaps packs leave.
TEST(FileDict, AgreesWithAPlainListPerCrcThroughInsertsUpdatesAndRemovals)
{
    testsupport::SyserrCapture log; // the name collisions of keyed packs
    std::mt19937 random(51);
    constexpr int c_names = 600;
    std::vector<std::string> names(c_names);
    std::vector<DWORD> crcs(c_names);
    for (int i = 0; i < c_names; ++i)
    {
        names[i] = "d/file" + std::to_string(i);
        // A few hundred CRCs for 600 names: many share one; close values test neighbouring slots.
        crcs[i] = i % 3 == 0 ? DWORD(random() % 200 + 1) : DWORD(random() | 1);
    }

    CVeskFileDict dict;
    CDictModel model;
    std::vector<std::unique_ptr<CVeskPack>> packs;
    std::deque<std::vector<SPackIndexEntry>> entries; // stable addresses
    std::vector<const CVeskPack*> live;

    for (int step = 0; step < 60; ++step)
    {
        if (live.size() > 3 && random() % 3 == 0)
        {
            const size_t which = random() % live.size();
            const CVeskPack* pPack = live[which];
            const size_t index =
                size_t(std::find_if(packs.begin(), packs.end(), [pPack](const auto& p) { return p.get() == pPack; }) -
                       packs.begin());
            dict.RemovePack(pPack, entries[index]);
            model.Remove(pPack);
            live.erase(live.begin() + ptrdiff_t(which));
        }
        else
        {
            packs.push_back(std::make_unique<CVeskPack>());
            CVeskPack* pPack = packs.back().get();
            auto& list = entries.emplace_back(20 + random() % 80);
            const bool bKeyed = random() % 4 == 0;
            dict.Reserve(list.size());
            for (SPackIndexEntry& entry : list)
            {
                const int i = int(random() % c_names);
                std::strcpy(entry.filename, names[size_t(i)].c_str());
                entry.filename_crc = crcs[size_t(i)];
                if (bKeyed)
                {
                    dict.UpdateItem(pPack, &entry);
                    model.Update(pPack, &entry);
                }
                else
                {
                    dict.InsertItem(pPack, &entry);
                    model.Insert(pPack, &entry);
                }
            }
            live.push_back(pPack);
        }

        ASSERT_EQ(dict.GetCRCCount(), model.CRCCount()) << step;
        for (int i = 0; i < c_names; ++i)
        {
            const auto* pGot = dict.GetItem(crcs[size_t(i)], names[size_t(i)].c_str());
            const auto* pWant = model.Get(crcs[size_t(i)], names[size_t(i)].c_str());
            ASSERT_EQ(pGot == nullptr, pWant == nullptr) << names[size_t(i)] << " at step " << step;
            if (pGot)
            {
                EXPECT_EQ(pGot->pkPack, pWant->pkPack) << names[size_t(i)];
                EXPECT_EQ(pGot->pkInfo, pWant->pkInfo) << names[size_t(i)];
            }
        }
    }

    // A name is compared whole: no prefix, no longer name, no name past the entry's size.
    SPackIndexEntry entry;
    std::strcpy(entry.filename, "d/abcdefgh.txt");
    entry.filename_crc = 7;
    CVeskPack pack;
    CVeskFileDict small;
    small.InsertItem(&pack, &entry);
    const std::string tooLong(PACK_FILENAME_SIZE, 'a');
    for (const char* name : {"d/abcdefgh.tx", "d/abcdefgh.txtx", "d/abcdefgh", "", tooLong.c_str()})
        EXPECT_EQ(small.GetItem(7, name), nullptr) << name;
    EXPECT_NE(small.GetItem(7, "d/abcdefgh.txt"), nullptr);
    EXPECT_EQ(small.GetItem(8, "d/abcdefgh.txt"), nullptr);
}
