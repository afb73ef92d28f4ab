// The sound runtime's life, its digital driver and 2D samples, its one 3D provider with the listener and 3D samples,
// and the test hooks.
#include "platform/exception/ThreadSignalStack.h"
#include "platform/sound/RuntimeState.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace soundrt
{
namespace
{
constexpr const char* c_szProviderName = "Miles Fast 2D Positional Audio";
// The one provider ID ever handed out. The calls that take a provider compare against it, so
// another value is refused before the backend is touched.
constexpr HPROVIDER c_hProvider = 1;

// Turns NaN and infinities into 0, so one bad coordinate from a caller can't spread through later
// position sums or reach the backend.
float Finite(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

// Looks the pointer up as a map key without dereferencing it, which lets callers pass null or an
// already released handle and get null back. A handle is therefore valid exactly as long as its
// map entry exists.
template <typename T>
T* Valid(std::map<T*, std::unique_ptr<T>>& rMap, T* p)
{
    return p && rMap.count(p) ? p : nullptr;
}

SAilSample* Sample(HSAMPLE s)
{
    return Valid(Runtime().samples, s);
}

SAil3DObject* Object(H3DPOBJECT o)
{
    return Valid(Runtime().objects, o);
}

// The listener shares the object map with the 3D samples, so it is filtered out here. Sample calls
// given the listener's handle then act as if the handle were invalid.
SAil3DObject* Sample3D(H3DSAMPLE o)
{
    SAil3DObject* p = Object(o);
    return p && !p->isListener ? p : nullptr;
}

IBackend* Backend()
{
    return Runtime().pBackend.get();
}

// Sends the listener's whole pose at once, since the backend takes position, front and up
// together. Without a listener or a backend it does nothing.
void PushListener()
{
    if (SAil3DObject* p = Runtime().pListener; p && Backend())
        Backend()->SetListener(p->position, p->front, p->up);
}

// The caller must hold the mutex. Voices are deleted while the backend still exists, and only then
// do the maps drop the objects that know the voice numbers. pListener points into the objects map,
// so it is cleared along with it.
void ReleaseAll()
{
    CloseAllStreams();
    if (IBackend* pBackend = Backend())
    {
        for (auto& [handle, p] : Runtime().samples)
            pBackend->DeleteVoice(p->voice);
        for (auto& [handle, p] : Runtime().objects)
            pBackend->DeleteVoice(p->voice);
    }
    Runtime().samples.clear();
    Runtime().objects.clear();
    Runtime().pListener = nullptr;
    Runtime().isProviderOpen = false;
}

// The recorder keeps calls only for the headless output, which tests use.
bool IsRecording()
{
    return Runtime().selected == EBackend::Null;
}
} // namespace

SRuntime& Runtime()
{
    // Never destroyed: sound objects that live to the program's end still call in while statics go away.
    static SRuntime* s_pRuntime = new SRuntime;
    return *s_pRuntime;
}

// Builds one line of the call name and its arguments, such as "AIL_open_digital_driver 22050 16
// 2". %g keeps six significant digits, so 1234567 is kept as 1.23457e+06. The caller must already
// hold the mutex.
void Record(const char* c_szName, std::initializer_list<double> args)
{
    if (!IsRecording())
        return;
    std::string line = c_szName;
    for (double value : args)
    {
        char text[32];
        std::snprintf(text, sizeof(text), " %g", value);
        line += text;
    }
    // The cap bounds memory in a long run: once 100000 lines are held, further calls are dropped
    // until TakeCalls or ResetForTests empties the list.
    if (Runtime().calls.size() < 100000)
        Runtime().calls.push_back(std::move(line));
}

// Treats the backend's figure as a running total for the voice and credits only the growth since
// the last count: at 1500 frames with 1000 already counted, 500 go to the current file. It has to
// run before pFile changes or the voice is deleted, or those frames go to the wrong file or are
// lost. Without a backend the growth is 0.
void CountMixed(SAilSample& rSample)
{
    const uint64_t mixed = Backend() ? Backend()->MixedFrames(rSample.voice) : rSample.counted;
    if (rSample.pFile)
        Runtime().mixedFiles[rSample.pFile] += mixed - rSample.counted;
    rSample.counted = mixed;
}

// Same bookkeeping as for samples, but keyed by name, so several streams of one name add up in a
// single entry.
void CountMixed(SStream& rStream)
{
    const uint64_t mixed = Backend() ? Backend()->MixedFrames(rStream.voice) : rStream.counted;
    Runtime().mixedStreams[rStream.name] += mixed - rStream.counted;
    rStream.counted = mixed;
}

// Live samples that hold this image are brought up to date first; frames from earlier uses were
// credited when the sample changed its file or was released. The key is the image's address, not
// its contents.
uint64_t MixedFramesOfFile(const void* pFileImage)
{
    std::lock_guard lock(Runtime().mutex);
    for (auto& [h, pSample] : Runtime().samples)
        if (pSample->pFile == pFileImage)
            CountMixed(*pSample);
    // find is used instead of operator[] so that asking about an unknown image returns 0 without
    // adding an entry.
    const auto it = Runtime().mixedFiles.find(pFileImage);
    return it == Runtime().mixedFiles.end() ? 0 : it->second;
}

uint64_t MixedFramesOfStream(const std::string& c_rName)
{
    std::lock_guard lock(Runtime().mutex);
    for (auto& [h, pStream] : Runtime().streams)
        if (pStream->name == c_rName)
            CountMixed(*pStream);
    const auto it = Runtime().mixedStreams.find(c_rName);
    return it == Runtime().mixedStreams.end() ? 0 : it->second;
}

// Returns a copy made under the lock, so the caller can read it while the service thread goes on
// working with the streams.
std::map<std::string, uint64_t> MixedFramesOfStreams()
{
    std::lock_guard lock(Runtime().mutex);
    for (auto& [h, pStream] : Runtime().streams)
        CountMixed(*pStream);
    return Runtime().mixedStreams;
}

// Polls until no sample is playing and returns false if the limit passes first. With no backend,
// or one that doesn't run in real time, it returns true at once, because waiting would not move
// such a backend's clock.
bool WaitForSamplesToEnd(std::chrono::milliseconds limit)
{
    const auto IsPlaying = []
    {
        std::lock_guard lock(Runtime().mutex);
        IBackend* pBackend = Backend();
        if (!pBackend || !pBackend->IsRealTime())
            return false;
        // A loop count of 0 means endless looping in the Miles API, so such a sound is not waited
        // for; it would use up the whole limit each time.
        const auto Plays = [&](int voice, int loops, const SPcmView& c_rPcm)
        { return loops > 0 && c_rPcm.pData && pBackend->IsActive(voice); };
        return std::any_of(Runtime().samples.begin(), Runtime().samples.end(),
                           [&](const auto& c_rEntry)
                           {
                               const SAilSample& c_rSample = *c_rEntry.second;
                               return Plays(c_rSample.voice, c_rSample.loops, c_rSample.pcm);
                           }) ||
               std::any_of(Runtime().objects.begin(), Runtime().objects.end(),
                           [&](const auto& c_rEntry)
                           {
                               const SAil3DObject& c_rObject = *c_rEntry.second;
                               return !c_rObject.isListener && Plays(c_rObject.voice, c_rObject.loops, c_rObject.pcm);
                           });
    };
    // The steady clock keeps the deadline right when the system time is changed. The mutex is held
    // only inside each poll, not during the sleep, so other threads can still make sound calls.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (IsPlaying())
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Call it with the mutex held. Failing calls use it as "return SetError(...), value": the comma
// runs it first, then the value after the comma is returned. Successful calls leave the old text
// in place, so the text alone doesn't show that the last call failed.
void SetError(std::string text)
{
    Runtime().lastError = std::move(text);
}

// Called with the mutex held, so the new thread's first pass waits until the caller is done. A
// second call while the thread exists does nothing, and a backend that isn't real time gets no
// thread; its streams are refilled from Serve.
void StartServiceThread()
{
    SRuntime& r = Runtime();
    if (r.service.joinable() || !r.pBackend || !r.pBackend->IsRealTime())
        return;
    r.isServing = true;
    r.service = platform::StartThread("vesk sound",
                                      []
                                      {
                                          // Streams keep playing while the main thread is busy elsewhere (a map loading
                                          // for seconds).
                                          while (Runtime().isServing)
                                          {
                                              std::chrono::milliseconds stall{10};
                                              {
                                                  std::lock_guard lock(Runtime().mutex);
                                                  // Checked again under the lock because
                                                  // StopServiceThread clears the flag while holding
                                                  // it. Once the lock is obtained after that, the
                                                  // thread leaves without touching streams that are
                                                  // about to be closed.
                                                  if (!Runtime().isServing)
                                                      break;
                                                  // A stall set by a test is used once: exchange takes
                                                  // it and leaves zero. A stall of 500 ms makes this
                                                  // one sleep 510 ms, and the next is 10 ms again. It
                                                  // stays pending until a pass in which RefillStreams
                                                  // returns true.
                                                  if (RefillStreams())
                                                      stall += std::exchange(Runtime().faults.serviceStall, {});
                                              }
                                              // Sleeps outside the locked block, so even a long
                                              // stall doesn't hold up the callers of the sound
                                              // functions.
                                              std::this_thread::sleep_for(stall);
                                          }
                                      });
}

// Takes the caller's lock because it must let go of it: the service thread needs the mutex on each
// pass, and joining while holding it would deadlock. The lock is held again on return, but other
// threads may have run in between, so state read before the call may be out of date.
void StopServiceThread(std::unique_lock<std::mutex>& rLock)
{
    SRuntime& r = Runtime();
    if (!r.service.joinable())
        return;
    r.isServing = false;
    rLock.unlock();
    r.service.join();
    rLock.lock();
}

// The choice decides which backend the next AIL_startup creates; one already running is not
// replaced. Recording, however, follows the new value at once.
void SelectBackend(EBackend backend)
{
    std::lock_guard lock(Runtime().mutex);
    Runtime().selected = backend;
}

EBackend GetSelectedBackend()
{
    std::lock_guard lock(Runtime().mutex);
    return Runtime().selected;
}

// Moves the self-updating 3D samples by the time passed since the last call, then refills the
// streams. Real-time backends use the steady clock, the others the virtual time that AdvanceClock
// adds up.
void Serve()
{
    std::lock_guard lock(Runtime().mutex);
    SRuntime& r = Runtime();
    if (!r.pBackend)
        return;
    double now = r.virtualSeconds;
    if (r.pBackend->IsRealTime())
        now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    // A servedSeconds of 0 means there is no earlier call to measure from, so nothing moves. The
    // clamp limits a long gap: after 3 seconds without a call, objects move by 1 second's worth
    // instead of jumping.
    const double elapsed = r.servedSeconds > 0.0 ? std::clamp(now - r.servedSeconds, 0.0, 1.0) : 0.0;
    r.servedSeconds = now;
    for (auto& [handle, p] : r.objects)
    {
        if (!p->isAutoUpdating || p->isListener)
            continue;
        // Velocity is in units per millisecond, hence the factor 1000. With a velocity of 0.02 and
        // 0.016 s elapsed, the step is 0.02 * 16 = 0.32 units. A sum that overflows falls back to
        // 0.
        for (int axis = 0; axis < 3; ++axis)
            p->position[axis] = Finite(p->position[axis] + p->velocity[axis] * float(elapsed * 1000.0));
        r.pBackend->SetPosition(p->voice, p->position[0], p->position[1], p->position[2]);
    }
    RefillStreams();
}

// Adds to the virtual time and lets the backend run for the same span. It moves no 3D object
// itself; that happens in the next Serve.
void AdvanceClock(float seconds)
{
    std::lock_guard lock(Runtime().mutex);
    // Written as a negated comparison so that NaN is turned away together with zero and negative
    // values.
    if (!(seconds > 0.0f))
        return;
    Runtime().virtualSeconds += seconds;
    if (Runtime().pBackend)
        Runtime().pBackend->Advance(seconds);
}

// Tests set faults through this reference. Most are plain switches looked at when the matching
// call runs, and they stay set until they are changed or ResetForTests clears them.
SFaults& Faults()
{
    return Runtime().faults;
}

// Swapping with an empty list hands over the recorded lines and starts a new record in one step,
// so each line is returned once.
std::vector<std::string> TakeCalls()
{
    std::lock_guard lock(Runtime().mutex);
    std::vector<std::string> calls;
    calls.swap(Runtime().calls);
    return calls;
}

// Shuts down before taking the lock, since AIL_shutdown locks the same non-recursive mutex. The
// record is cleared after that, so the shutdown's own line doesn't show up in the next test.
void ResetForTests()
{
    AIL_shutdown();
    std::lock_guard lock(Runtime().mutex);
    Runtime().selected = EBackend::Null;
    Runtime().faults = {};
    Runtime().calls.clear();
    Runtime().callbacks = {};
    Runtime().lastError.clear();
    Runtime().virtualSeconds = Runtime().servedSeconds = 0.0;
    Runtime().mixedFiles.clear();
    Runtime().mixedStreams.clear();
}
} // namespace soundrt

void AIL_set_redist_directory(const char* dir)
{
    // No plug-in is ever loaded: the decoders are built in.
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_set_redist_directory");
}

// Creates the selected backend but opens no device; that waits for the digital driver or the 3D
// provider. Starts are not counted: a repeated call returns 1 and changes nothing, and a single
// AIL_shutdown ends the runtime.
S32 AIL_startup()
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_startup");
    soundrt::SRuntime& r = soundrt::Runtime();
    if (r.isStarted)
        return 1;
    switch (r.selected)
    {
    case soundrt::EBackend::Null:
        r.pBackend = soundrt::MakeNullBackend();
        break;
    case soundrt::EBackend::OpenAL:
        r.pBackend = soundrt::MakeOpenALBackend(false);
        break;
    case soundrt::EBackend::OpenALLoopback:
        r.pBackend = soundrt::MakeOpenALBackend(true);
        break;
    }
    r.isStarted = true;
    // The service thread and the output device never outlive the program, even when nobody shuts the runtime down.
    static std::once_flag s_once;
    // Registered once per process, however often the runtime is restarted. When it was already
    // shut down by hand, the exit handler finds isStarted false and returns.
    std::call_once(s_once, [] { std::atexit([] { AIL_shutdown(); }); });
    return 1;
}

// The order matters: first the service thread stops, then streams and voices go while the backend
// can still delete them, then the backend closes and is destroyed. A unique_lock is needed because
// StopServiceThread releases it for the join.
void AIL_shutdown()
{
    std::unique_lock lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_shutdown");
    soundrt::SRuntime& r = soundrt::Runtime();
    if (!r.isStarted)
        return;
    soundrt::StopServiceThread(lock);
    soundrt::ReleaseAll();
    r.pDriver.reset();
    if (r.pBackend)
        r.pBackend->Close();
    r.pBackend.reset();
    r.isStarted = false;
}

const char* AIL_last_error()
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    // The text stays valid until the next failing call.
    return soundrt::Runtime().lastError.c_str();
}

