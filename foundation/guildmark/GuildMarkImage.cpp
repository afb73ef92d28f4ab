/*
 * Keeps a guild mark page in two forms: a picture in the image library, and compressed blocks with
 * a CRC each. Load reads the page file, or makes a blank one when it cannot, and builds the blocks
 * from the picture; CopyBlockFromCompressedData later changes one block in both forms. Save writes
 * only the picture, and GetBlockCRCList reads only the blocks. The library works on whichever
 * image is currently bound, so a method must bind its own page before it touches pixels.
 */
#include "foundation/guildmark/GuildMarkImage.h"

#include "foundation/base/Crc32.h"
#include "foundation/guildmark/ImageLibrary.h"
#include "foundation/log/Debug.h"

#include <IL/il.h>
#include <cstring>
#include <lzo/lzo1x.h>
#include <vector>

CGuildMarkImage::~CGuildMarkImage()
{
    Destroy();
}

void CGuildMarkImage::Create()
{
    if (HasImage())
        return;
    // The library has to be initialised before an image name can be generated.
    guildmark::InitImageLibrary();
    ILuint uImg = 0;
    ilGenImages(1, &uImg);
    m_uImg = uImg;
    guildmark::DrainImageLibraryErrors();
}

void CGuildMarkImage::Destroy()
{
    if (!HasImage())
        return;
    ILuint uImg = m_uImg;
    ilDeleteImages(1, &uImg);
    // Marks the page as having no picture, so a second Destroy does nothing. The compressed blocks
    // and their CRCs are not cleared.
    m_uImg = INVALID_HANDLE;
    guildmark::DrainImageLibraryErrors();
}

bool CGuildMarkImage::__Bind() const
{
    if (!HasImage())
        return false;
    ilBindImage(m_uImg);
    // The origin mode belongs to the library, not to the image, so it is set again with each bind.
    // It makes row 0 the top row when pictures are loaded or saved.
    ilEnable(IL_ORIGIN_SET);
    ilOriginFunc(IL_ORIGIN_UPPER_LEFT);
    return true;
}

bool CGuildMarkImage::CreateBlank(const char* c_szFileName)
{
    Destroy();
    Create();
    __Bind();
    std::vector<BYTE> zeros(size_t(WIDTH) * HEIGHT * 4);
    if (!ilTexImage(WIDTH, HEIGHT, 1, 4, IL_BGRA, IL_UNSIGNED_BYTE, zeros.data()))
    {
        guildmark::DrainImageLibraryErrors();
        TraceError("CGuildMarkImage: cannot initialize image");
        return false;
    }
    // Without this the library refuses to save over a file that already exists.
    ilEnable(IL_FILE_OVERWRITE);
    const bool isSaved = ilSave(IL_TGA, c_szFileName) == IL_TRUE;
    guildmark::DrainImageLibraryErrors();
    return isSaved;
}

bool CGuildMarkImage::Load(const char* c_szFileName)
{
    Destroy();
    Create();
    __Bind();
    if (!ilLoad(IL_TYPE_UNKNOWN, c_szFileName))
    {
        guildmark::DrainImageLibraryErrors();
        // A file that is missing or cannot be read is replaced on disk by a blank page, which is
        // then loaded like any other. The result is not looked at here, since the second load
        // fails if no readable file was written.
        CreateBlank(c_szFileName);
        __Bind();
        if (!ilLoad(IL_TYPE_UNKNOWN, c_szFileName))
        {
            guildmark::DrainImageLibraryErrors();
            TraceError("CGuildMarkImage: cannot open file for writing %s", c_szFileName);
            Destroy();
            return false;
        }
    }

    // A page of another size is not ours to write into: it keeps no picture.
    if (ilGetInteger(IL_IMAGE_WIDTH) != ILint(WIDTH))
    {
        TraceError("CGuildMarkImage: %s width must be %u", c_szFileName, unsigned(WIDTH));
        Destroy();
        return false;
    }
    if (ilGetInteger(IL_IMAGE_HEIGHT) != ILint(HEIGHT))
    {
        TraceError("CGuildMarkImage: %s height must be %u", c_szFileName, unsigned(HEIGHT));
        Destroy();
        return false;
    }
    // GetBoundPageRows accepts only B, G, R, A bytes; a page left in another format, such as
    // 24-bit, would have each block refused.
    const bool isConverted = ilConvertImage(IL_BGRA, IL_UNSIGNED_BYTE) == IL_TRUE;
    guildmark::DrainImageLibraryErrors();
    if (!isConverted)
    {
        TraceError("CGuildMarkImage: %s cannot be converted", c_szFileName);
        Destroy();
        return false;
    }
    BuildAllBlocks();
    return true;
}

bool CGuildMarkImage::Save(const char* c_szFileName)
{
    if (!__Bind())
        return false;
    ilEnable(IL_FILE_OVERWRITE);
    // The format is named outright, so the file is a TGA whatever its ending says.
    const bool isSaved = ilSave(IL_TGA, c_szFileName) == IL_TRUE;
    guildmark::DrainImageLibraryErrors();
    return isSaved;
}

namespace
{
constexpr size_t c_rowBytes = size_t(CGuildMarkImage::WIDTH) * 4;
constexpr size_t c_blockRowBytes = size_t(SGuildMarkBlock::WIDTH) * 4;

// The bound page's pixels when they are held as a whole page of B, G, R, A bytes (as every loaded page is): blocks
// are copied row by row, far cheaper than the library's general pixel copy.
struct SPageRows
{
    BYTE* pbData = nullptr;
    bool isBottomUp = false;

