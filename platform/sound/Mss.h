#pragma once
// The sound runtime the sound layer plays through: a digital driver, 2D samples, one 3D provider with its listener
// and 3D samples, streams read and decoded while they play, file callbacks, WAV/ADPCM/MP3 decoding. Our own
// implementation of exactly the calls the engine makes; handles are our own and every call checks the handle it is
// given. Headless (a virtual clock) unless an OpenAL backend is chosen before AIL_startup (SoundRuntime.h).
#include <cstdint>

using U8 = uint8_t;
using S32 = int32_t;
using U32 = uint32_t;
using F32 = float;
using UINTa = uintptr_t;

struct SAilDriver;
struct SAilSample;
struct SAil3DObject;
struct SAilStream;

using HDIGDRIVER = SAilDriver*;
using HSAMPLE = SAilSample*;
// 3D samples and the listener both take positions and orientations.
using H3DPOBJECT = SAil3DObject*;
using H3DSAMPLE = SAil3DObject*;
using HSTREAM = SAilStream*;
using HPROVIDER = UINTa;
using HPROENUM = UINTa;

constexpr HPROENUM HPROENUM_FIRST = 0;
constexpr S32 M3D_NOERR = 0;

// Sample statuses: never started and played to the end are both "done".
enum
{
    SMP_FREE = 1,
    SMP_DONE = 2,
    SMP_PLAYING = 4,
    SMP_STOPPED = 8,
};
// A stream that played its last loop.
constexpr S32 STREAM_DONE = -1;

enum
{
    AILFILETYPE_UNKNOWN = 0,
    AILFILETYPE_PCM_WAV = 1,
    AILFILETYPE_ADPCM_WAV = 2,
    AILFILETYPE_MPEG_L3_AUDIO = 13,
};

enum
{
    AIL_FILE_SEEK_BEGIN = 0,
    AIL_FILE_SEEK_CURRENT = 1,
    AIL_FILE_SEEK_END = 2,
};

// AIL_file_read's destination asking for a new block with the file's length in its first 32-bit word.
#define FILE_READ_WITH_SIZE ((void*)(intptr_t)-1)

// The decoders' bound on one decoded sound.
constexpr uint64_t AIL_MAX_DECODED_BYTES = 256ull << 20;

// What AIL_WAV_info finds in a WAV image: pointers into that image.
struct AILSOUNDINFO
{
    S32 format; // the WAV format tag: 1 PCM, 2 Microsoft ADPCM, 0x11 IMA ADPCM
    const void* data_ptr;
    U32 data_len;
    U32 rate;
    S32 bits;
    S32 channels;
    U32 samples; // frames the data holds
    U32 block_size;
    const void* format_ptr; // the "fmt " chunk's body (the ADPCM coefficients live there)
    U32 format_len;
};

using AIL_file_open_callback = U32 (*)(const char* filename, UINTa* file_handle);
using AIL_file_close_callback = void (*)(UINTa file_handle);
using AIL_file_seek_callback = S32 (*)(UINTa file_handle, S32 offset, U32 type);
using AIL_file_read_callback = U32 (*)(UINTa file_handle, void* buffer, U32 bytes);
using AILLENGTHYCB = S32 (*)(U32 state, UINTa user);

// Start-up and errors.
void AIL_set_redist_directory(const char* dir);
S32 AIL_startup();
void AIL_shutdown();
const char* AIL_last_error();

// Memory and files.
void AIL_mem_free_lock(void* ptr);
void AIL_set_file_callbacks(AIL_file_open_callback opencb, AIL_file_close_callback closecb,
                            AIL_file_seek_callback seekcb, AIL_file_read_callback readcb);