// Only the frequency affects the output; bits and channels are just recorded. There is one driver,
// so a further call returns the existing one even when it asks for another rate.
HDIGDRIVER AIL_open_digital_driver(U32 frequency, S32 bits, S32 channels, U32 flags)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_open_digital_driver", {double(frequency), double(bits), double(channels)});
    soundrt::SRuntime& r = soundrt::Runtime();
    if (!r.isStarted)
        return soundrt::SetError("the sound runtime is not started"), nullptr;
    if (r.pDriver)
        return r.pDriver.get();
    // Open comes last, so a refused request never touches the device. Rates from 8000 to 192000
    // are accepted, both ends included; 7999 fails.
    if (r.faults.isDriverMissing || frequency < 8000 || frequency > 192000 || !r.pBackend->Open(frequency))
        return soundrt::SetError("no digital output device"), nullptr;
    r.pDriver = std::make_unique<SAilDriver>();
    r.pDriver->rate = frequency;
    soundrt::StartServiceThread();
    return r.pDriver.get();
}

// Any handle other than the current driver's is ignored. The backend, the 3D provider and its
// objects stay, since they don't belong to the driver.
void AIL_close_digital_driver(HDIGDRIVER dig)
{
    std::unique_lock lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_close_digital_driver");
    soundrt::SRuntime& r = soundrt::Runtime();
    if (!dig || dig != r.pDriver.get())
        return;
    soundrt::StopServiceThread(lock);
    // The driver's samples and streams go with it.
    soundrt::CloseAllStreams();
    for (auto& [handle, p] : r.samples)
        r.pBackend->DeleteVoice(p->voice);
    r.samples.clear();
    r.pDriver.reset();
}

