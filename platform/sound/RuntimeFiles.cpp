// The runtime's files and memory: the file callbacks (the runtime's own read plain files below the current folder),
// whole-file reads with the length in front, file kinds, WAV information and decoding to PCM WAV images.
#include "platform/File.h"
#include "platform/sound/RuntimeState.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace soundrt
{
namespace
{
// Open files of the runtime's own callbacks; a handle is a key of this table.
std::map<UINTa, std::FILE*> g_ownFiles;
// Handles count up from 1 and are not taken again after a close, so a stale handle finds no entry
// in the table.
UINTa g_nextOwnFile = 1;

// Yields 1 and a handle, or 0 with *pHandle left as it was. A null name is treated as an empty
// one.
U32 OwnOpen(const char* c_szName, UINTa* pHandle)
{
    std::string name = c_szName ? c_szName : "";
    // The slashes are turned before the folder check, so the check judges the same text that fopen
    // gets.
    for (char& c : name)
        if (c == '\\')
            c = '/';
    if (!platform::IsNameInsideFolder(name))
        return 0;
    std::FILE* pFile = std::fopen(name.c_str(), "rb");
    if (!pFile)
        return 0;
    g_ownFiles[g_nextOwnFile] = pFile;
    *pHandle = g_nextOwnFile++;
    return 1;
}

void OwnClose(UINTa handle)
{
    if (auto it = g_ownFiles.find(handle); it != g_ownFiles.end())
    {
        std::fclose(it->second);
        g_ownFiles.erase(it);
    }
}

// Gives the new position counted from the file's start, which is how CCallbackSource::Open learns
// a size: it seeks to the end and takes the result. Failures give 0.
S32 OwnSeek(UINTa handle, S32 offset, U32 type)
{
    auto it = g_ownFiles.find(handle);
    if (it == g_ownFiles.end())
        return 0;
    const int whence = type == AIL_FILE_SEEK_END ? SEEK_END : type == AIL_FILE_SEEK_CURRENT ? SEEK_CUR : SEEK_SET;
    if (std::fseek(it->second, offset, whence) != 0)
        return 0;
    const long position = std::ftell(it->second);
    // An S32 has to carry the position, so one beyond INT32_MAX comes back as 0 and not as a
    // wrapped number.
    return position < 0 || position > INT32_MAX ? 0 : S32(position);
}

U32 OwnRead(UINTa handle, void* pBuffer, U32 bytes)
{
    auto it = g_ownFiles.find(handle);
    return it == g_ownFiles.end() ? 0 : U32(std::fread(pBuffer, 1, bytes, it->second));
}

// The image's own bound: its runtime block, else what its RIFF header says.
size_t ImageBound(const void* c_pImage, S32 given)
{
    // Tried in order: a length the caller gave, the rest of the runtime block holding the pointer,
    // then the image's own header.
    if (given > 0)
        return size_t(given);
    if (const size_t left = BytesLeftInBlock(c_pImage))
        return left;
    const auto* p = static_cast<const uint8_t*>(c_pImage);
    // Without the RIFF mark there is no size to read. 12 bytes are just enough for OpenWavDecoder
    // to read its header and turn the image down.
    if (std::memcmp(p, "RIFF", 4) != 0)
        return 12;
    // Put together byte by byte, so the little-endian field reads the same on every host. The RIFF
    // size leaves out the mark and itself: a field of 1036 means an image of 1044 bytes.
    const uint32_t riffSize = uint32_t(p[4]) | (uint32_t(p[5]) << 8) | (uint32_t(p[6]) << 16) | (uint32_t(p[7]) << 24);
    return size_t(riffSize) + 8;
}

// Copies a finished image into a registered block. The caller owns the result and gives it back
// with AIL_mem_free_lock; on failure both outputs stay untouched.
S32 HandOut(const std::vector<uint8_t>& c_rImage, void** ppOut, U32* pSize)
{
    uint8_t* pBlock = AllocBlock(c_rImage.size());
    if (!pBlock)
        return SetError("out of memory"), 0;
    std::memcpy(pBlock, c_rImage.data(), c_rImage.size());
    *ppOut = pBlock;
    *pSize = U32(c_rImage.size());
    return 1;
}
} // namespace

SFileCallbacks OwnFileCallbacks()
{
    return {OwnOpen, OwnClose, OwnSeek, OwnRead};
}

// The set is taken whole or not at all: if one of the four callbacks is null, the runtime's own
// four are used, since a handle from one set means nothing to the other.
SFileCallbacks CurrentFileCallbacks()
{
    const SFileCallbacks& c_r = Runtime().callbacks;
    return c_r.open && c_r.close && c_r.seek && c_r.read ? c_r : OwnFileCallbacks();
}

std::unique_ptr<CCallbackSource> CCallbackSource::Open(const SFileCallbacks& c_rCallbacks, const char* c_szName)
{
    UINTa handle = 0;
    if (!c_szName || !c_rCallbacks.open(c_szName, &handle))
        return nullptr;
    // The object takes the handle before anything else happens, so its destructor closes the file
    // on every later way out. The constructor is private, hence new and not make_unique.
    std::unique_ptr<CCallbackSource> pSource(new CCallbackSource(c_rCallbacks, handle));
    // The size is found by seeking to the end; zero or a negative answer counts as an empty file.
    // The second seek puts the position back for the first Read.
    const S32 size = c_rCallbacks.seek(handle, 0, AIL_FILE_SEEK_END);
    pSource->m_size = size > 0 ? uint64_t(size) : 0;
    c_rCallbacks.seek(handle, 0, AIL_FILE_SEEK_BEGIN);
    return pSource;
}

CCallbackSource::~CCallbackSource()
{
    m_callbacks.close(m_handle);
}

// Asks again after a short read until n bytes are there or the callback gives 0. A result below n
// therefore means the end of the file or a failure.
size_t CCallbackSource::Read(void* pDest, size_t n)
{
    size_t done = 0;
    while (done < n)
    {
        // The callback counts in U32, so one request is held to 1 GiB.
        const U32 part = U32(std::min<size_t>(n - done, 1u << 30));
        const U32 got = m_callbacks.read(m_handle, static_cast<uint8_t*>(pDest) + done, part);
        // A callback that claims more than was asked for ends the read, and its claim is not added
        // to the count.
        if (got == 0 || got > part)
            break;
        done += got;
    }
    return done;
}

bool CCallbackSource::Seek(uint64_t position)
{
    if (position > m_size)
        return false;
    // The cast to S32 loses nothing: position is at most m_size, which itself came from an S32. A
    // negative answer turns into a huge unsigned number and so fails the comparison.
    return uint64_t(m_callbacks.seek(m_handle, S32(position), AIL_FILE_SEEK_BEGIN)) == position;
}

// Each block is entered in the table with the size asked for, which BytesLeftInBlock and
// AIL_mem_free_lock rely on. Freeing one by hand means erasing its entry too.
uint8_t* AllocBlock(size_t size)
{
    // malloc(0) may return null, which callers would take for lack of memory, so an empty block
    // still gets one byte.
    auto* p = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (p)
        Runtime().blocks[p] = size;
    return p;
}

size_t BytesLeftInBlock(const void* p)
{
    const auto* pByte = static_cast<const uint8_t*>(p);
    auto& blocks = Runtime().blocks;
    // upper_bound finds the first block starting after p, so the one before it is the only
    // candidate. With a block at 1000 of 100 bytes, p = 1040 gives 60 and p = 1100 gives 0.
    auto it = blocks.upper_bound(pByte);
    if (it == blocks.begin())
        return 0;
    --it;
    return pByte < it->first + it->second ? size_t(it->first + it->second - pByte) : 0;
}

// The view points into the image and copies nothing, so the image has to outlive every use of the
// view. rView is written on success only.
bool ViewPcmImage(const void* c_pImage, size_t bound, SPcmView& rView)
{
    if (!c_pImage)
        return SetError("no sound data"), false;
    SWavLayout layout;
    std::string error;
    const std::span image(static_cast<const uint8_t*>(c_pImage), bound);
    if (!ReadWavLayout(image, layout, error))
        return SetError(error), false;
    if (layout.tag != 1)
        return SetError("only PCM WAV data plays"), false;
    rView.pData = image.data() + layout.dataOffset;
    // Rounds down to whole frames, so no half frame is left at the end: 1003 bytes of 16-bit
    // stereo, at 4 bytes a frame, become 1000.
    rView.bytes = size_t(layout.dataSize) / (size_t(layout.channels) * size_t(layout.bits / 8)) *
                  (size_t(layout.channels) * size_t(layout.bits / 8));
    rView.rate = layout.rate;
    rView.channels = layout.channels;
    rView.bits = layout.bits;
    return true;
}
} // namespace soundrt

