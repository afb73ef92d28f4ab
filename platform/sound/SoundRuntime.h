#pragma once
// The sound runtime's own controls beside its AIL_ calls: the output chosen at start-up, the service step, and the
// hooks that make tests deterministic (the headless output's virtual clock, a recorder of the calls, failures on
// demand, the loopback output's capture).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace soundrt
{
enum class EBackend
{
    Null,           // headless: nothing is heard, time is what the test advances
    OpenAL,         // the default output device
    OpenALLoopback, // openal-soft rendering into memory at real-time pace
};

// Takes effect at the next AIL_startup.
void SelectBackend(EBackend backend);
EBackend GetSelectedBackend();

// Refills the streams and moves the samples that update their position themselves. The OpenAL output does this on
// a thread of its own as well; the headless output only here.
void Serve();

// A voice fed with interleaved 16-bit PCM as it is made (the intro movie's sound), played at the digital driver's
// rate, given in *pRate; -1 while no driver is open.
int OpenPcmFeed(uint32_t* pRate);
// Unknown feeds and empty pieces are ignored; channels 1 or 2.
void FeedPcm(int feed, const int16_t* pPcm, size_t frames, int channels);
void ClosePcmFeed(int feed);

// Headless output: advance its clock.
void AdvanceClock(float seconds);

struct SFaults
{
    bool isDriverMissing = false;
    bool isProviderMissing = false;
    bool isProviderOpenFailing = false;
    bool isHandleAllocationFailing = false;
    bool isFileReadFailing = false;
    // The stream service thread kept away this long once, after its first refill of a started stream (a thread a
    // busy machine does not run).
    std::chrono::milliseconds serviceStall{0};
};
SFaults& Faults();

// Every AIL_ call made, as "name" or "name arg arg ..." for the calls that take numbers.
std::vector<std::string> TakeCalls();

// Back to a fresh process: shut down, headless output, no faults, no recorded calls, no file callbacks.
void ResetForTests();

// Frames the output has mixed, since start-up, of the samples given this file image (AIL_set_sample_file) and of
// the streams opened on this file name: the count of what played, whatever the device (the null one counts too).
uint64_t MixedFramesOfFile(const void* pFileImage);
uint64_t MixedFramesOfStream(const std::string& c_rName);
// The same for every stream name that was ever opened.
std::map<std::string, uint64_t> MixedFramesOfStreams();
// Waits up to the limit for the samples (flat and positioned) started for a number of loops to be mixed to their end,
// by an output that mixes on its own; endless ones, and the headless output's, which mixes only as its clock is
// advanced, are not waited for. False when one still plays at the limit.
bool WaitForSamplesToEnd(std::chrono::milliseconds limit);

// What the loopback output rendered since the last take, interleaved 16-bit stereo.
std::vector<int16_t> TakeLoopbackCapture();
} // namespace soundrt
