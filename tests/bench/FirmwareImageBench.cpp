// The image check that the firmware page runs whenever the chosen file or model changes, and that
// the update runs again before flashing, over a 1 MiB image. Target: well under 50 ms.

#include <benchmark/benchmark.h>
#include "firmware/FirmwareImage.h"
#include "support/FirmwareImageBuilder.h"

namespace
{
    constexpr size_t imageSize = 1 << 20;

    /** Data blocks of 256 bytes each, then padding to make the file exactly 1 MiB. */
    juce::MemoryBlock makeImage()
    {
        FirmwareImageBuilder builder;
        const size_t payloadSize = imageSize - 128;

        for (int i = 0; builder.payload.size() + 256 <= payloadSize; ++i)
        {
            std::vector<uint8_t> block (256, (uint8_t) (i & 0x7f));
            block[0] = 0xf0;
            block[6] = 0x7e;
            block[255] = 0xf7;
            builder.withMessages ({ block });
        }

        builder.payload.resize (payloadSize, 0);
        return builder.build();
    }

    const std::optional<FirmwareImageSecret> secret = FirmwareImageBuilder::testSecret();

    void parseOneMebibyte (benchmark::State& state)
    {
        auto image = makeImage();

        for (auto _ : state)
        {
            auto result = parseFirmwareImage (image.getData(), image.getSize(), secret);

            if (result.status != FirmwareImage::Status::ok)
                state.SkipWithError ("the image did not read back");

            benchmark::DoNotOptimize (result);
        }

        state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) image.getSize());
    }

    void loadOneMebibyteFile (benchmark::State& state)
    {
        auto file = juce::File::createTempFile (".vtmfw");
        auto image = makeImage();
        file.replaceWithData (image.getData(), image.getSize());

        for (auto _ : state)
        {
            auto result = loadFirmwareImage (file, secret);

            if (result.status != FirmwareImage::Status::ok)
                state.SkipWithError ("the image did not read back");

            benchmark::DoNotOptimize (result);
        }

        file.deleteFile();
    }
}

BENCHMARK (parseOneMebibyte)->Unit (benchmark::kMillisecond);
BENCHMARK (loadOneMebibyteFile)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