    // y counts from the top. In a page stored bottom up, row 0 is the last one in memory, at
    // HEIGHT - 1.
    BYTE* Row(UINT y) const { return pbData + size_t(isBottomUp ? CGuildMarkImage::HEIGHT - 1 - y : y) * c_rowBytes; }
};

// The pointer belongs to the image bound at the time: call it after __Bind, and use the rows
// before another image is bound or this one is changed.
bool GetBoundPageRows(SPageRows* pkRows)
{
    if (ilGetInteger(IL_IMAGE_FORMAT) != IL_BGRA || ilGetInteger(IL_IMAGE_TYPE) != IL_UNSIGNED_BYTE ||
        ilGetInteger(IL_IMAGE_WIDTH) != ILint(CGuildMarkImage::WIDTH) ||
        ilGetInteger(IL_IMAGE_HEIGHT) != ILint(CGuildMarkImage::HEIGHT) || ilGetInteger(IL_IMAGE_DEPTH) != 1)
        return false;
    pkRows->pbData = ilGetData();
    pkRows->isBottomUp = ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_LOWER_LEFT;
    return pkRows->pbData != nullptr;
}

bool IsBlockInside(UINT x, UINT y)
{
    // The block size is taken from the constant side because x + 64 could wrap: x = 0xFFFFFFF0
    // would give 48 and pass. x and y need not be multiples of the block size.
    return x <= CGuildMarkImage::WIDTH - SGuildMarkBlock::WIDTH &&
           y <= CGuildMarkImage::HEIGHT - SGuildMarkBlock::HEIGHT;
}
} // namespace

// Changes the picture only. The compressed block and its CRC stay as they were until the caller
// updates them, as CopyBlockFromCompressedData does.
bool CGuildMarkImage::PutData(UINT x, UINT y, const BYTE* c_pbPixels)
{
    SPageRows kRows;
    if (!IsBlockInside(x, y) || !__Bind() || !GetBoundPageRows(&kRows))
        return false;
    for (UINT row = 0; row < SGuildMarkBlock::HEIGHT; ++row)
        std::memcpy(kRows.Row(y + row) + size_t(x) * 4, c_pbPixels + row * c_blockRowBytes, c_blockRowBytes);
    return true;
}

bool CGuildMarkImage::GetData(UINT x, UINT y, BYTE* pbPixels)
{
    SPageRows kRows;
    if (!IsBlockInside(x, y) || !__Bind() || !GetBoundPageRows(&kRows))
        return false;
    for (UINT row = 0; row < SGuildMarkBlock::HEIGHT; ++row)
        std::memcpy(pbPixels + row * c_blockRowBytes, kRows.Row(y + row) + size_t(x) * 4, c_blockRowBytes);
    return true;
}

void CGuildMarkImage::BuildAllBlocks()
{
    std::vector<BYTE> pixels(SGuildMarkBlock::SIZE);
    DWORD dwPosBlock = 0;
    // Blocks are numbered left to right, then downwards, the order CopyBlockFromCompressedData
    // turns back into x and y. Only whole block rows are visited.
    for (UINT y = 0; y < BLOCK_ROWS * SGuildMarkBlock::HEIGHT; y += SGuildMarkBlock::HEIGHT)
    {
        for (UINT x = 0; x < WIDTH; x += SGuildMarkBlock::WIDTH)
        {
            if (GetData(x, y, pixels.data()))
                m_aakBlock[dwPosBlock].Compress(pixels.data());
            // Counts on even when a block could not be read, so the ones after it keep their
            // positions.
            ++dwPosBlock;
        }
    }
}

bool CGuildMarkImage::CopyBlockFromCompressedData(DWORD dwPosBlock, const BYTE* c_pbCompBlock, DWORD dwCompBlockSize)
{
    if (dwPosBlock >= BLOCK_TOTAL_COUNT)
        return false;

    BYTE abPixels[SGuildMarkBlock::SIZE];
    // Holds the room in the buffer on the way in and the bytes produced on the way out. Too much
    // data fails in the call itself; too little, say 12000 bytes instead of 12288, is caught by
    // the size check below.
    lzo_uint sizeOut = sizeof(abPixels);
    if (lzo1x_decompress_safe(c_pbCompBlock, dwCompBlockSize, abPixels, &sizeOut, nullptr) != LZO_E_OK)
    {
        TraceError("CGuildMarkImage::CopyBlockFromCompressedData: cannot decompress, compressed size = %u",
                   dwCompBlockSize);
        return false;
    }
    if (sizeOut != SGuildMarkBlock::SIZE)
    {
        TraceError("CGuildMarkImage::CopyBlockFromCompressedData: image corrupted, decompressed size = %u",
                   unsigned(sizeOut));
        return false;
    }

    // On a page 8 blocks wide, position 10 is column 2 of row 1, so x = 128 and y = 48.
    const UINT x = (dwPosBlock % BLOCK_COLUMNS) * SGuildMarkBlock::WIDTH;
    const UINT y = (dwPosBlock / BLOCK_COLUMNS) * SGuildMarkBlock::HEIGHT;
    if (!PutData(x, y, abPixels))
        return false;
    // Worked out from the pixels just unpacked, which is what CopyFrom requires. The block is
    // updated after the picture, so a refused PutData leaves both unchanged.
    const DWORD dwCRC = GetCRC32(reinterpret_cast<const char*>(abPixels), sizeof(abPixels));
    m_aakBlock[dwPosBlock].CopyFrom(c_pbCompBlock, dwCompBlockSize, dwCRC);
    return true;
}

// The caller's array needs room for one entry per block, in position order. A block that was never
// filled reports 0.
void CGuildMarkImage::GetBlockCRCList(DWORD* pdwCRCList) const
{
    for (size_t i = 0; i < m_aakBlock.size(); ++i)
        pdwCRCList[i] = m_aakBlock[i].GetCRC();
}