HSAMPLE AIL_allocate_sample_handle(HDIGDRIVER dig)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_allocate_sample_handle");
    soundrt::SRuntime& r = soundrt::Runtime();
    if (!dig || dig != r.pDriver.get())
        return soundrt::SetError("invalid driver"), nullptr;
    if (r.faults.isHandleAllocationFailing)
        return soundrt::SetError("out of sample handles"), nullptr;
    const int voice = r.pBackend->NewVoice(soundrt::EVoiceKind::Flat);
    // A negative voice number means the backend has none to give. It is checked before the handle
    // is created, so a failure leaves nothing to undo.
    if (voice < 0)
        return soundrt::SetError("out of sample handles"), nullptr;
    auto p = std::make_unique<SAilSample>();
    p->voice = voice;
    // The raw pointer is the handle and also the map key, while the map owns the object. It is
    // taken before the move, which leaves p empty.
    SAilSample* h = p.get();
    r.samples[h] = std::move(p);
    return h;
}

void AIL_release_sample_handle(HSAMPLE s)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_release_sample_handle");
    if (SAilSample* p = soundrt::Sample(s))
    {
        // Frames are counted while the voice still exists; after DeleteVoice its total could no
        // longer be asked for.
        soundrt::CountMixed(*p);
        soundrt::Backend()->DeleteVoice(p->voice);
        soundrt::Runtime().samples.erase(p);
    }
}

