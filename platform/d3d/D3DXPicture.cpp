/*
 * Recognises a picture in memory by its first bytes, reads its header into size, format and level
 * count, and decodes the top level to A8R8G8B8. DecodePicture runs ReadPictureInfo first, so both
 * decoders start from a header that has passed the checks, and the size they find must match it.
 * JPEGs go to libjpeg first and to DevIL when that fails; the other kinds go straight to DevIL.
 * DevIL works on one globally bound image, so a mutex is held from its initialisation until the
 * image is deleted, while the header readers and the libjpeg path share no state and take no lock.
 */
#include "platform/d3d/D3DXPicture.h"

#include "platform/d3d/D3DFormat.h"

#include <IL/il.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <jpeglib.h>

namespace platform::d3d
{
namespace
{
// Assembled from single bytes, so p needs no alignment and the host's byte order plays no part.
// The caller must have checked that the bytes are there.
DWORD Le16(const BYTE* p)
{
    return DWORD(p[0]) | (DWORD(p[1]) << 8);
}

DWORD Le32(const BYTE* p)
{
    return Le16(p) | (Le16(p + 2) << 16);
}

DWORD Be16(const BYTE* p)
{
    return (DWORD(p[0]) << 8) | p[1];
}

DWORD Be32(const BYTE* p)
{
    return (Be16(p) << 16) | Be16(p + 2);
}

// Takes 64 bits so that a 32-bit value from a file is tested as it stands, without narrowing or a
// change of sign.
bool SideOk(uint64_t side)
{
    return side > 0 && side <= c_uMaxPictureSide;
}

// The last gate of each header reader: *pInfo is written only when both sides are within 1 to
// c_uMaxPictureSide, and a refused picture leaves it as it was.
HRESULT SetInfo(D3DXIMAGE_INFO* pInfo, D3DXIMAGE_FILEFORMAT kind, uint64_t width, uint64_t height, D3DFORMAT format,
                UINT levels = 1)
{
    if (!SideOk(width) || !SideOk(height))
        return D3DXERR_INVALIDDATA;
    *pInfo = {UINT(width), UINT(height), 1, levels, format, D3DRTYPE_TEXTURE, kind};
    return D3D_OK;
}

// Plain and bit-field bitmaps with a header of 40 bytes or more; run-length bitmaps are refused.
HRESULT ReadBmpInfo(const BYTE* p, UINT size, D3DXIMAGE_INFO* pInfo)
{
    // 14 bytes of file header and 40 of info header, which covers the fixed offsets read below.
    if (size < 54)
        return D3DXERR_INVALIDDATA;
    const uint64_t offBits = Le32(p + 10);
    const DWORD headerSize = Le32(p + 14);
    const int32_t width = int32_t(Le32(p + 18));
    const int32_t height = int32_t(Le32(p + 22));
    const DWORD bitCount = Le16(p + 28);
    const DWORD compression = Le32(p + 30);
    if (headerSize < 40 || uint64_t(14) + headerSize > size || width <= 0 || height == 0 || height == INT32_MIN)
        return D3DXERR_INVALIDDATA;
    // A negative height marks rows stored from the top down; only the count of rows matters here.
    const uint64_t rows = uint64_t(height < 0 ? -int64_t(height) : height);
    D3DFORMAT format;
    switch (bitCount)
    {
    // Palettes of 2 and 16 colours are reported as P8 as well; the real bit count is still used
    // for the row size below.
    case 1:
    case 4:
    case 8:
        format = D3DFMT_P8;
        break;
    case 16:
        format = D3DFMT_X1R5G5B5;
        break;
    case 24:
        format = D3DFMT_R8G8B8;
        break;
    case 32:
        format = D3DFMT_X8R8G8B8;
        break;
    default:
        return D3DXERR_INVALIDDATA;
    }
    if (compression == 3 && (bitCount == 16 || bitCount == 32))
    {
        // Bit fields follow the 40-byte header.
        if (size < 14 + 40 + 16)
            return D3DXERR_INVALIDDATA;
        // Green tells the two 16-bit layouts apart: 0x07e0 is six bits wide, which means 5:6:5.
        // The alpha mask belongs to the header only from 56 bytes on; in a shorter one those bytes
        // are something else, so alpha counts as absent.
        const DWORD greenMask = Le32(p + 14 + 40 + 4);
        const DWORD alphaMask = headerSize >= 56 ? Le32(p + 14 + 40 + 12) : 0;
        if (bitCount == 16 && greenMask == 0x07e0)
            format = D3DFMT_R5G6B5;
        if (bitCount == 32 && alphaMask)
            format = D3DFMT_A8R8G8B8;
    }
    else if (compression != 0)
    {
        return D3DXERR_INVALIDDATA;
    }
    // Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words, so
    // 12 bytes. The 64-bit sum cannot wrap even for the largest sides the header can hold, so the
    // side limit can wait for SetInfo.
    const uint64_t rowBytes = (uint64_t(width) * bitCount + 31) / 32 * 4;
    if (offBits + rowBytes * rows > size)
        return D3DXERR_INVALIDDATA;
    return SetInfo(pInfo, D3DXIFF_BMP, uint64_t(width), rows, format);
}

// With no signature to go by, implausible fields are what turns away data that is not a picture,
// so each combination that is not listed here is refused.
HRESULT ReadTgaInfo(const BYTE* p, UINT size, D3DXIMAGE_INFO* pInfo)
{
    if (size < 18)
        return D3DXERR_INVALIDDATA;
    const DWORD idLength = p[0];
    const DWORD colorMapType = p[1];
    const DWORD imageType = p[2];
    const DWORD colorMapLength = Le16(p + 5);
    const DWORD colorMapDepth = p[7];
    const DWORD width = Le16(p + 12);
    const DWORD height = Le16(p + 14);
    const DWORD depth = p[16];
    const DWORD baseType = imageType & 7;
    // Bit 3 of the type marks run-length packing. Without it 1 is palettised, 2 true colour and 3
    // grey, so type 10 is packed true colour.
    if (colorMapType > 1 || (imageType & ~8u) < 1 || (imageType & ~8u) > 3)
        return D3DXERR_INVALIDDATA;
    D3DFORMAT format;
    if (baseType == 1)
    {
        if (colorMapType != 1 || depth != 8)
            return D3DXERR_INVALIDDATA;
        format = D3DFMT_P8;
    }
    else if (baseType == 3)
    {
        if (depth != 8 && depth != 16)
            return D3DXERR_INVALIDDATA;
        format = depth == 8 ? D3DFMT_L8 : D3DFMT_A8L8;
    }
    else
    {
        switch (depth)
        {
        case 15:
            format = D3DFMT_X1R5G5B5;
            break;
        case 16:
            // The low four bits of the descriptor byte count the alpha bits of a pixel; with none,
            // the top bit of a 16-bit pixel means nothing.
            format = (p[17] & 15) ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5;
            break;
        case 24:
            format = D3DFMT_R8G8B8;
            break;
        case 32:
            format = D3DFMT_A8R8G8B8;
            break;
        default:
            return D3DXERR_INVALIDDATA;
        }
    }
    // Pixels follow the 18-byte header, the ID text and the colour map, whose entries take whole
    // bytes: 256 entries of 24 bits and no ID put them at 18 + 768 = 786.
    const uint64_t pixelStart =
        18ull + idLength + (colorMapType ? uint64_t(colorMapLength) * ((colorMapDepth + 7) / 8) : 0);
    const bool bRle = imageType & 8;
    // The packed size is unknown until the data is decoded, so a run-length file only has to hold
    // one byte beyond its headers.
    const uint64_t pixelBytes = bRle ? 1 : uint64_t(width) * height * ((depth + 7) / 8);
    if (pixelStart + pixelBytes > size)
        return D3DXERR_INVALIDDATA;
    return SetInfo(pInfo, D3DXIFF_TGA, width, height, format);
}

// The frame header (SOF0 to SOF15 but DHT, JPG and DAC) gives size and components.
HRESULT ReadJpegInfo(const BYTE* p, UINT size, D3DXIMAGE_INFO* pInfo)
{
    // Starts behind the two-byte start marker and hops from segment to segment until a frame
    // header turns up.
    uint64_t pos = 2;
    while (pos + 4 <= size)
    {
        if (p[pos] != 0xff)
            return D3DXERR_INVALIDDATA;
        const BYTE marker = p[pos + 1];
        // A marker may be preceded by any number of 0xff fill bytes; they are skipped one at a
        // time.
        if (marker == 0xff)
        {
            ++pos;
            continue;
        }
        // The length counts its own two bytes but not the marker, hence the step of 2 + length at
        // the end of the loop and the refusal of anything below 2.
        const DWORD length = Be16(p + pos + 2);
        if (length < 2)
            return D3DXERR_INVALIDDATA;
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc)
        {
            // Eight bytes are the length itself, the precision, height, width and component count.
            // From pFrame on, the precision is byte 0, height bytes 1 and 2, width 3 and 4,
            // components 5.
            if (length < 8 || pos + 2 + length > size)
                return D3DXERR_INVALIDDATA;
            const BYTE* pFrame = p + pos + 4;
            const DWORD components = pFrame[5];
            return SetInfo(pInfo, D3DXIFF_JPG, Be16(pFrame + 3), Be16(pFrame + 1),
                           components == 1 ? D3DFMT_L8 : D3DFMT_X8R8G8B8);
        }
        pos += 2 + length;
    }
    return D3DXERR_INVALIDDATA;
}

HRESULT ReadPngInfo(const BYTE* p, UINT size, D3DXIMAGE_INFO* pInfo)
{
    // 33 bytes are the 8-byte signature and the whole IHDR chunk: length, name, 13 bytes of data
    // and checksum. The pixel data is not measured, so a truncated file is left for the decoder to
    // find.
    if (size < 33 || std::memcmp(p + 12, "IHDR", 4) != 0)
        return D3DXERR_INVALIDDATA;
    D3DFORMAT format;
    switch (p[25]) // colour type
    {
    case 0:
        format = D3DFMT_L8;
        break;
    case 3:
        format = D3DFMT_P8;
        break;
    case 4:
        format = D3DFMT_A8L8;
        break;
    case 6:
        format = D3DFMT_A8R8G8B8;
        break;
    default:
        format = D3DFMT_X8R8G8B8;
        break;
    }
    return SetInfo(pInfo, D3DXIFF_PNG, Be32(p + 16), Be32(p + 20), format);
}

// Looks only at the masks that separate the layouts of one bit count. For 16 bits a green mask of
// 0x07e0 means 5:6:5, a red mask of 0x0f00 means four bits each, and the rest is taken as 5:5:5.
// D3DFMT_UNKNOWN makes the caller refuse the file.
D3DFORMAT DdsRgbFormat(DWORD bitCount, DWORD redMask, DWORD greenMask, DWORD alphaMask, bool bAlpha)
{
    switch (bitCount)
    {
    case 32:
        return bAlpha && alphaMask ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    case 24:
        return D3DFMT_R8G8B8;
    case 16:
        if (greenMask == 0x07e0)
            return D3DFMT_R5G6B5;
        if (redMask == 0x0f00)
            return bAlpha ? D3DFMT_A4R4G4B4 : D3DFMT_X4R4G4B4;
        return bAlpha ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5;
    default:
        return D3DFMT_UNKNOWN;
    }
}

// Flat two-dimensional surfaces only, and only files that hold every level they announce.
HRESULT ReadDdsInfo(const BYTE* p, UINT size, D3DXIMAGE_INFO* pInfo)
{
    constexpr DWORD DDSD_MIPMAPCOUNT = 0x20000;
    constexpr DWORD DDPF_ALPHAPIXELS = 0x1;
    constexpr DWORD DDPF_ALPHA = 0x2;
    constexpr DWORD DDPF_FOURCC = 0x4;
    constexpr DWORD DDPF_RGB = 0x40;
    constexpr DWORD DDPF_LUMINANCE = 0x20000;
    constexpr DWORD DDSCAPS2_CUBEMAP = 0x200;
    constexpr DWORD DDSCAPS2_VOLUME = 0x200000;
    // The four signature bytes and the 124-byte header, whose first field is its own size.
    if (size < 128 || Le32(p + 4) != 124)
        return D3DXERR_INVALIDDATA;
    const DWORD flags = Le32(p + 8);
    const DWORD height = Le32(p + 12);
    const DWORD width = Le32(p + 16);
    const DWORD mipCount = Le32(p + 28);
    const DWORD pfFlags = Le32(p + 80);
    const DWORD fourCC = Le32(p + 84);
    const DWORD bitCount = Le32(p + 88);
    const DWORD caps2 = Le32(p + 112);
    if (caps2 & (DDSCAPS2_CUBEMAP | DDSCAPS2_VOLUME) || !SideOk(width) || !SideOk(height))
        return D3DXERR_INVALIDDATA;

    D3DFORMAT format = D3DFMT_UNKNOWN;
    if (pfFlags & DDPF_FOURCC)
    {
        // The D3DFMT_DXT values are the four-character codes themselves, so the file's code can be
        // compared and cast directly.
        if (fourCC == D3DFMT_DXT1 || fourCC == D3DFMT_DXT2 || fourCC == D3DFMT_DXT3 || fourCC == D3DFMT_DXT4 ||
            fourCC == D3DFMT_DXT5)
            format = D3DFORMAT(fourCC);
    }
    else if (pfFlags & DDPF_RGB)
    {
        format = DdsRgbFormat(bitCount, Le32(p + 92), Le32(p + 96), Le32(p + 104), pfFlags & DDPF_ALPHAPIXELS);
    }
    else if (pfFlags & DDPF_LUMINANCE)
    {
        format = bitCount == 16 ? D3DFMT_A8L8 : bitCount == 8 ? D3DFMT_L8 : D3DFMT_UNKNOWN;
    }
    else if (pfFlags & DDPF_ALPHA && bitCount == 8)
    {
        format = D3DFMT_A8;
    }
    if (format == D3DFMT_UNKNOWN)
        return D3DXERR_INVALIDDATA;

    // Counts the levels down to 1x1 by the longer side: 256x64 gives 9, since 256 >> 8 is 1 and
    // 256 >> 9 is 0.
    UINT chain = 1;
    while ((std::max(width, height) >> chain) > 0)
        ++chain;
    // Capping at the full chain keeps a huge count in the file from driving the shifts below past
    // the width of the type.
    const UINT levels = (flags & DDSD_MIPMAPCOUNT) && mipCount > 1 ? std::min<UINT>(mipCount, chain) : 1;
    uint64_t bytes = 0;
    for (UINT i = 0; i < levels; ++i)
        bytes += SurfaceBytes(format, std::max(1u, width >> i), std::max(1u, height >> i));
    if (128 + bytes > size)
        return D3DXERR_INVALIDDATA;
    return SetInfo(pInfo, D3DXIFF_DDS, width, height, format, levels);
}

ILenum LibraryType(D3DXIMAGE_FILEFORMAT kind)
{
    switch (kind)
    {
    case D3DXIFF_BMP:
        return IL_BMP;
    case D3DXIFF_JPG:
        return IL_JPG;
    case D3DXIFF_PNG:
        return IL_PNG;
    case D3DXIFF_DDS:
        return IL_DDS;
    default:
        return IL_TGA;
    }
}

// The image library keeps global state: one caller at a time.
std::mutex& LibraryLock()
{
    static std::mutex s_lock;
    return s_lock;
}

// Must run before any other DevIL call. The origin setting makes the library deliver the top row
// first, whichever way up the file stores its rows.
void InitLibrary()
{
    static std::once_flag s_once;
    std::call_once(s_once,
                   []
                   {
                       ilInit();
                       ilEnable(IL_ORIGIN_SET);
                       ilOriginFunc(IL_ORIGIN_UPPER_LEFT);
                   });
}

// Owns one DevIL image and keeps it bound, so the il calls made during its life act on it. The
// destructor also drains the error queue; otherwise an error left by a failed load would be seen
// by the ilGetError check of the next decode.
class CLibraryImage
{
public:
    CLibraryImage()
    {
        ilGenImages(1, &m_id);
        ilBindImage(m_id);
    }
    ~CLibraryImage()
    {
        ilDeleteImages(1, &m_id);
        while (ilGetError() != IL_NO_ERROR)
        {
        }
    }
    CLibraryImage(const CLibraryImage&) = delete;
    CLibraryImage& operator=(const CLibraryImage&) = delete;

private:
    ILuint m_id = 0;
};
// The library's fatal errors jump back here instead of ending the process; its warnings are dropped, as the
// image library drops them.
struct SJpegErrors
{
    // Has to stay the first member: the library holds a pointer to it, and the callbacks cast that
    // pointer back to the whole struct.
    jpeg_error_mgr pub;
    jmp_buf jump;
};

void JpegErrorExit(j_common_ptr cinfo)
{
    longjmp(reinterpret_cast<SJpegErrors*>(cinfo->err)->jump, 1);
}

void JpegSilence(j_common_ptr, int)
{
}

// Only plain C objects live in this frame, so the jump back from the library skips no destructor.
bool DecodeJpegRows(jpeg_decompress_struct* pInfo, const BYTE* p, UINT size, DWORD* pPixels, UINT width, UINT height)
{
    SJpegErrors* pErrors = reinterpret_cast<SJpegErrors*>(pInfo->err);
    // A fatal error in any call below comes back here with 1. The caller destroys the
    // decompressor.
    if (setjmp(pErrors->jump))
        return false;
    jpeg_mem_src(pInfo, p, size);
    if (jpeg_read_header(pInfo, TRUE) != JPEG_HEADER_OK)
        return false;
    // Grey pictures come out grey and are spread to the three channels below; colour ones straight as B, G, R, A
    // bytes, which are A8R8G8B8 words.
    const bool bGray = pInfo->jpeg_color_space == JCS_GRAYSCALE;
    if (!bGray && pInfo->jpeg_color_space != JCS_YCbCr && pInfo->jpeg_color_space != JCS_RGB)
        return false;
    pInfo->out_color_space = bGray ? JCS_GRAYSCALE : JCS_EXT_BGRA;
    jpeg_start_decompress(pInfo);
    // The pixel buffer was sized from ReadJpegInfo's figures, so a library that sees another size
    // would write past its end.
    if (pInfo->output_width != width || pInfo->output_height != height)
        return false;
    while (pInfo->output_scanline < height)
    {
        DWORD* pRow = pPixels + size_t(pInfo->output_scanline) * width;
        JSAMPROW row = reinterpret_cast<JSAMPROW>(pRow);
        if (jpeg_read_scanlines(pInfo, &row, 1) != 1)
            return false;
        // The multiplication copies the grey byte into three channels: 0x80 becomes 0xff808080.
        // Word x covers bytes 4x to 4x + 3, so going down never overwrites a grey byte still to be
        // read.
        if (bGray)
            // Backwards: the grey bytes sit in the first quarter of the row that the words fill.
            for (UINT x = width; x-- > 0;)
                pRow[x] = 0xff000000u | DWORD(row[x]) * 0x010101u;
    }
    jpeg_finish_decompress(pInfo);
    return true;
}

// JPEG pictures of one or three channels, decoded by the library into the picture's own pixels; false for others
// (four channels), which the image library reads.
bool DecodeJpeg(const BYTE* p, UINT size, SPicture* pPicture)
{
    SArgbImage& rImage = pPicture->image;
    rImage.Resize(pPicture->info.Width, pPicture->info.Height);
    jpeg_decompress_struct info{};
    SJpegErrors errors{};
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = JpegErrorExit;
    errors.pub.emit_message = JpegSilence;
    jpeg_create_decompress(&info);
    const bool bOk = DecodeJpegRows(&info, p, size, rImage.pixels.data(), rImage.width, rImage.height);
    // Done here and not in DecodeJpegRows, so that the way out through the jump releases the
    // library's memory too.
    jpeg_destroy_decompress(&info);
    return bOk;
}
} // namespace

