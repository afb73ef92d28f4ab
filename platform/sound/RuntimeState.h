#pragma once
// The sound runtime's state, shared by its parts. Every AIL_ call takes the one lock; the OpenAL output's service
// thread takes it too, so the state and the file callbacks are only ever used by one thread at a time.
#include "platform/sound/Backend.h"
#include "platform/sound/Decoder.h"
#include "platform/sound/Mss.h"
#include "platform/sound/SoundRuntime.h"

#include <atomic>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct SAilDriver
{
    uint32_t rate = 44100;
};

struct SAilSample
{
    int voice = -1;
    const void* pFile = nullptr; // the image given, for the mixed frames' count
    uint64_t counted = 0;        // the voice's mixed frames already booked to a file
    soundrt::SPcmView pcm;
    int loops = 1;
    float volume = 1.0f;
    float pan = 0.5f;
};

struct SAil3DObject
{
    bool isListener = false;
    int voice = -1;
    soundrt::SPcmView pcm;
    int loops = 1;
    float volume = 1.0f;
    float position[3] = {0.0f, 0.0f, 0.0f}; // the world's axes
    float front[3] = {0.0f, 1.0f, 0.0f};
    float up[3] = {0.0f, 0.0f, 1.0f};
    float velocity[3] = {0.0f, 0.0f, 0.0f}; // world units per millisecond
    bool isAutoUpdating = false;
};

namespace soundrt
{
struct SFileCallbacks
{
    AIL_file_open_callback open = nullptr;
    AIL_file_close_callback close = nullptr;
    AIL_file_seek_callback seek = nullptr;
    AIL_file_read_callback read = nullptr;
};

// A file held open through the file callbacks for as long as the object lives.
class CCallbackSource : public IByteSource
{
public:
    // Null when the file cannot be opened.
    static std::unique_ptr<CCallbackSource> Open(const SFileCallbacks& c_rCallbacks, const char* c_szName);
    ~CCallbackSource() override;
    size_t Read(void* pDest, size_t n) override;
    bool Seek(uint64_t position) override;
    uint64_t Size() const override { return m_size; }

private:
    CCallbackSource(const SFileCallbacks& c_rCallbacks, UINTa handle) : m_callbacks(c_rCallbacks), m_handle(handle) {}
    SFileCallbacks m_callbacks;
    UINTa m_handle;
    uint64_t m_size = 0;
};

struct SStream
{
    int voice = -1;
    std::string name;     // the file opened, for the mixed frames' count
    uint64_t counted = 0; // the voice's mixed frames already booked to the name
    std::unique_ptr<CCallbackSource> pSource;
    std::unique_ptr<IPcmDecoder> pDecoder;
    int loops = 1;
    int loopsPlayed = 0;
    bool isStarted = false;
    bool isPaused = false;
    bool isDecodeEnded = false;
    float left = 1.0f;
    float right = 1.0f;
};
} // namespace soundrt

struct SAilStream : soundrt::SStream
{
};

namespace soundrt
{
struct SRuntime
{
    std::mutex mutex;
    bool isStarted = false;
    EBackend selected = EBackend::Null;
    std::unique_ptr<IBackend> pBackend;
    std::unique_ptr<SAilDriver> pDriver;
    bool isProviderOpen = false;
    std::map<SAilSample*, std::unique_ptr<SAilSample>> samples;
    std::map<SAil3DObject*, std::unique_ptr<SAil3DObject>> objects;
    std::map<SAilStream*, std::unique_ptr<SAilStream>> streams;
    std::set<int> feeds; // voices of the PCM feeds
    std::map<const void*, uint64_t> mixedFiles;
    std::map<std::string, uint64_t> mixedStreams;
    SAil3DObject* pListener = nullptr;
    std::string lastError;
    SFileCallbacks callbacks;
    std::map<const uint8_t*, size_t> blocks; // what AIL_ calls allocated: start, size
    std::vector<std::string> calls;
    SFaults faults;
    double virtualSeconds = 0.0;
    double servedSeconds = 0.0;
    std::thread service;
    std::atomic<bool> isServing = false;
};

SRuntime& Runtime();
// A level 0..1; NaN is silence.
inline float Level(float value)
{
    return value != value ? 0.0f : value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
}
void Record(const char* c_szName, std::initializer_list<double> args = {});
// Books what the voice mixed since the last booking to its file or name.
void CountMixed(SAilSample& rSample);
void CountMixed(SStream& rStream);
void SetError(std::string text);

// The default file functions: plain files below the current folder.
SFileCallbacks OwnFileCallbacks();
SFileCallbacks CurrentFileCallbacks();

// Memory the runtime hands out and takes back with AIL_mem_free_lock.
uint8_t* AllocBlock(size_t size);
// The bytes from p to the end of the runtime's block holding it; 0 when p is in none.
size_t BytesLeftInBlock(const void* p);
// A WAV image's playable view; false (with the error set) for anything but PCM.
bool ViewPcmImage(const void* c_pImage, size_t bound, SPcmView& rView);

// Lock held: stream work, for the service step and the service thread. True when a started stream was there.
bool RefillStreams();
// The streams and the PCM feeds.
void CloseAllStreams();
void StopServiceThread(std::unique_lock<std::mutex>& rLock);
void StartServiceThread();
} // namespace soundrt
