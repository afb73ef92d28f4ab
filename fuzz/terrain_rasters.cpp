// A terrain built from arbitrary raster bytes on the headless device: the layer files load or are refused, then the
// normals, the splat alpha textures, all 64 patches and the queries run without harm.
#include "fuzz/support/HeadlessDevice.h"
#include "fuzz/support/QuietStderr.h"
#include "fuzz/support/ScratchFolder.h"
#include "graphics/image/GraphicImage.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/TextureSet.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// One world serves the whole process. The base's device and resource manager are built before the
// folder and the sets and destroyed after them, so pictures held by the sets never outlive the
// device.
struct STerrainWorld : fuzzsupport::SHeadlessDevice
{
    STerrainWorld()
    {
        RegisterResource<CGraphicImage>("tga");
        // A 1 x 1 picture every entry of the sets shares.
        const uint8_t tga[] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 8, 0x99, 0x66, 0x33, 0xFF};
        folder.Write("ground/a.tga", tga, sizeof(tga));
        // Set n names n textures: set 0 lists none, set 7 lists Texture001 to Texture007. The
        // "Texture00" prefix gives three digits only while the index has one, which eight sets
        // guarantee. Each pass overwrites set.txt, so a set must load before the next is written.
        for (size_t n = 0; n < sets.size(); ++n)
        {
            std::string head = "TextureSet\r\nTextureCount " + std::to_string(n) + "\r\n";
            for (size_t i = 1; i <= n; ++i)
                head += "Texture00" + std::to_string(i) + " ground/a.tga\r\n";
            folder.Write("set.txt", reinterpret_cast<const uint8_t*>(head.data()), head.size());
            sets[n].Load("set.txt", 1.0f / 3200.0f);
        }
    }
    fuzzsupport::CScratchFolder folder;
    std::array<CTextureSet, 8> sets; // 1 to 8 entries
};

// The file of that size from the input, repeated (zeros without input).
std::vector<uint8_t> Cycle(const uint8_t* data, size_t size, size_t uLength)
{
    // Input longer than the file is cut, shorter input wraps: A B C stretched to five bytes gives
    // A B C A B. Testing size in the loop keeps the modulo from dividing by zero.
    std::vector<uint8_t> out(uLength, 0);
    for (size_t i = 0; size && i < uLength; ++i)
        out[i] = data[i % size];
    return out;
}

