// Reading pack entries through the manager against the bare library calls on the same stored bytes.
#include "foundation/file/MappedFile.h"
#include "foundation/lzo/LZObject.h"
#include "foundation/lzo/Tea.h"
#include "foundation/lzo/WordIO.h"
#include "foundation/pack/StreamEntryCipher.h"
#include "foundation/pack/VeskPackManager.h"
#include "foundation/settings/PackValues.h"
#include "tools/packmaker/PackBuilder.h"

#include <benchmark/benchmark.h>
#include <cryptopp/camellia.h>
#include <cryptopp/modes.h>
#include <cryptopp/panama.h>
#include <cryptopp/tea.h>
#include <cryptopp/twofish.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <lzo/lzo1x.h>
#include <memory>
#include <string>
#include <vector>
#include <zlib.h>

namespace
{
const DWORD c_sizes[] = {1u << 10, 64u << 10, 1u << 20};
const int c_types[] = {1, 2, 3, 4};

// The name serves for packing, for look-up and for deriving the entry's key, so all users must
// build it here; type 3 at 64 KiB gives bench/t3_65536.gr2.
std::string EntryName(int type, DWORD size)
{
    return "bench/t" + std::to_string(type) + "_" + std::to_string(size) + ".gr2";
}

// Makes the same bytes on every run. Out of each 144 bytes the first 48 are noise from the
// generator's top byte and the other 96 are runs of nine equal bytes, so LZO finds something to
// compress but not everything.
std::vector<BYTE> Sample(size_t size)
{
    std::vector<BYTE> data(size);
    DWORD seed = 7;
    for (size_t i = 0; i < size; ++i)
    {
        seed = seed * 1103515245 + 12345;
        data[i] = (i / 48) % 3 == 0 ? BYTE(seed >> 24) : BYTE(i / 9);
    }
    return data;
}

// The packs, built once in a folder of their own: one with every benchmarked entry, one of 20,000 small entries.
struct SBenchPacks
{
    std::filesystem::path root;
    std::vector<BYTE> keyBlock;
    packmaker::TPackKey packKey{};
    std::vector<BYTE> vpk;

