// RIFF/WAVE reader: PCM 8-bit (unsigned) and 16-bit (signed little-endian), mono or stereo, plain
// or WAVE_FORMAT_EXTENSIBLE with a PCM sub-format. Every refusal names what was wrong.
#include <fmt/format.h>

#include <cstring>
#include <optional>

#include "engine/audio/audio_clip.h"

namespace engine {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatALaw = 6;
constexpr uint16_t kFormatMuLaw = 7;
// With this tag the real format is in the sub-format field, further into the fmt chunk.
constexpr uint16_t kFormatExtensible = 0xFFFE;

// Built byte by byte, so neither the alignment of p nor the host's byte order matters: 44 AC reads
// as 0xAC44, 44100.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
    // Each byte is widened before its shift; a top byte of 0x80 or more would not fit a signed int
    // when shifted by 24.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

std::string FormatName(uint16_t tag) {
    switch (tag) {
        case kFormatFloat: return "IEEE float";
        case kFormatALaw: return "A-law";
        case kFormatMuLaw: return "mu-law";
        case 2: return "Microsoft ADPCM";
        case 0x11: return "IMA ADPCM";
        case 0x55: return "MPEG layer 3";
        default: return fmt::format("format tag 0x{:04X}", tag);
    }
}

// Chunk ids are four printable characters in a good file; a bad one is shown escaped.
std::string ChunkId(const uint8_t* p) {
    std::string id;
    for (int i = 0; i < 4; ++i) {
        if (p[i] >= 0x20 && p[i] < 0x7F)
            id += static_cast<char>(p[i]);
        else
            id += fmt::format("\\x{:02X}", p[i]);
    }
    return id;
}

// The fmt fields that the checks and the conversion need; the byte rate between sampleRate and
// blockAlign is not read.
struct Format {
    uint16_t channels;
    uint32_t sampleRate;
    uint16_t blockAlign;
    uint16_t bits;
};

}  // namespace

// Walks the chunks to find one fmt and one data, in either order, and checks them against each
// other only after the walk. Any refusal returns a null clip and a message that starts with the
// clip's name.
ClipResult AudioClip::FromWav(std::string name, std::span<const uint8_t> bytes) {
    auto fail = [&](std::string problem) -> ClipResult {
        return {nullptr, fmt::format("{}: {}", name.empty() ? "(unnamed clip)" : name, problem)};
    };
    const uint8_t* b = bytes.data();
    const size_t size = bytes.size();
    // The size test comes first so that the compares never read past a short input.
    if (size < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) {
        if (size >= 4 && std::memcmp(b, "RIFF", 4) == 0)
            return fail(size < 12 ? "truncated: the RIFF header is incomplete"
                                  : "not a WAV file (RIFF form is not WAVE)");
        return fail("not a WAV file (no RIFF/WAVE header)");
    }

    std::optional<Format> format;
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    // Chunks start after "RIFF", a 4-byte size and "WAVE". That size is not checked; the real
    // length of the input bounds the walk.
    size_t at = 12;
    // An odd-sized last chunk without its pad byte leaves at one past size, which also ends the
    // loop.
    while (at < size) {
        if (size - at < 8) {
            // Trailing junk after a complete file is common and harmless.
            if (format && data) break;
            return fail(fmt::format("truncated: chunk header at byte {} is cut short", at));
        }
        const uint8_t* chunk = b + at;
        const uint32_t chunkSize = U32(chunk + 4);
        const size_t body = at + 8;
        const bool isData = std::memcmp(chunk, "data", 4) == 0;
        // At least 8 bytes remain here, so size - body cannot wrap. Comparing with what is left
        // also avoids adding an untested chunkSize to an offset.
        if (chunkSize > size - body) {
            if (isData)
                return fail(
                    fmt::format("truncated: data chunk declares {} bytes but only {} remain", chunkSize, size - body));
            // Once both chunks are found, an overlong chunk other than data counts as trailing
            // junk and ends the walk.
            if (format && data) break;
            return fail(fmt::format("truncated: chunk '{}' declares {} bytes but only {} remain", ChunkId(chunk),
                                    chunkSize, size - body));
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (format) return fail("more than one fmt chunk");
            if (chunkSize < 16) return fail(fmt::format("fmt chunk is {} bytes, at least 16 expected", chunkSize));
            const uint8_t* f = b + body;
            uint16_t tag = U16(f);
            if (tag == kFormatExtensible) {
                // The sub-format takes bytes 24 to 39 of the chunk, hence the minimum of 40.
                if (chunkSize < 40) return fail("extensible fmt chunk is too short for its sub-format");
                // The sub-format GUID starts with the plain format tag.
                tag = U16(f + 24);
            }
            if (tag != kFormatPcm)
                return fail(fmt::format("unsupported format: {} (only 8- or 16-bit PCM is read)", FormatName(tag)));
            // The values are only stored here; their ranges are tested after the loop.
            format = Format{U16(f + 2), U32(f + 4), U16(f + 12), U16(f + 14)};
        } else if (isData) {
            if (data) return fail("more than one data chunk");
            // Points into the caller's bytes; the samples are copied out before returning.
            data = b + body;
            dataSize = chunkSize;
        }
        // Chunks are padded to an even size.
        at = body + chunkSize + (chunkSize & 1u);
    }

    if (!format) return fail("missing fmt chunk");
    if (!data) return fail("missing data chunk");
    if (format->channels != 1 && format->channels != 2)
        return fail(fmt::format("unsupported channel count {} (mono or stereo only)", format->channels));
    if (format->bits != 8 && format->bits != 16)
        return fail(fmt::format("unsupported bit depth {} (8 or 16 only)", format->bits));
    if (format->sampleRate == 0 || format->sampleRate > 384000)
        return fail(fmt::format("implausible sample rate {}", format->sampleRate));
    // One sample for each channel: 16-bit stereo gives 2 * 2 = 4 bytes. It cannot be zero after
    // the checks above, so the modulo below is valid.
    const uint32_t frameBytes = format->channels * (format->bits / 8u);
    if (format->blockAlign != frameBytes)
        return fail(fmt::format("block align {} does not match {} channel(s) of {} bits", format->blockAlign,
                                format->channels, format->bits));
    if (dataSize == 0) return fail("data chunk is empty");
    if (dataSize % frameBytes != 0)
        return fail(
            fmt::format("data chunk of {} bytes is not a whole number of {}-byte frames", dataSize, frameBytes));

    // Counts samples over all channels, not frames: 400 bytes of 16-bit stereo are 200 samples, or
    // 100 frames. They stay interleaved as in the file.
    const size_t count = dataSize / (format->bits / 8u);
    std::vector<int16_t> samples(count);
    if (format->bits == 8) {
        // Unsigned 8-bit audio is silent at 128, so it is centred and then scaled: 0 becomes
        // -32768, 128 becomes 0 and 255 becomes 32512.
        for (size_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>((data[i] - 128) * 256);
    } else {
        // The cast reads the 16 bits as signed: FF FF is 65535 from U16 and -1 as a sample.
        for (size_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>(U16(data + 2 * i));
    }
    return FromSamples(std::move(name), std::move(samples), format->channels, static_cast<int>(format->sampleRate));
}

}  // namespace engine