void AIL_mem_free_lock(void* ptr)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_mem_free_lock");
    // Only the exact start of a registered block is released. Other pointers, null among them, are
    // ignored.
    auto it = soundrt::Runtime().blocks.find(static_cast<const uint8_t*>(ptr));
    if (it == soundrt::Runtime().blocks.end())
        return;
    const uint8_t* pBegin = it->first;
    const size_t size = it->second;
    // Nothing keeps playing out of freed memory.
    auto isInside = [&](const void* p)
    { return static_cast<const uint8_t*>(p) >= pBegin && static_cast<const uint8_t*>(p) < pBegin + size; };
    // Samples and objects hold views into the block, not copies. The views are emptied and the
    // backend is told before the memory is freed.
    for (auto& [handle, pSample] : soundrt::Runtime().samples)
        if (isInside(pSample->pcm.pData))
            pSample->pcm = {};
    for (auto& [handle, pObject] : soundrt::Runtime().objects)
        if (isInside(pObject->pcm.pData))
            pObject->pcm = {};
    if (soundrt::Runtime().pBackend)
        soundrt::Runtime().pBackend->ForgetMemory(pBegin, size);
    soundrt::Runtime().blocks.erase(it);
    std::free(ptr);
}

void AIL_set_file_callbacks(AIL_file_open_callback opencb, AIL_file_close_callback closecb,
                            AIL_file_seek_callback seekcb, AIL_file_read_callback readcb)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_set_file_callbacks");
    soundrt::Runtime().callbacks = {opencb, closecb, seekcb, readcb};
}

