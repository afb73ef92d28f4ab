/*
 * Saves the back buffer as a JPEG. SaveScreenShot takes the surface, refuses unsupported formats,
 * locks it for reading and lets the JPEG writer pull converted rows one at a time through a
 * callback. CLockedBackBuffer keeps the lock and the surface reference balanced on every return
 * path. Once the picture is written and the surface unlocked, the passes and scene writers run
 * with the same file name.
 */
#include "ui/graphic/PythonGraphic.h"

#include "foundation/log/Debug.h"
#include "graphics/jpeg/JpegFile.h"
#include "ui/graphic/ScreenShotPasses.h"
#include "ui/graphic/ScreenShotPixels.h"
#include "ui/graphic/ScreenShotScene.h"

#include <memory>
#include <new>

namespace
{
constexpr int c_iScreenShotQuality = 85;

// Unlocks and releases the back buffer when the shot is done.
class CLockedBackBuffer
{
public:
    // Takes over the reference that GetBackBuffer added; the destructor gives it back, so the
    // caller must not release the surface itself.
    explicit CLockedBackBuffer(IDirect3DSurface8* pSurface) : m_pSurface(pSurface) {}
    ~CLockedBackBuffer()
    {
        if (m_bLocked)
            m_pSurface->UnlockRect();
        m_pSurface->Release();
    }
    CLockedBackBuffer(const CLockedBackBuffer&) = delete;
    CLockedBackBuffer& operator=(const CLockedBackBuffer&) = delete;

    HRESULT Lock(D3DLOCKED_RECT* pLocked)
    {
        const HRESULT hr =
            m_pSurface->LockRect(pLocked, nullptr, D3DLOCK_NO_DIRTY_UPDATE | D3DLOCK_NOSYSLOCK | D3DLOCK_READONLY);
        // Remembered so that a failed lock is never followed by an unlock.
        m_bLocked = SUCCEEDED(hr);
        return hr;
    }
    void Unlock()
    {
        if (m_bLocked)
            m_pSurface->UnlockRect();
        // Cleared so that the destructor does not unlock a second time after an early Unlock.
        m_bLocked = false;
    }

private:
    IDirect3DSurface8* m_pSurface;
    bool m_bLocked = false;
};
} // namespace

bool CPythonGraphic::SaveScreenShot(const char* c_szFileName)
{
    IDirect3DDevice8* pDevice = GetD3DDevice();
    if (!pDevice)
        return false;

    IDirect3DSurface8* pSurface = nullptr;
    HRESULT hr = pDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &pSurface);
    if (FAILED(hr) || !pSurface)
    {
        TraceError("Failed to get back buffer (0x%08x)", unsigned(hr));
        return false;
    }
    CLockedBackBuffer backBuffer(pSurface);

    D3DSURFACE_DESC desc{};
    hr = pSurface->GetDesc(&desc);
    if (FAILED(hr))
    {
        TraceError("Failed to get surface desc (0x%08x)", unsigned(hr));
        return false;
    }
    if (IsScreenShotFormatRefused(desc.Format))
    {
        TraceError("Unsupported BackBuffer Format(%d). Please contact Tesra 2 Administrator.", int(desc.Format));
        return false;
    }

    D3DLOCKED_RECT locked{};
    hr = backBuffer.Lock(&locked);
    if (FAILED(hr))
    {
        TraceError("Failed to lock the surface (0x%08x)", unsigned(hr));
        return false;
    }

    // Rows are converted as the compressor asks for them, so each is still in the cache when it is read again.
    const BYTE* c_pBits = static_cast<const BYTE*>(locked.pBits);
    // Holds one row at three bytes a pixel plus one spare byte: 3073 bytes for a width of 1024.
    // The nothrow form gives null, so a failed allocation is logged instead of thrown.
    std::unique_ptr<BYTE[]> row(new (std::nothrow) BYTE[size_t(desc.Width) * 3 + 1]);
    if (!row)
    {
        backBuffer.Unlock();
        TraceError("Failed to allocate screenshot buffer");
        return false;
    }
    const bool bWritten = WriteJPEGFileRows(int(desc.Width), int(desc.Height), c_iScreenShotQuality, c_szFileName,
                                            [&](int y)
                                            {
                                                // Rows are found by Pitch, the byte distance between
                                                // them, which can be more than the width needs. The
                                                // one buffer is reused, so a returned row holds only
                                                // until the next is asked for.
                                                ConvertScreenShotRow(desc.Format, c_pBits + ptrdiff_t(y) * locked.Pitch,
                                                                     desc.Width, row.get());
                                                return row.get();
                                            });
    // The lock ends before the result is checked and before the device is handed on below.
    backBuffer.Unlock();
    if (!bWritten)
    {
        TraceError("Failed to save JPEG file. (%s, %d, %d)", c_szFileName, int(desc.Width), int(desc.Height));
        return false;
    }
    // Reached only when the JPEG was written; neither call changes the result.
    WriteScreenShotPasses(pDevice, c_szFileName);
    WriteScreenShotScene(c_szFileName);
    return true;
}
