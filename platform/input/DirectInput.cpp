/*
 * Simulates the DirectInput 8 keyboard in memory, with tests steering it through the platform
 * functions at the end. DirectInput8Create hands out an object whose CreateDevice makes the
 * keyboard device. A device needs its data format and cooperative level set before Acquire, and an
 * Acquire before GetDeviceState. Key bytes, the lost flag and the pending failures sit in one
 * shared InputState, so they apply to whichever device is called next.
 */
#include "platform/input/DirectInput.h"

#include <array>
#include <cstring>

const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), 256};

namespace
{
struct InputState
{
    // Indexed by DIK code; SetKeyState writes 0x80 for down and 0 for up.
    std::array<BYTE, 256> keys{};
    bool lost = false;
    // Each fail counter holds how many coming calls still have to fail; Consume counts it down.
    int failCreate = 0;
    int failDevice = 0;
    int failAcquire = 0;
    int failDataFormat = 0;
    int failCooperativeLevel = 0;
    int acquireCount = 0;
    int liveObjects = 0;
};

InputState& Input()
{
    static InputState state;
    return state;
}

// Kept outside InputState, so ResetDirectInput leaves an installed source in place.
std::function<void(std::array<BYTE, 256>&)>& Source()
{
    static std::function<void(std::array<BYTE, 256>&)> source;
    return source;
}

// Uses up one pending failure: with the counter at 2, two calls return true and the third returns
// false.
bool Consume(int& counter)
{
    if (counter <= 0)
        return false;
    --counter;
    return true;
}

template <typename Interface>
class CRefCounted : public Interface
{
public:
    // A new object starts with one reference, which belongs to whoever receives the pointer.
    CRefCounted() { ++Input().liveObjects; }
    virtual ~CRefCounted() { --Input().liveObjects; }

    HRESULT QueryInterface(REFIID riid, void** ppvObject) override
    {
        if (!ppvObject)
            return E_POINTER;
        *ppvObject = nullptr;
        if (riid != IID_IUnknown)
            return E_NOINTERFACE;
        *ppvObject = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        // The count is copied first because m_refs no longer exists after delete this.
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

private:
    ULONG m_refs = 1;
};

class CKeyboardDevice final : public CRefCounted<IDirectInputDevice8A>
{
public:
    HRESULT Acquire() override
    {
        if (!m_format || !m_window)
            return DIERR_INVALIDPARAM;
        if (Consume(Input().failAcquire))
            return DIERR_OTHERAPPHASPRIO;
        // Counts calls that pass the checks above, including those that end in DI_NOEFFECT.
        ++Input().acquireCount;
        // A lost device still has m_acquired set, so the lost flag must be tested too or it could
        // not be regained.
        if (m_acquired && !Input().lost)
            return DI_NOEFFECT;
        m_acquired = true;
        Input().lost = false;
        return DI_OK;
    }
    HRESULT Unacquire() override
    {
        if (!m_acquired)
            return DI_NOEFFECT;
        m_acquired = false;
        return DI_OK;
    }
    HRESULT GetDeviceState(DWORD cbData, void* lpvData) override
    {
        if (!lpvData || cbData != Input().keys.size())
            return DIERR_INVALIDPARAM;
        // Tested before the loss, so a device that does not hold the keyboard reports
        // DIERR_NOTACQUIRED even while the lost flag is set.
        if (!m_acquired)
            return DIERR_NOTACQUIRED;
        if (Input().lost)
            return DIERR_INPUTLOST;
        // The source edits the shared array in place; keys it does not write keep their earlier
        // value.
        if (Source())
            Source()(Input().keys);
        std::memcpy(lpvData, Input().keys.data(), Input().keys.size());
        return DI_OK;
    }
    HRESULT SetDataFormat(const DIDATAFORMAT* lpdf) override
    {
        if (lpdf != &c_dfDIKeyboard)
            return DIERR_INVALIDPARAM;
        if (Consume(Input().failDataFormat))
            return DIERR_ACQUIRED;
        m_format = true;
        return DI_OK;
    }
    HRESULT SetCooperativeLevel(HWND hwnd, DWORD dwFlags) override
    {
        // Exactly one flag of each pair must be set: 0x1 | 0x4 passes, while 0x1 | 0x2 | 0x4 fails
        // on the first pair.
        const bool oneMode = ((dwFlags & DISCL_EXCLUSIVE) != 0) != ((dwFlags & DISCL_NONEXCLUSIVE) != 0);
        const bool oneScope = ((dwFlags & DISCL_FOREGROUND) != 0) != ((dwFlags & DISCL_BACKGROUND) != 0);
        if (!oneMode || !oneScope || ((dwFlags & DISCL_FOREGROUND) && !IsWindow(hwnd)))
            return DIERR_INVALIDPARAM;
        if (Consume(Input().failCooperativeLevel))
            return E_FAIL;
        m_window = hwnd;
        return DI_OK;
    }

private:
    bool m_format = false;
    HWND m_window = nullptr;
    bool m_acquired = false;
};

class CDirectInput final : public CRefCounted<IDirectInput8A>
{
public:
    HRESULT CreateDevice(REFGUID rguid, LPDIRECTINPUTDEVICE8* lplpDirectInputDevice, IUnknown* pUnkOuter) override
    {
        if (!lplpDirectInputDevice)
            return E_POINTER;
        *lplpDirectInputDevice = nullptr;
        if (pUnkOuter)
            return E_INVALIDARG;
        // The GUID is compared first, so asking for another device does not use up a pending
        // failure.
        if (rguid != GUID_SysKeyboard || Consume(Input().failDevice))
            return DIERR_DEVICENOTREG;
        *lplpDirectInputDevice = new CKeyboardDevice;
        return DI_OK;
    }
};
} // namespace

HRESULT DirectInput8Create(HINSTANCE, DWORD dwVersion, REFIID riidltf, void** ppvOut, IUnknown* punkOuter)
{
    if (!ppvOut)
        return E_POINTER;
    *ppvOut = nullptr;
    if (punkOuter || riidltf != IID_IDirectInput8A)
        return E_NOINTERFACE;
    if (dwVersion < DIRECTINPUT_VERSION)
        return DIERR_OLDDIRECTINPUTVERSION;
    if (Consume(Input().failCreate))
        return E_FAIL;
    *ppvOut = static_cast<IDirectInput8A*>(new CDirectInput);
    return DI_OK;
}

namespace platform
{
void ResetDirectInput()
{
    // Objects may outlive a reset; without carrying the count over, their later release would take
    // it below zero.
    const int live = Input().liveObjects;
    Input() = InputState{};
    Input().liveObjects = live;
}

void SetKeyboardSource(std::function<void(std::array<BYTE, 256>&)> source)
{
    Source() = std::move(source);
}

void SetKeyState(BYTE dik, bool down)
{
    Input().keys[dik] = down ? 0x80 : 0x00;
}

void LoseKeyboard()
{
    Input().lost = true;
}

void FailNextDirectInputCreate(int n)
{
    Input().failCreate = n;
}

void FailNextCreateDevice(int n)
{
    Input().failDevice = n;
}

void FailNextAcquire(int n)
{
    Input().failAcquire = n;
}

void FailNextSetDataFormat(int n)
{
    Input().failDataFormat = n;
}

void FailNextSetCooperativeLevel(int n)
{
    Input().failCooperativeLevel = n;
}

int GetAcquireCount()
{
    return Input().acquireCount;
}

int GetLiveDirectInputObjects()
{
    return Input().liveObjects;
}
} // namespace platform
