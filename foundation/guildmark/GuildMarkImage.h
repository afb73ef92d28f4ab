#pragma once
// One page of guild marks: a 512 x 512 B, G, R, A picture in the image library, stored as a TGA file. Its top 480
// rows are 1,280 marks of 16 x 12 pixels and, for the download, 80 blocks of 64 x 48 pixels kept compressed with
// their CRCs.
#include "foundation/guildmark/GuildMarkBlock.h"
#include "platform/Types.h"

#include <array>

class CGuildMarkImage
{
public:
    static constexpr UINT WIDTH = 512;
    static constexpr UINT HEIGHT = 512;
    static constexpr UINT MARK_WIDTH = 16;
    static constexpr UINT MARK_HEIGHT = 12;
    static constexpr UINT MARK_COLUMNS = WIDTH / MARK_WIDTH;
    static constexpr UINT MARK_ROWS = 40;
    static constexpr UINT MARK_TOTAL_COUNT = MARK_COLUMNS * MARK_ROWS;
    static constexpr UINT BLOCK_COLUMNS = WIDTH / SGuildMarkBlock::WIDTH;
    static constexpr UINT BLOCK_ROWS = 10;
    static constexpr UINT BLOCK_TOTAL_COUNT = BLOCK_COLUMNS * BLOCK_ROWS;
    static_assert(MARK_TOTAL_COUNT == 1280 && BLOCK_TOTAL_COUNT == 80);
    static_assert(MARK_ROWS * MARK_HEIGHT == BLOCK_ROWS * SGuildMarkBlock::HEIGHT);

    static constexpr unsigned INVALID_HANDLE = 0xFFFFFFFFu;

    CGuildMarkImage() = default;
    ~CGuildMarkImage();
    CGuildMarkImage(const CGuildMarkImage&) = delete;
    CGuildMarkImage& operator=(const CGuildMarkImage&) = delete;

    void Create();
    void Destroy();

    // A zeroed page saved over the file.
    bool CreateBlank(const char* c_szFileName);
    // A missing or unreadable file is made blank first; a page of another size is refused and keeps no picture.
    bool Load(const char* c_szFileName);
    bool Save(const char* c_szFileName);

    // One block of 64 x 48 pixels at (x, y); false without a picture.
    bool PutData(UINT x, UINT y, const BYTE* c_pbPixels);
    bool GetData(UINT x, UINT y, BYTE* pbPixels);

    void BuildAllBlocks();
    // Decompresses a received block into its place; false (and the page unchanged) for a block number of 80 or
    // more or data that is not exactly one block.
    bool CopyBlockFromCompressedData(DWORD dwPosBlock, const BYTE* c_pbCompBlock, DWORD dwCompBlockSize);
    void GetBlockCRCList(DWORD* pdwCRCList) const;

    bool HasImage() const { return m_uImg != INVALID_HANDLE; }
    const SGuildMarkBlock& GetBlock(DWORD dwPosBlock) const { return m_aakBlock[dwPosBlock]; }

private:
    bool __Bind() const;

    unsigned m_uImg = INVALID_HANDLE;
    std::array<SGuildMarkBlock, BLOCK_TOTAL_COUNT> m_aakBlock{};
};