// Returns the sample to its defaults but keeps its handle and voice. With the data gone,
// AIL_start_sample does nothing and the status is SMP_DONE until a new file is set.
void AIL_init_sample(HSAMPLE s)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_init_sample");
    if (SAilSample* p = soundrt::Sample(s))
    {
        soundrt::Backend()->End(p->voice);
        // Must come before pFile is cleared, so the frames played so far are credited to the file
        // that produced them.
        soundrt::CountMixed(*p);
        p->pFile = nullptr;
        p->pcm = {};
        p->loops = 1;
        p->volume = 1.0f;
        p->pan = 0.5f;
    }
}

// A positive block is taken as the image's size in bytes; otherwise the bound comes from
// BytesLeftInBlock. If the image can't be read, it returns 0 and the sample keeps its earlier file
// and data.
S32 AIL_set_sample_file(HSAMPLE s, const void* file_image, S32 block)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_set_sample_file");
    SAilSample* p = soundrt::Sample(s);
    if (!p)
        return soundrt::SetError("invalid sample handle"), 0;
    soundrt::SPcmView view;
    const size_t bound = block > 0 ? size_t(block) : soundrt::BytesLeftInBlock(file_image);
    if (!ViewPcmImage(file_image, bound, view))
        return 0;
    // Settles the old file's frames before pFile names the new one.
    soundrt::CountMixed(*p);
    p->pFile = file_image;
    p->pcm = view;
    soundrt::Backend()->SetData(p->voice, view);
    return 1;
}