void* AIL_file_read(const char* filename, void* dest)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_file_read");
    if (soundrt::Runtime().faults.isFileReadFailing)
        return soundrt::SetError("file read failed"), nullptr;
    auto pSource = soundrt::CCallbackSource::Open(soundrt::CurrentFileCallbacks(), filename);
    if (!pSource)
        return soundrt::SetError("file not found"), nullptr;
    const uint64_t size = pSource->Size();
    if (size > AIL_MAX_DECODED_BYTES)
        return soundrt::SetError("file too large"), nullptr;
    // With the prefix the returned pointer is the length's address, not the data's: a 10-byte file
    // gives a 14-byte block whose contents start at offset 4.
    const size_t prefix = dest == FILE_READ_WITH_SIZE ? 4 : 0;
    uint8_t* pBlock = soundrt::AllocBlock(prefix + size_t(size));
    if (!pBlock)
        return soundrt::SetError("out of memory"), nullptr;
    if (pSource->Read(pBlock + prefix, size_t(size)) != size)
    {
        // Undone by hand because AIL_mem_free_lock would lock the mutex this function already
        // holds, and std::mutex cannot be locked twice by one thread.
        soundrt::Runtime().blocks.erase(pBlock);
        std::free(pBlock);
        return soundrt::SetError("file read failed"), nullptr;
    }
    if (prefix)
    {
        const uint32_t length = uint32_t(size);
        std::memcpy(pBlock, &length, 4);
    }
    return pBlock;
}

S32 AIL_file_type(const void* data, U32 size)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_file_type");
    if (!data)
        return AILFILETYPE_UNKNOWN;
    return soundrt::DetectFileType({static_cast<const uint8_t*>(data), size});
}

// The pointers put into info lead into the caller's image, so info is of use only while that image
// lives. On failure info is not changed.
S32 AIL_WAV_info(const void* data, AILSOUNDINFO* info)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_WAV_info");
    if (!data || !info)
        return 0;
    const auto* p = static_cast<const uint8_t*>(data);
    soundrt::SWavLayout layout;
    std::string error;
    // The call brings no length, so 0 is passed and ImageBound works one out.
    if (!ReadWavLayout({p, soundrt::ImageBound(data, 0)}, layout, error))
        return soundrt::SetError(error), 0;
    *info = {};
    info->format = layout.tag;
    info->data_ptr = p + layout.dataOffset;
    info->data_len = U32(layout.dataSize);
    info->rate = layout.rate;
    info->bits = layout.bits;
    info->channels = layout.channels;
    info->block_size = layout.blockAlign;
    info->format_ptr = p + layout.formatOffset;
    info->format_len = U32(layout.formatSize);
    // PCM counts frames from the bytes: 4000 bytes of 16-bit stereo are 1000. ADPCM counts full
    // blocks times the frames of each, capped at what a U32 holds.
    if (layout.tag == 1)
        info->samples = U32(layout.dataSize / (uint64_t(layout.channels) * uint64_t(layout.bits / 8)));
    else if (layout.blockAlign)
        info->samples =
            U32(std::min<uint64_t>(layout.dataSize / layout.blockAlign * layout.framesPerBlock, UINT32_MAX));
    return 1;
}

S32 AIL_decompress_ADPCM(const AILSOUNDINFO* info, void** outdata, U32* outsize)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_decompress_ADPCM");
    if (!info || !outdata || !outsize || !info->data_ptr || !info->format_ptr)
        return soundrt::SetError("no ADPCM data"), 0;
    // Reads the compressed bytes where they lie; nothing is copied before decoding.
    soundrt::CMemorySource data({static_cast<const uint8_t*>(info->data_ptr), info->data_len});
    std::string error;
    auto pDecoder = OpenAdpcmDecoder({static_cast<const uint8_t*>(info->format_ptr), info->format_len}, data, error);
    std::vector<uint8_t> image;
    if (!pDecoder || !DecodeToWavImage(*pDecoder, image, error))
        return soundrt::SetError(error.empty() ? "bad ADPCM data" : error), 0;
    return soundrt::HandOut(image, outdata, outsize);
}

S32 AIL_decompress_ASI(const void* indata, U32 insize, const char* filename_ext, void** outdata, U32* outsize,
                       AILLENGTHYCB callback)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_decompress_ASI");
    if (!indata || !outdata || !outsize)
        return soundrt::SetError("no MPEG data"), 0;
    soundrt::CMemorySource source({static_cast<const uint8_t*>(indata), insize});
    std::string error;
    auto pDecoder = OpenMp3Decoder(source, error);
    std::vector<uint8_t> image;
    // The decoder is tested first, since DecodeToWavImage takes a reference.
    if (!pDecoder || !DecodeToWavImage(*pDecoder, image, error))
        return soundrt::SetError(error.empty() ? "bad MPEG data" : error), 0;
    return soundrt::HandOut(image, outdata, outsize);
}
