/*
 * Loads sound files into memory as WAV images and serves the sound runtime's file access from the
 * packs. Get reads a file on first use through the runtime, which comes back to the callbacks here
 * once they are installed; they keep each open file in a shared slot. A PCM file is kept as read,
 * with its length word in front, while compressed kinds are decoded into a new block. A flag tells
 * Get which of the two layouts it holds.
 */
#include "sound/data/SoundData.h"

#include "foundation/file/MappedFile.h"
#include "foundation/pack/VeskPackManager.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace
{
struct SFileSlot
{
    bool isUsed = false;
    CMappedFile file;
};

// The slots are touched by the runtime only, under its lock, from whichever thread serves the streams.
std::array<SFileSlot, 5>& FileSlots()
{
    static std::array<SFileSlot, 5> s_slots;
    return s_slots;
}

SFileSlot* UsedSlot(UINTa handle)
{
    if (handle >= FileSlots().size() || !FileSlots()[handle].isUsed)
        return nullptr;
    return &FileSlots()[handle];
}
} // namespace

CSoundData::~CSoundData()
{
    // m_pData is the start of the allocated block, not the image behind the length word, so it can
    // be freed as it stands.
    if (m_pData)
        AIL_mem_free_lock(m_pData);
}

void CSoundData::Assign(const char* c_szFileName)
{
    m_strFileName = c_szFileName ? c_szFileName : "";
}

void* CSoundData::Get()
{
    if (!m_pData && !ReadFile())
        return nullptr;
    if (m_dwFlags & FLAG_DATA_SIZE)
        return static_cast<BYTE*>(m_pData) + sizeof(DWORD);
    return m_pData;
}

const void* CSoundData::GetLoaded() const
{
    if (!m_pData)
        return nullptr;
    return (m_dwFlags & FLAG_DATA_SIZE) ? static_cast<const BYTE*>(m_pData) + sizeof(DWORD) : m_pData;
}

void CSoundData::Release()
{
}

bool CSoundData::ReadFile()
{
    void* pBlock = AIL_file_read(m_strFileName.c_str(), FILE_READ_WITH_SIZE);
    if (!pBlock)
        return false;
    DWORD dwLength = 0;
    std::memcpy(&dwLength, pBlock, sizeof(dwLength));
    const void* c_pFile = static_cast<BYTE*>(pBlock) + sizeof(DWORD);

    void* pData = nullptr;
    U32 uSize = 0;
    switch (AIL_file_type(c_pFile, dwLength))
    {
    case AILFILETYPE_PCM_WAV:
        m_pData = pBlock;
        m_dwSize = dwLength;
        m_dwFlags |= FLAG_DATA_SIZE;
        return true;
    case AILFILETYPE_ADPCM_WAV:
    {
        AILSOUNDINFO info;
        if (AIL_WAV_info(c_pFile, &info))
            AIL_decompress_ADPCM(&info, &pData, &uSize);
        break;
    }
    case AILFILETYPE_MPEG_L3_AUDIO:
        AIL_decompress_ASI(c_pFile, dwLength, m_strFileName.c_str(), &pData, &uSize, nullptr);
        break;
    default:
        break;
    }
    // Both decoders read from the block, so it is freed only after them. A file type that neither
    // handles leaves pData null and counts as a failure.
    AIL_mem_free_lock(pBlock);
    if (!pData)
        return false;
    m_pData = pData;
    m_dwSize = uSize;
    m_dwFlags &= ~FLAG_DATA_SIZE;
    return true;
}

void CSoundData::InstallPackFileCallbacks()
{
    for (SFileSlot& rSlot : FileSlots())
        if (rSlot.isUsed)
        {
            rSlot.file.Destroy();
            rSlot.isUsed = false;
        }
    AIL_set_file_callbacks(SoundFileOpenCallback, SoundFileCloseCallback, SoundFileSeekCallback, SoundFileReadCallback);
}

U32 SoundFileOpenCallback(const char* c_szFileName, UINTa* pHandle)
{
    auto& slots = FileSlots();
    auto it = std::find_if(slots.begin(), slots.end(), [](const SFileSlot& c_rSlot) { return !c_rSlot.isUsed; });
    CVeskPackManager* pPackManager = CVeskPackManager::InstancePtr();
    if (it == slots.end() || !pPackManager || !c_szFileName)
        return 0;
    const void* pData = nullptr;
    if (!pPackManager->Get(it->file, c_szFileName, &pData))
    {
        it->file.Destroy();
        return 0;
    }
    // Marked only after the pack gave the file, so a failed open leaves the slot free. Handle 0 is
    // valid, so success is told by the return value.
    it->isUsed = true;
    *pHandle = UINTa(it - slots.begin());
    return 1;
}

void SoundFileCloseCallback(UINTa handle)
{
    if (SFileSlot* pSlot = UsedSlot(handle))
    {
        pSlot->file.Destroy();
        pSlot->isUsed = false;
    }
}

S32 SoundFileSeekCallback(UINTa handle, S32 offset, U32 type)
{
    SFileSlot* pSlot = UsedSlot(handle);
    if (!pSlot)
        return 0;
    // The runtime seeks from the end with a negative offset; the mapped file counts back from it.
    if (type == AIL_FILE_SEEK_END)
        return S32(pSlot->file.Seek(-int64_t(offset), CMappedFile::SEEK_TYPE_END));
    // The type number is passed on as it is, so the runtime's codes for start and current must
    // equal those of CMappedFile.
    return S32(pSlot->file.Seek(offset, int(type)));
}

U32 SoundFileReadCallback(UINTa handle, void* pBuffer, U32 bytes)
{
    SFileSlot* pSlot = UsedSlot(handle);
    if (!pSlot)
        return 0;
    CMappedFile& rFile = pSlot->file;
    const DWORD dwPosition = rFile.Seek(0, CMappedFile::SEEK_TYPE_CURRENT);
    // Cut to what is left: 100 bytes asked at position 950 of a 1000-byte file give 50. At the end
    // of the file this is 0 and nothing is read.
    const DWORD dwCount = std::min<DWORD>(bytes, rFile.Size() - dwPosition);
    if (dwCount == 0 || !rFile.Read(pBuffer, dwCount))
        return 0;
    return dwCount;
}