// Negative counts become 0, so -1 is stored as 0. The value is only stored here and reaches the
// backend with the next AIL_start_sample.
void AIL_set_sample_loop_count(HSAMPLE s, S32 loop_count)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_set_sample_loop_count", {double(loop_count)});
    if (SAilSample* p = soundrt::Sample(s))
        p->loops = std::max(0, loop_count);
}

void AIL_start_sample(HSAMPLE s)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_start_sample");
    if (SAilSample* p = soundrt::Sample(s); p && p->pcm.pData)
    {
        // Gain and pan are sent again on each start because AIL_init_sample resets only the stored
        // values, not the voice.
        soundrt::Backend()->SetGain(p->voice, p->volume);
        soundrt::Backend()->SetPan(p->voice, p->pan);
        soundrt::Backend()->Start(p->voice, p->loops);
    }
}

// Pauses the voice instead of ending it, so that AIL_resume_sample can go on from there;
// AIL_end_sample is the call that ends it.
void AIL_stop_sample(HSAMPLE s)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_stop_sample");
    if (SAilSample* p = soundrt::Sample(s))
        soundrt::Backend()->Pause(p->voice);
}

void AIL_resume_sample(HSAMPLE s)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_resume_sample");
    if (SAilSample* p = soundrt::Sample(s))
        soundrt::Backend()->Resume(p->voice);
}