// No Targa file is lost to the signature tests: the second byte of each signature is above 1, and
// ReadTgaInfo refuses that as a colour map type.
HRESULT ReadPictureInfo(const BYTE* p, UINT size, D3DXIMAGE_INFO* pInfo)
{
    if (!p || !pInfo)
        return D3DERR_INVALIDCALL;
    if (size >= 2 && p[0] == 'B' && p[1] == 'M')
        return ReadBmpInfo(p, size, pInfo);
    if (size >= 3 && p[0] == 0xff && p[1] == 0xd8 && p[2] == 0xff)
        return ReadJpegInfo(p, size, pInfo);
    if (size >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0)
        return ReadPngInfo(p, size, pInfo);
    if (size >= 4 && std::memcmp(p, "DDS ", 4) == 0)
        return ReadDdsInfo(p, size, pInfo);
    // Targa files carry no signature: they are what is left.
    return ReadTgaInfo(p, size, pInfo);
}

HRESULT DecodePicture(const BYTE* p, UINT size, SPicture* pPicture)
{
    const HRESULT hr = ReadPictureInfo(p, size, &pPicture->info);
    if (FAILED(hr))
        return hr;

    // A failed attempt may leave half a picture in the pixels; the DevIL path below sizes and
    // fills them again.
    if (pPicture->info.ImageFileFormat == D3DXIFF_JPG && DecodeJpeg(p, size, pPicture))
        return D3D_OK;

    // The lock is declared before the image, so the image is deleted and the error queue emptied
    // while the lock is still held.
    std::lock_guard lock(LibraryLock());
    InitLibrary();
    CLibraryImage image;
    if (!ilLoadL(LibraryType(pPicture->info.ImageFileFormat), p, size))
        return D3DXERR_INVALIDDATA;
    const ILint width = ilGetInteger(IL_IMAGE_WIDTH);
    const ILint height = ilGetInteger(IL_IMAGE_HEIGHT);
    // Callers rely on info and image agreeing, so a decoder that reads the header differently
    // counts as a failure.
    if (width <= 0 || height <= 0 || UINT(width) != pPicture->info.Width || UINT(height) != pPicture->info.Height)
        return D3DXERR_INVALIDDATA;
    if (!ilConvertImage(IL_BGRA, IL_UNSIGNED_BYTE))
        return D3DXERR_INVALIDDATA;
    pPicture->image.Resize(UINT(width), UINT(height));
    // Little-endian B, G, R, A bytes are A8R8G8B8 words.
    if (ilCopyPixels(0, 0, 0, ILuint(width), ILuint(height), 1, IL_BGRA, IL_UNSIGNED_BYTE,
                     pPicture->image.pixels.data()) == 0 &&
        ilGetError() != IL_NO_ERROR)
        return D3DXERR_INVALIDDATA;
    return D3D_OK;
}
} // namespace platform::d3d