// Low byte first whatever the host's order: 5426 (0x1532) becomes 0x32, 0x15.
void Put16(std::vector<uint8_t>& rOut, uint16_t v)
{
    rOut.push_back(uint8_t(v));
    rOut.push_back(uint8_t(v >> 8));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static STerrainWorld world;
    if (size < 4 || size > 1 << 18)
        return 0;
    // Four leading bytes choose the set, the scale, where the terrain lies and which files keep a valid header.
    const uint8_t bySet = data[0] % 8, byMode = data[1], byCoord = data[2];
    const float fScales[] = {0.0f, 0.5f, 1.0f, 100.0f};
    const float fScale = fScales[data[3] % 4];
    data += 4;
    size -= 4;

    fuzzsupport::CScratchFolder& rFolder = world.folder;
    const auto WriteFile = [&](const char* c_szName, const std::vector<uint8_t>& c_rBytes)
    { rFolder.Write(c_szName, c_rBytes.data(), c_rBytes.size()); };
    // Bit 0 gives the height file the input's own length, so the loader also meets sizes it does
    // not expect.
    WriteFile("height.raw", Cycle(data, size, (byMode & 1) ? size : CTerrainImpl::c_uHeightMapFileSize));
    std::vector<uint8_t> tiles = Cycle(data, size, CTerrainImpl::c_uTileMapFileSize);
    // Folds tile values near the chosen set's range: with bySet 3 they run from 0 to 4. Without
    // the bit any byte value goes through.
    if (byMode & 2)
        for (uint8_t& t : tiles)
            t %= uint8_t(bySet + 2);
    WriteFile("tile.raw", tiles);

    std::vector<uint8_t> water;
    if (byMode & 4)
    {
        water.assign(data, data + size);
    }
    else
    {
        Put16(water, 5426);
        Put16(water, 128);
        Put16(water, 128);
        // The count byte is also the first of the 16384 ids, and ids are not held below it. It
        // fixes the length of the tail: n = 3 gives 6 bytes of levels, or 12 with bit 3 of byMode
        // set.
        const uint8_t n = size ? data[0] : 0;
        water.push_back(n);
        const std::vector<uint8_t> ids = Cycle(data, size, 128 * 128);
        water.insert(water.end(), ids.begin(), ids.end());
        const std::vector<uint8_t> levels = Cycle(data, size, size_t(n) * ((byMode & 8) ? 4 : 2));
        water.insert(water.end(), levels.begin(), levels.end());
    }
    WriteFile("water.wtr", water);
    std::vector<uint8_t> attr;
    if (byMode & 16)
    {
        attr.assign(data, data + size);
    }
    else
    {
        Put16(attr, 2634);
        Put16(attr, 256);
        Put16(attr, 256);
        const std::vector<uint8_t> cells = Cycle(data, size, 256 * 256);
        attr.insert(attr.end(), cells.begin(), cells.end());
    }
    WriteFile("attr.atr", attr);

    // This and the patch switch are static and outlast the terrain, so every run sets both;
    // otherwise a result would depend on the input before it.
    CTerrainImpl::SetTextureSet(&world.sets[bySet]);
    CTerrainPatch::SOFTWARE_TRANSFORM_PATCH_ENABLE = (byMode & 32) != 0;
    CTerrain* pTerrain = CTerrain::New();
    pTerrain->SetCoordinate(byCoord & 3, byCoord >> 2 & 3);
    pTerrain->SetHeightScale(fScale);
    // Load results are ignored on purpose: the later steps must also cope with a terrain whose
    // files were refused.
    pTerrain->LoadHeightMap("height.raw");
    pTerrain->LoadAttrMap("attr.atr");
    pTerrain->LoadWaterMap("water.wtr");
    pTerrain->RAW_AllocateSplats("tile.raw", false);
    pTerrain->BuildAllPatches();

    WORD wX, wY;
    pTerrain->GetCoordinate(&wX, &wY);
    const int x0 = wX * 25600, y0 = wY * 25600;
    for (size_t i = 0; i + 4 <= std::min<size_t>(size, 64); i += 4)
    {
        // Offsets run from -2000 to 63535, so queries land before the terrain's origin and beyond
        // its 25600 units as well as inside.
        const int dx = int(data[i] | data[i + 1] << 8) - 2000, dy = int(data[i + 2] | data[i + 3] << 8) - 2000;
        pTerrain->GetHeight(x0 + dx, y0 + dy);
        D3DXVECTOR3 normal;
        pTerrain->GetNormal(dx * 7, dy * 7, &normal);
        long lHeight = 0;
        pTerrain->GetWaterHeight(WORD(data[i]), WORD(data[i + 1]), &lHeight);
        // The mask turns negative offsets into valid WORDs (-2000 becomes 48) and reaches 511,
        // past the 256 cells a side.
        pTerrain->isAttrOn(WORD(dx & 0x1FF), WORD(dy & 0x1FF), data[i + 2]);
        pTerrain->GetShadowMapColor(float(dx) * 10.0f, float(dy) * 10.0f);
        CTerrainPatch* pPatch = pTerrain->GetTerrainPatchPtr(data[i] & 7, data[i + 1] & 7);
        if (pPatch && pPatch->IsWaterExist() != (pPatch->GetWaterFaceCount() > 0))
            __builtin_trap(); // water flag and triangles agree
    }
    CTerrain::Delete(pTerrain);
    rFolder.Clear(); // the picture too: the sets hold its image already
    return 0;
}