void AIL_end_sample(HSAMPLE s)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_end_sample");
    if (SAilSample* p = soundrt::Sample(s))
        soundrt::Backend()->End(p->voice);
}

namespace
{
// The caller holds the mutex and has checked the handle. Without data the backend isn't asked at
// all.
U32 VoiceStatus(int voice, bool hasData)
{
    // Never started and played out are both done.
    if (!hasData || !soundrt::Backend()->IsActive(voice))
        return SMP_DONE;
    return SMP_PLAYING;
}
} // namespace

U32 AIL_sample_status(HSAMPLE s)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_sample_status");
    SAilSample* p = soundrt::Sample(s);
    return p ? VoiceStatus(p->voice, p->pcm.pData != nullptr) : U32(SMP_DONE);
}

// Stores the values as Level returns them, so AIL_sample_volume_pan reads back the adjusted
// numbers and not always those passed in. They also go to the voice at once, which changes a sound
// that is already playing.
void AIL_set_sample_volume_pan(HSAMPLE s, F32 volume, F32 pan)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_set_sample_volume_pan", {volume, pan});
    if (SAilSample* p = soundrt::Sample(s))
    {
        p->volume = soundrt::Level(volume);
        p->pan = soundrt::Level(pan);
        soundrt::Backend()->SetGain(p->voice, p->volume);
        soundrt::Backend()->SetPan(p->voice, p->pan);
    }
}

// Either pointer may be null and is then skipped. An invalid handle reads as silent and centred:
// volume 0 and pan 0.5.
void AIL_sample_volume_pan(HSAMPLE s, F32* volume, F32* pan)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_sample_volume_pan");
    SAilSample* p = soundrt::Sample(s);
    if (volume)
        *volume = p ? p->volume : 0.0f;
    if (pan)
        *pan = p ? p->pan : 0.5f;
}

// Lists a single provider: the first call, with *next at HPROENUM_FIRST, fills in the results and
// moves *next on, so the following call returns 0. The name is a string literal behind a
// const_cast, so callers must not write to it.
S32 AIL_enumerate_3D_providers(HPROENUM* next, HPROVIDER* dest, char** name)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_enumerate_3D_providers");
    if (!next || !dest || !name || *next != HPROENUM_FIRST || soundrt::Runtime().faults.isProviderMissing)
        return 0;
    *next = 1;
    *dest = soundrt::c_hProvider;
    *name = const_cast<char*>(soundrt::c_szProviderName);
    return 1;
}

// Success is M3D_NOERR and failure is 1, the reverse of the calls here that return 1 when they
// succeed. isStarted is tested before the backend is used, since there is none before startup.
S32 AIL_open_3D_provider(HPROVIDER lib)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_open_3D_provider");
    soundrt::SRuntime& r = soundrt::Runtime();
    if (lib != soundrt::c_hProvider || !r.isStarted || r.faults.isProviderOpenFailing)
        return soundrt::SetError("the 3D provider does not open"), 1;
    // Positions need an output: the provider opens the device when no driver did.
    if (!r.pDriver && !r.pBackend->Open(44100))
        return soundrt::SetError("no digital output device"), 1;
    r.isProviderOpen = true;
    return M3D_NOERR;
}

void AIL_close_3D_provider(HPROVIDER lib)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_close_3D_provider");
    soundrt::SRuntime& r = soundrt::Runtime();
    if (lib != soundrt::c_hProvider || !r.isProviderOpen)
        return;
    // erase returns the following entry, which keeps the loop valid while it removes items. The
    // listener is in the same map and goes too, so all 3D handles are invalid afterwards.
    for (auto it = r.objects.begin(); it != r.objects.end();)
    {
        r.pBackend->DeleteVoice(it->second->voice);
        it = r.objects.erase(it);
    }
    r.pListener = nullptr;
    r.isProviderOpen = false;
}

