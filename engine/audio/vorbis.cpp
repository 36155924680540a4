// Ogg Vorbis through stb_vorbis. Debian ships the whole decoder as stb_vorbis.h (declarations,
// then the implementation unless STB_VORBIS_HEADER_ONLY is defined); this is the one source that
// compiles the implementation. The pull API from memory is enough: clips are decoded whole.
#include <fmt/format.h>

#include <climits>
#include <cstddef>
#include <cstring>

#include "engine/audio/audio_clip.h"

// Last, because the implementation leaves one-letter macros (L, C, R) behind.
#define STB_VORBIS_NO_STDIO
#include <stb_vorbis.h>
#undef L
#undef C
#undef R

namespace engine {

namespace {

const char* VorbisProblem(int error) {
    switch (error) {
        case VORBIS_outofmem: return "out of memory while decoding";
        case VORBIS_feature_not_supported: return "uses floor type 0 (pre-2004 encoders), which is not supported";
        case VORBIS_too_many_channels: return "too many channels";
        case VORBIS_unexpected_eof: return "truncated: the stream ends early";
        case VORBIS_invalid_setup: return "corrupt Vorbis setup header";
        case VORBIS_invalid_stream: return "corrupt Vorbis stream";
        case VORBIS_missing_capture_pattern: return "not an Ogg stream (no \"OggS\" page)";
        case VORBIS_invalid_stream_structure_version: return "unsupported Ogg page version";
        case VORBIS_continued_packet_flag_invalid: return "corrupt Ogg page (bad continuation flag)";
        case VORBIS_incorrect_stream_serial_number: return "Ogg pages from more than one stream";
        case VORBIS_invalid_first_page: return "the first Ogg page is not a Vorbis header";
        case VORBIS_bad_packet_type: return "not a Vorbis stream (bad header packet)";
        case VORBIS_cant_find_last_page: return "cannot find the last Ogg page";
        case VORBIS_ogg_skeleton_not_supported: return "Ogg Skeleton streams are not supported";
        default: return "cannot decode the Ogg Vorbis stream";
    }
}

// stb_vorbis reads a cut-off stream as corrupt, or decodes part of it without a word; walking the
// pages tells a truncated file apart. Returns where the cut page starts, or -1 when every page is whole.
long CutPage(std::span<const uint8_t> bytes) {
    size_t at = 0;
    while (at + 4 <= bytes.size() && std::memcmp(bytes.data() + at, "OggS", 4) == 0) {
        if (bytes.size() - at < 27) return static_cast<long>(at);
        const size_t segments = bytes[at + 26];
        if (bytes.size() - at < 27 + segments) return static_cast<long>(at);
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) body += bytes[at + 27 + i];
        const size_t end = at + 27 + segments + body;
        if (end > bytes.size()) return static_cast<long>(at);
        at = end;
    }
    return -1;
}

}  // namespace

ClipResult AudioClip::FromOgg(std::string name, std::span<const uint8_t> bytes) {
    auto fail = [&](std::string_view problem) -> ClipResult {
        return {nullptr, fmt::format("{}: {}", name.empty() ? "(unnamed clip)" : name, problem)};
    };
    if (bytes.empty()) return fail("empty file");
    if (bytes.size() > static_cast<size_t>(INT_MAX)) return fail("file too large");
    if (const long cut = CutPage(bytes); cut >= 0)
        return fail(fmt::format("truncated: the Ogg page at byte {} runs past the end of the file ({} bytes)", cut,
                                bytes.size()));
    int error = 0;
    stb_vorbis* v = stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &error, nullptr);
    if (!v) return fail(VorbisProblem(error));

    const stb_vorbis_info info = stb_vorbis_get_info(v);
    if (info.channels < 1 || info.sample_rate == 0) {
        stb_vorbis_close(v);
        return fail("the Vorbis header has no channels or no sample rate");
    }
    const int channels = info.channels >= 2 ? 2 : 1;
    std::vector<int16_t> samples;
    if (const unsigned length = stb_vorbis_stream_length_in_samples(v); length > 0)
        samples.reserve(static_cast<size_t>(length) * static_cast<size_t>(channels));
    short block[4096];
    for (;;) {
        const int frames = stb_vorbis_get_samples_short_interleaved(v, channels, block, 4096);
        if (frames <= 0) break;
        samples.insert(samples.end(), block, block + static_cast<ptrdiff_t>(frames) * channels);
    }
    const int decodeError = stb_vorbis_get_error(v);
    stb_vorbis_close(v);
    if (samples.empty())
        return fail(decodeError != VORBIS__no_error ? VorbisProblem(decodeError) : "the stream holds no audio");
    return FromSamples(std::move(name), std::move(samples), channels, static_cast<int>(info.sample_rate));
}

}  // namespace engine