void* AIL_file_read(const char* filename, void* dest);
S32 AIL_file_type(const void* data, U32 size);
// Bounded by the runtime's block holding data; other memory is trusted to hold what its RIFF header says.
S32 AIL_WAV_info(const void* data, AILSOUNDINFO* info);
S32 AIL_decompress_ADPCM(const AILSOUNDINFO* info, void** outdata, U32* outsize);
S32 AIL_decompress_ASI(const void* indata, U32 insize, const char* filename_ext, void** outdata, U32* outsize,
                       AILLENGTHYCB callback);

// The digital driver and its 2D samples.
HDIGDRIVER AIL_open_digital_driver(U32 frequency, S32 bits, S32 channels, U32 flags);
void AIL_close_digital_driver(HDIGDRIVER dig);
HSAMPLE AIL_allocate_sample_handle(HDIGDRIVER dig);
void AIL_release_sample_handle(HSAMPLE s);
void AIL_init_sample(HSAMPLE s);
S32 AIL_set_sample_file(HSAMPLE s, const void* file_image, S32 block);
void AIL_set_sample_loop_count(HSAMPLE s, S32 loop_count);
void AIL_start_sample(HSAMPLE s);
void AIL_stop_sample(HSAMPLE s);
void AIL_resume_sample(HSAMPLE s);
void AIL_end_sample(HSAMPLE s);
U32 AIL_sample_status(HSAMPLE s);
void AIL_set_sample_volume_pan(HSAMPLE s, F32 volume, F32 pan);
void AIL_sample_volume_pan(HSAMPLE s, F32* volume, F32* pan);

// The 3D provider, its listener and 3D samples. Positions are in the runtime's axes (third axis reversed).
S32 AIL_enumerate_3D_providers(HPROENUM* next, HPROVIDER* dest, char** name);
S32 AIL_open_3D_provider(HPROVIDER lib);
void AIL_close_3D_provider(HPROVIDER lib);
H3DPOBJECT AIL_open_3D_listener(HPROVIDER lib);
void AIL_close_3D_listener(H3DPOBJECT listener);
void AIL_set_3D_position(H3DPOBJECT obj, F32 x, F32 y, F32 z);
void AIL_set_3D_orientation(H3DPOBJECT obj, F32 x_face, F32 y_face, F32 z_face, F32 x_up, F32 y_up, F32 z_up);
void AIL_set_3D_velocity(H3DPOBJECT obj, F32 dx_per_ms, F32 dy_per_ms, F32 dz_per_ms, F32 magnitude);
void AIL_auto_update_3D_position(H3DPOBJECT obj, S32 enable);
H3DSAMPLE AIL_allocate_3D_sample_handle(HPROVIDER lib);
void AIL_release_3D_sample_handle(H3DSAMPLE samp);
U32 AIL_set_3D_sample_file(H3DSAMPLE samp, const void* file_image);
void AIL_set_3D_sample_loop_count(H3DSAMPLE samp, U32 loops);
void AIL_start_3D_sample(H3DSAMPLE samp);
void AIL_stop_3D_sample(H3DSAMPLE samp);
void AIL_resume_3D_sample(H3DSAMPLE samp);
void AIL_end_3D_sample(H3DSAMPLE samp);
U32 AIL_3D_sample_status(H3DSAMPLE samp);
void AIL_set_3D_sample_volume(H3DSAMPLE samp, F32 volume);
F32 AIL_3D_sample_volume(H3DSAMPLE samp);

// Streams: read through the file callbacks while they play.
HSTREAM AIL_open_stream(HDIGDRIVER dig, const char* filename, S32 stream_mem);
void AIL_close_stream(HSTREAM stream);
void AIL_start_stream(HSTREAM stream);
void AIL_pause_stream(HSTREAM stream, S32 onoff);
void AIL_set_stream_loop_count(HSTREAM stream, S32 count);
S32 AIL_stream_status(HSTREAM stream);
void AIL_set_stream_volume_levels(HSTREAM stream, F32 left_level, F32 right_level);
void AIL_stream_volume_levels(HSTREAM stream, F32* left_level, F32* right_level);