// There is one listener; asking again returns the same handle. Its starting pose is sent right
// away, so the backend doesn't keep that of an earlier listener.
H3DPOBJECT AIL_open_3D_listener(HPROVIDER lib)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_open_3D_listener");
    soundrt::SRuntime& r = soundrt::Runtime();
    if (lib != soundrt::c_hProvider || !r.isProviderOpen)
        return soundrt::SetError("the 3D provider is not open"), nullptr;
    if (r.pListener)
        return r.pListener;
    auto p = std::make_unique<SAil3DObject>();
    p->isListener = true;
    r.pListener = p.get();
    // std::move is only a cast, and ownership passes in the assignment itself, so p.get() still
    // gives the key here.
    r.objects[p.get()] = std::move(p);
    soundrt::PushListener();
    return r.pListener;
}

void AIL_close_3D_listener(H3DPOBJECT listener)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_close_3D_listener");
    // The isListener test keeps a 3D sample's handle from being erased here, which would leave its
    // voice behind in the backend.
    if (SAil3DObject* p = soundrt::Object(listener); p && p->isListener)
    {
        soundrt::Runtime().objects.erase(p);
        soundrt::Runtime().pListener = nullptr;
    }
}

void AIL_set_3D_position(H3DPOBJECT obj, F32 x, F32 y, F32 z)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_set_3D_position", {x, y, z});
    SAil3DObject* p = soundrt::Object(obj);
    if (!p)
        return;
    // The runtime's third axis points the other way from the world's.
    p->position[0] = soundrt::Finite(x);
    p->position[1] = soundrt::Finite(y);
    p->position[2] = -soundrt::Finite(z);
    if (p->isListener)
        soundrt::PushListener();
    else
        soundrt::Backend()->SetPosition(p->voice, p->position[0], p->position[1], p->position[2]);
}

// Flips the third axis as AIL_set_3D_position does: a front of (0, 0, 1) is stored as (0, 0, -1).
// Only the listener's orientation is sent on; a sample's is just stored.
void AIL_set_3D_orientation(H3DPOBJECT obj, F32 x_face, F32 y_face, F32 z_face, F32 x_up, F32 y_up, F32 z_up)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_set_3D_orientation", {x_face, y_face, z_face, x_up, y_up, z_up});
    SAil3DObject* p = soundrt::Object(obj);
    if (!p)
        return;
    const float front[3] = {soundrt::Finite(x_face), soundrt::Finite(y_face), -soundrt::Finite(z_face)};
    const float up[3] = {soundrt::Finite(x_up), soundrt::Finite(y_up), -soundrt::Finite(z_up)};
    std::copy(front, front + 3, p->front);
    std::copy(up, up + 3, p->up);
    if (p->isListener)
        soundrt::PushListener();
}

// Stores direction times magnitude for Serve, which applies it only while auto-update is on; the
// backend isn't told.
void AIL_set_3D_velocity(H3DPOBJECT obj, F32 dx_per_ms, F32 dy_per_ms, F32 dz_per_ms, F32 magnitude)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_set_3D_velocity", {dx_per_ms, dy_per_ms, dz_per_ms, magnitude});
    if (SAil3DObject* p = soundrt::Object(obj))
    {
        p->velocity[0] = soundrt::Finite(dx_per_ms * magnitude);
        p->velocity[1] = soundrt::Finite(dy_per_ms * magnitude);
        // Negated to match the stored position's flipped axis, so Serve can add the two directly.
        // A z of 1 with magnitude 0.02 gives -0.02 per millisecond. Finite acts on the product, so
        // an overflow there becomes 0 as well.
        p->velocity[2] = -soundrt::Finite(dz_per_ms * magnitude);
    }
}

void AIL_auto_update_3D_position(H3DPOBJECT obj, S32 enable)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_auto_update_3D_position", {double(enable)});
    if (SAil3DObject* p = soundrt::Object(obj))
        p->isAutoUpdating = enable != 0;
}