    SBenchPacks()
    {
        // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
        // string.
        std::string pattern = (std::filesystem::temp_directory_path() / "vesk-bench-XXXXXX").string();
        root = mkdtemp(pattern.data());
        std::filesystem::create_directory(root / "pack");
        CLZO lzo;

        packmaker::CPackBuilder builder;
        // BM_BareLibraryDecode uses this same key as the initialisation vector for type 3, so both
        // benchmarks depend on it.
        packKey.fill(0x5A);
        builder.SetPackKey(packKey);
        std::string error;
        for (int type : c_types)
            for (DWORD size : c_sizes)
                builder.AddFile(EntryName(type, size), Sample(size), BYTE(type), &error);
        builder.Write((root / "pack/bench").string(), &error);
        keyBlock = builder.BuildKeyBlock("bench");
        // Keeps the pack's bytes in memory, so that the bare decoding reads them without touching
        // a file.
        vpk = builder.GetData();

        packmaker::CPackBuilder many;
        const std::vector<BYTE> small = Sample(16);
        for (int i = 0; i < 20000; ++i)
            many.AddFile("many/file" + std::to_string(i) + ".txt", small, 0, &error);
        many.Write((root / "pack/many").string(), &error);
    }
    ~SBenchPacks() { std::filesystem::remove_all(root); }
};

// Builds the packs on the first call and removes their folder at program exit. Callers reach it
// before their timed loops, so the building is not measured.
SBenchPacks& Packs()
{
    static SBenchPacks packs;
    return packs;
}

// A manager with the entry pack registered and its server keys fed in.
struct SManager
{
    CVeskPackManager manager;
    SManager()
    {
        manager.SetDataRoot(Packs().root.string());
        manager.RegisterPack("pack/bench", "*", Packs().packKey.data());
        // The keys follow the registration because they are read back through the registered pack,
        // by way of GetHybridCrypt.
        manager.RetrieveHybridCryptPackKeys(Packs().keyBlock);
        manager.SetSearchMode(true);
    }
};

// Copies the index entry out and returns a view into the bytes held by Packs(), which stay valid
// until exit. The name must be in the registered pack, since both look-ups are dereferenced
// directly.
std::span<const BYTE> StoredBytes(CVeskPackManager& manager, const std::string& name, SPackIndexEntry* pEntry)
{
    *pEntry = *manager.FindPack("pack/bench")->FindIndex(name.c_str());
    return {Packs().vpk.data() + pEntry->data_position, pEntry->data_size};
}

void BM_PackManagerGet(benchmark::State& state)
{
    const int type = int(state.range(0));
    const DWORD size = DWORD(state.range(1));
    SManager m;
    const std::string name = EntryName(type, size);
    for (auto _ : state)
    {
        // A new file object each pass makes Get produce the data again instead of working into one
        // that is already filled.
        CMappedFile file;
        const void* pv = nullptr;
        if (!m.manager.Get(file, name.c_str(), &pv) || file.Size() != size)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(pv);
    }
    // Counts decoded bytes rather than stored ones, so the rates of compressed and uncompressed
    // types can be compared.
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

// The yardstick: the same decoding straight on the library calls, buffers made once.
void BM_BareLibraryDecode(benchmark::State& state)
{
    const int type = int(state.range(0));
    const DWORD size = DWORD(state.range(1));
    SManager m;
    const std::string name = EntryName(type, size);
    SPackIndexEntry entry;
    const std::span<const BYTE> stored = StoredBytes(m.manager, name, &entry);
    std::vector<BYTE> out(size);
    std::vector<BYTE> scratch(stored.size());

    const packvalues::TKey128 type2Key = packvalues::GetType2Key();
    BYTE entryKey[32];
    MakePackEntryKey(name, entryKey, sizeof(entryKey));
    int cipher = 0;
    BYTE key[16], iv[16];
    m.manager.FindPack("pack/bench")->GetHybridCrypt()->__GetKeyAndIV(name.c_str(), &cipher, key, iv);

    for (auto _ : state)
    {
        // On input this is the room in the output buffer and on return the bytes written, so it
        // must be set again for every pass.
        lzo_uint produced = size;
        switch (type)
        {
        case 1:
            // The compressed data begins after a 16-byte header and 4 more bytes; its length is at
            // offset 8.
            lzo1x_decompress_safe(stored.data() + 20, LoadLE32(stored.data() + 8), out.data(), &produced, nullptr);
            break;
        case 2:
            // The checksum is computed for its cost alone, and DoNotOptimize keeps the compiler
            // from dropping the unused result.
            benchmark::DoNotOptimize(crc32(0, stored.data(), uInt(stored.size())));
            // Type 2 is enciphered from offset 16, so the 4 bytes before the compressed data are
            // deciphered too and then skipped in scratch.
            TEA_Decrypt(scratch.data(), stored.data() + 16, type2Key.data(), LoadLE32(stored.data() + 4));
            lzo1x_decompress_safe(scratch.data() + 4, LoadLE32(stored.data() + 8), out.data(), &produced, nullptr);
            break;
        case 3:
        {
            benchmark::DoNotOptimize(crc32(0, stored.data(), uInt(stored.size())));
            // Deciphering advances the stream's state, so a new object is needed to start each
            // pass from the beginning.
            CryptoPP::PanamaCipher<CryptoPP::LittleEndian>::Decryption panama;
            panama.SetKeyWithIV(entryKey, 32, Packs().packKey.data(), 32);
            // Only the first 2048 bytes are enciphered: a 1 KiB entry is deciphered whole and
            // copies nothing, while a 64 KiB entry copies the remaining 63488 bytes as they are.
            const size_t ciphered = std::min<size_t>(size, 2048);
            panama.ProcessData(out.data(), stored.data(), ciphered);
            std::memcpy(out.data() + ciphered, stored.data() + ciphered, size - ciphered);
            break;
        }
        case 4:
            // The cipher was picked for this name by __GetKeyAndIV. Counter mode keeps the length
            // unchanged, so size covers both input and output, and a fresh object restarts the
            // counter at iv.
            if (cipher == packvalues::HYBRID_CAMELLIA)
                CryptoPP::CTR_Mode<CryptoPP::Camellia>::Decryption(key, 16, iv)
                    .ProcessData(out.data(), stored.data(), size);
            else if (cipher == packvalues::HYBRID_TWOFISH)
                CryptoPP::CTR_Mode<CryptoPP::Twofish>::Decryption(key, 16, iv)
                    .ProcessData(out.data(), stored.data(), size);
            else
                CryptoPP::CTR_Mode<CryptoPP::XTEA>::Decryption(key, 16, iv)
                    .ProcessData(out.data(), stored.data(), size);
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

// Gives 4 types by 3 sizes, 12 runs. The order must stay type then size, as the benchmarks read
// them by position through range(0) and range(1).
void Entries(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"type", "size"});
    for (int type : c_types)
        for (DWORD size : c_sizes)
            b->Args({type, size});
}

void BM_RegisterPackOf20000(benchmark::State& state)
{
    // Forces the packs to be built before timing starts.
    Packs();
    for (auto _ : state)
    {
        CVeskPackManager manager;
        manager.SetDataRoot(Packs().root.string());
        // The expected count must match the number of files SBenchPacks adds to this pack.
        if (!manager.RegisterPack("pack/many", "") || manager.FindPack("pack/many")->GetIndexMap().size() != 20000)
            state.SkipWithError("register failed");
    }
}
} // namespace

BENCHMARK(BM_PackManagerGet)->Apply(Entries);
BENCHMARK(BM_BareLibraryDecode)->Apply(Entries);
BENCHMARK(BM_RegisterPackOf20000)->Unit(benchmark::kMillisecond);
