// Sound files come from packs a modder can build: a WAV of any shape (PCM, IMA or Microsoft ADPCM, or broken) must
// decode or fail cleanly, loaded whole, played from a sample and streamed.
#include "fuzz/support/SoundFuzz.h"
#include "sound/data/SoundData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HDIGDRIVER driver = fuzzsupport::SoundDriver();
    const char* c_szName = fuzzsupport::WriteScratch(data, size);
    {
        CSoundData sound;
        sound.Assign(c_szName);
        if (void* pImage = sound.Get())
        {
            HSAMPLE sample = AIL_allocate_sample_handle(driver);
            if (AIL_set_sample_file(sample, pImage, S32(sound.GetSize())))
                AIL_start_sample(sample);
            AIL_release_sample_handle(sample);
        }
    }
    fuzzsupport::PlayStream(c_szName);
    return 0;
}