// Needs the open provider but no digital driver. The new object goes into the map shared with the
// listener and is told apart by isListener staying unset.
H3DSAMPLE AIL_allocate_3D_sample_handle(HPROVIDER lib)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_allocate_3D_sample_handle");
    soundrt::SRuntime& r = soundrt::Runtime();
    if (lib != soundrt::c_hProvider || !r.isProviderOpen)
        return soundrt::SetError("the 3D provider is not open"), nullptr;
    if (r.faults.isHandleAllocationFailing)
        return soundrt::SetError("out of 3D sample handles"), nullptr;
    const int voice = r.pBackend->NewVoice(soundrt::EVoiceKind::Positioned);
    if (voice < 0)
        return soundrt::SetError("out of 3D sample handles"), nullptr;
    auto p = std::make_unique<SAil3DObject>();
    p->voice = voice;
    SAil3DObject* h = p.get();
    r.objects[h] = std::move(p);
    return h;
}

void AIL_release_3D_sample_handle(H3DSAMPLE samp)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_release_3D_sample_handle");
    if (SAil3DObject* p = soundrt::Sample3D(samp))
    {
        soundrt::Backend()->DeleteVoice(p->voice);
        soundrt::Runtime().objects.erase(p);
    }
}

U32 AIL_set_3D_sample_file(H3DSAMPLE samp, const void* file_image)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_set_3D_sample_file");
    SAil3DObject* p = soundrt::Sample3D(samp);
    if (!p)
        return soundrt::SetError("invalid 3D sample handle"), 0;
    soundrt::SPcmView view;
    if (!ViewPcmImage(file_image, soundrt::BytesLeftInBlock(file_image), view))
        return 0;
    p->pcm = view;
    // Each new file resets the loop count to 1, unlike AIL_set_sample_file. A count for this file
    // must therefore be set after it.
    p->loops = 1;
    soundrt::Backend()->SetData(p->voice, view);
    return 1;
}

void AIL_set_3D_sample_loop_count(H3DSAMPLE samp, U32 loops)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_set_3D_sample_loop_count", {double(loops)});
    // Limits the unsigned count before the conversion to int: 0xFFFFFFFF becomes 2147483647
    // instead of a negative number.
    if (SAil3DObject* p = soundrt::Sample3D(samp))
        p->loops = int(std::min<U32>(loops, INT32_MAX));
}

void AIL_start_3D_sample(H3DSAMPLE samp)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_start_3D_sample");
    // Without data set by AIL_set_3D_sample_file the call has no effect. No pan is sent, as a
    // positioned voice gets its place from SetPosition.
    if (SAil3DObject* p = soundrt::Sample3D(samp); p && p->pcm.pData)
    {
        soundrt::Backend()->SetGain(p->voice, p->volume);
        soundrt::Backend()->Start(p->voice, p->loops);
    }
}

void AIL_stop_3D_sample(H3DSAMPLE samp)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_stop_3D_sample");
    if (SAil3DObject* p = soundrt::Sample3D(samp))
        soundrt::Backend()->Pause(p->voice);
}

void AIL_resume_3D_sample(H3DSAMPLE samp)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_resume_3D_sample");
    if (SAil3DObject* p = soundrt::Sample3D(samp))
        soundrt::Backend()->Resume(p->voice);
}

void AIL_end_3D_sample(H3DSAMPLE samp)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_end_3D_sample");
    if (SAil3DObject* p = soundrt::Sample3D(samp))
        soundrt::Backend()->End(p->voice);
}

U32 AIL_3D_sample_status(H3DSAMPLE samp)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_3D_sample_status");
    SAil3DObject* p = soundrt::Sample3D(samp);
    return p ? VoiceStatus(p->voice, p->pcm.pData != nullptr) : U32(SMP_DONE);
}

// Keeps the value from Level for the next start and also applies it to the voice at once.
void AIL_set_3D_sample_volume(H3DSAMPLE samp, F32 volume)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_set_3D_sample_volume", {volume});
    if (SAil3DObject* p = soundrt::Sample3D(samp))
    {
        p->volume = soundrt::Level(volume);
        soundrt::Backend()->SetGain(p->voice, p->volume);
    }
}

// An invalid handle, the listener's included, reads as volume 0.
F32 AIL_3D_sample_volume(H3DSAMPLE samp)
{
    std::lock_guard lock(soundrt::Runtime().mutex);
    soundrt::Record("AIL_3D_sample_volume");
    SAil3DObject* p = soundrt::Sample3D(samp);
    return p ? p->volume : 0.0f;
}
