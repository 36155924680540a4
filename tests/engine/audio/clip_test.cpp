// Clips: the WAV reader, the Ogg Vorbis decoder, clips from samples and from files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace engine {
namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian, low byte first, as WAV fields are stored; bits above the sixteenth are dropped.
// 0x1234 becomes 34 12.
void Put16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// The low half goes first, so all four bytes are little-endian: 44100 (0xAC44) becomes 44 AC 00
// 00.
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// A chunk as a writer would lay it out; `declared` lets a case lie about the size.
Bytes Chunk(const char* id, const Bytes& body, int64_t declared = -1) {
    // Exactly four characters are copied, without the terminator, so a shorter id needs padding,
    // as "fmt " has.
    Bytes b(id, id + 4);
    // A negative `declared` means the real body size. The parameter is 64 bits wide, so each
    // 32-bit size can still be asked for.
    Put32(b, declared < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(declared));
    b.insert(b.end(), body.begin(), body.end());
    // The pad byte keeps the next chunk on an even offset and is not counted in the size: the
    // five-byte LIST body declares 5 but takes 8 + 5 + 1 = 14 bytes.
    if (body.size() % 2) b.push_back(0);
    return b;
}

// Builds the 16-byte format chunk. A negative blockAlign is worked out from the other fields, so
// two channels of 16 bits give 4; a case passes its own value to break that match or where the sum
// has no meaning.
Bytes Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, int blockAlign = -1) {
    const uint16_t align =
        blockAlign < 0 ? static_cast<uint16_t>(channels * bits / 8) : static_cast<uint16_t>(blockAlign);
    Bytes b;
    Put16(b, tag);
    Put16(b, channels);
    Put32(b, rate);
    // The byte rate follows the align actually written, so a case with a wrong align still has
    // these two fields agreeing.
    Put32(b, rate * align);
    Put16(b, align);
    Put16(b, bits);
    return Chunk("fmt ", b);
}

Bytes Riff(const std::vector<Bytes>& chunks, const char* form = "WAVE") {
    Bytes body(form, form + 4);
    for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
    Bytes b{'R', 'I', 'F', 'F'};
    // The RIFF size covers the form and the chunks but not the eight bytes before them. A 16-byte
    // fmt and an 8-byte data chunk give 4 + 24 + 16 = 44, in a file of 52 bytes.
    Put32(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

Bytes Pcm16(const std::vector<int16_t>& samples) {
    Bytes b;
    // The cast keeps the two's complement bits, so -32768 is written as 00 80.
    for (int16_t s : samples) Put16(b, static_cast<uint16_t>(s));
    return b;
}

// ---- WAV: what a good file decodes to

struct ValidWav {
    // Also the name of the generated test, so it must be unique and hold only letters, digits and
    // underscores.
    const char* label;
    uint16_t channels;
    uint16_t bits;
    // The raw body of the data chunk; `expected` holds the 16-bit samples it decodes to, with
    // channels interleaved.
    Bytes data;
    std::vector<int16_t> expected;
};

// GoogleTest finds this overload by the argument's namespace and prints the label where it would
// otherwise dump the struct.
void PrintTo(const ValidWav& c, std::ostream* os) { *os << c.label; }

class WavValid : public testing::TestWithParam<ValidWav> {};

TEST_P(WavValid, DecodesSamplesChannelsAndRate) {
    const ValidWav& c = GetParam();
    const ClipResult r =
        AudioClip::FromWav("good.wav", Riff({Fmt(1, c.channels, 22050, c.bits), Chunk("data", c.data)}));
    // Fatal, because the lines below dereference the clip, which is null in a refused result.
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.clip->name(), "good.wav");
    EXPECT_EQ(r.clip->channels(), c.channels);
    EXPECT_EQ(r.clip->sampleRate(), 22050);
    EXPECT_EQ(r.clip->samples(), c.expected);
    // A frame is one sample for each channel, so the four samples of Stereo16 make two frames.
    EXPECT_EQ(r.clip->frameCount(), static_cast<int>(c.expected.size()) / c.channels);
    EXPECT_FLOAT_EQ(r.clip->duration(), static_cast<float>(r.clip->frameCount()) / 22050.0f);
}

// Eight-bit values widen as (byte - 128) * 256: 0 gives -32768 and 255 gives 127 * 256 = 32512, so
// the top of the 16-bit range is not reached. Sixteen-bit values must come through unchanged.
INSTANTIATE_TEST_SUITE_P(Formats, WavValid,
                         testing::Values(
                             // 8-bit WAV is unsigned with 128 as silence.
                             ValidWav{"Mono8", 1, 8, {0, 128, 255}, {-32768, 0, 32512}},
                             ValidWav{"Stereo8", 2, 8, {0, 255, 128, 128}, {-32768, 32512, 0, 0}},
                             ValidWav{"Mono16", 1, 16, Pcm16({-32768, 0, 32767, 1234}), {-32768, 0, 32767, 1234}},
                             ValidWav{"Stereo16", 2, 16, Pcm16({100, -100, 2000, -2000}), {100, -100, 2000, -2000}}),
                         [](const testing::TestParamInfo<ValidWav>& info) { return std::string(info.param.label); });

// The unknown chunk sits between fmt and data, so the reader has to step over it to find the
// samples.
TEST(Wav, SkipsOtherChunksIncludingOddSizedOnes) {
    // An odd-sized chunk is followed by a pad byte; missing it would misread the data chunk.
    const Bytes list = Chunk("LIST", {'I', 'N', 'F', 'O', 'x'});
    const ClipResult r =
        AudioClip::FromWav("tagged.wav", Riff({Fmt(1, 1, 8000, 16), list, Chunk("data", Pcm16({7, -7}))}));
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.clip->samples(), (std::vector<int16_t>{7, -7}));
}

// With tag 0xFFFE the real format is named by the sub-format further on, so the reader must look
// there before it accepts or refuses the file. The chunk is built by hand because Fmt stops after
// 16 bytes.
TEST(Wav, ReadsExtensibleFormatWithPcmSubFormat) {
    Bytes ext;
    Put16(ext, 0xFFFE);
    Put16(ext, 2);
    Put32(ext, 44100);
    // Byte rate: two channels of two bytes make 4 bytes a frame, the block align written next.
    Put32(ext, 44100 * 4);
    Put16(ext, 4);
    Put16(ext, 16);
    Put16(ext, 22);  // extension size
    Put16(ext, 16);  // valid bits
    Put32(ext, 3);   // channel mask: front left and right
    Put16(ext, 1);   // sub-format GUID begins with the PCM tag
    // The other 14 bytes of the 16-byte GUID whose first two are the tag just written. With them
    // the extension is 2 + 4 + 16 = 22 bytes, as declared, and the whole body 40.
    const uint8_t guidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    ext.insert(ext.end(), guidTail, guidTail + 14);
    const ClipResult r = AudioClip::FromWav("ext.wav", Riff({Chunk("fmt ", ext), Chunk("data", Pcm16({1, 2, 3, 4}))}));
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.clip->channels(), 2);
    EXPECT_EQ(r.clip->sampleRate(), 44100);
    EXPECT_EQ(r.clip->frameCount(), 2);
}

// ---- WAV: what a bad file is told off for

struct BadWav {
    const char* label;
    // A function, so the bytes are built inside the test that uses them and not while the tests
    // are being registered.
    std::function<Bytes()> bytes;
    // Looked for anywhere in the error, so a row may give just the part of the message that
    // matters.
    const char* problem;
};

void PrintTo(const BadWav& c, std::ostream* os) { *os << c.label; }

class WavBad : public testing::TestWithParam<BadWav> {};

TEST_P(WavBad, IsRefusedNamingFileAndProblem) {
    const BadWav& c = GetParam();
    const ClipResult r = AudioClip::FromWav("sounds/bad.wav", c.bytes());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.clip, nullptr);
    // A search from the end limited to position 0 matches only there, which makes this a "starts
    // with" check.
    EXPECT_EQ(r.error.rfind("sounds/bad.wav: ", 0), 0u) << r.error;
    EXPECT_NE(r.error.find(c.problem), std::string::npos) << r.error;
}

// Four samples, 8 bytes. The sizes quoted in the expected messages below depend on this length.
const Bytes kData16 = Pcm16({1, 2, 3, 4});

// Some rows could be faulted on more than one count, and the expected text fixes which is
// reported. FloatFormat has 32 bits and Adpcm 4, yet both must be refused for their format and not
// their depth; ShortFmt is all zeros but must be refused for its length.
INSTANTIATE_TEST_SUITE_P(
    Problems, WavBad,
    testing::Values(BadWav{"Empty", [] { return Bytes{}; }, "no RIFF/WAVE header"},
                    BadWav{"WrongMagic",
                           [] {
                               Bytes b = Riff({Fmt(1, 1, 8000, 16), Chunk("data", kData16)});
                               // Spoils the last letter of RIFF and leaves the rest of the file
                               // valid.
                               b[3] = 'X';
                               return b;
                           },
                           "no RIFF/WAVE header"},
                    BadWav{"RiffButNotWave", [] { return Riff({Chunk("data", kData16)}, "AVI "); },
                           "RIFF form is not WAVE"},
                    BadWav{"HeaderCutShort", [] { return Bytes{'R', 'I', 'F', 'F', 4, 0}; }, "truncated"},
                    BadWav{"TruncatedData",
                           [] {
                               Bytes b = Riff({Fmt(1, 1, 8000, 16), Chunk("data", kData16)});
                               // Three bytes off the end leave 8 - 3 = 5 of the data, while both
                               // size fields still state the full length.
                               b.resize(b.size() - 3);
                               return b;
                           },
                           "truncated: data chunk declares 8 bytes but only 5 remain"},
                    BadWav{"TruncatedFmt",
                           [] {
                               Bytes b = Riff({Fmt(1, 1, 8000, 16)});
                               // The chunk header survives with its declared 16, but only 10 bytes
                               // of the body are left.
                               b.resize(b.size() - 6);
                               return b;
                           },
                           "truncated: chunk 'fmt ' declares 16 bytes"},
                    BadWav{"ChunkHeaderCut",
                           [] {
                               Bytes b = Riff({Fmt(1, 1, 8000, 16)});
                               // Two bytes cannot hold an eight-byte chunk header. No data chunk
                               // has been found yet, so this is an error, unlike the two stray
                               // bytes after a complete file in the trailing junk test.
                               b.push_back('d');
                               b.push_back('a');
                               return b;
                           },
                           "truncated: chunk header"},
                    BadWav{"FloatFormat",
                           [] {
                               return Riff({Fmt(3, 1, 8000, 32), Chunk("data", kData16)});
                           },
                           "unsupported format: IEEE float"},
                    BadWav{"Adpcm",
                           [] {
                               // The align is given because one channel of 4 bits would work out
                               // as 4 / 8 = 0.
                               return Riff({Fmt(2, 1, 8000, 4, 256), Chunk("data", kData16)});
                           },
                           "unsupported format: Microsoft ADPCM"},
                    BadWav{"UnknownTag",
                           [] {
                               return Riff({Fmt(0x1234, 1, 8000, 16), Chunk("data", kData16)});
                           },
                           "unsupported format: format tag 0x1234"},
                    BadWav{"Bits24",
                           [] {
                               // Six bytes are two whole 3-byte frames, so the depth is the only
                               // thing to refuse.
                               return Riff({Fmt(1, 1, 8000, 24), Chunk("data", Bytes(6, 0))});
                           },
                           "unsupported bit depth 24"},
                    BadWav{"SixChannels",
                           [] {
                               // Twelve bytes are one whole frame of six 16-bit channels, which
                               // leaves the channel count as the only problem.
                               return Riff({Fmt(1, 6, 8000, 16), Chunk("data", Bytes(12, 0))});
                           },
                           "unsupported channel count 6"},
                    BadWav{"ZeroRate",
                           [] {
                               return Riff({Fmt(1, 1, 0, 16), Chunk("data", kData16)});
                           },
                           "implausible sample rate 0"},
                    BadWav{"BadBlockAlign",
                           [] {
                               // Two channels of 16 bits need an align of 4.
                               return Riff({Fmt(1, 2, 8000, 16, 2), Chunk("data", kData16)});
                           },
                           "block align 2 does not match 2 channel(s) of 16 bits"},
                    BadWav{"ShortFmt",
                           [] {
                               return Riff({Chunk("fmt ", Bytes(14, 0)), Chunk("data", kData16)});
                           },
                           "fmt chunk is 14 bytes"},
                    BadWav{"NoFmt", [] { return Riff({Chunk("data", kData16)}); }, "missing fmt chunk"},
                    BadWav{"NoData", [] { return Riff({Fmt(1, 1, 8000, 16)}); }, "missing data chunk"},
                    BadWav{"EmptyData",
                           [] {
                               return Riff({Fmt(1, 1, 8000, 16), Chunk("data", {})});
                           },
                           "data chunk is empty"},
                    BadWav{"PartialFrame",
                           [] {
                               // At 4 bytes a frame, six bytes are one and a half frames.
                               return Riff({Fmt(1, 2, 8000, 16), Chunk("data", Bytes(6, 0))});
                           },
                           "data chunk of 6 bytes is not a whole number of 4-byte frames"},
                    BadWav{"TwoDataChunks",
                           [] {
                               return Riff({Fmt(1, 1, 8000, 16), Chunk("data", kData16), Chunk("data", kData16)});
                           },
                           "more than one data chunk"}),
    [](const testing::TestParamInfo<BadWav>& info) { return std::string(info.param.label); });

// The RIFF size was written before the two bytes were added, so they lie beyond the declared end
// and must not change the four frames.
TEST(Wav, TrailingJunkAfterACompleteFileIsIgnored) {
    Bytes b = Riff({Fmt(1, 1, 8000, 16), Chunk("data", kData16)});
    b.push_back(0);
    b.push_back(0);
    const ClipResult r = AudioClip::FromWav("junk.wav", b);
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.clip->frameCount(), 4);
}

// ---- Ogg Vorbis

Bytes ReadFixture(const char* file) {
    // A file that cannot be opened gives an empty result and no failure here, so the decoding
    // tests check for that first and name the missing fixture.
    const std::string path = std::string(GRAZE_AUDIO_TEST_DATA) + "/" + file;
    Bytes bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        // An int, so that a byte of 0xFF stays different from EOF.
        int c;
        while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
    }
    return bytes;
}

// The loudest sample of one channel, as a share of full scale. It starts at the channel's own
// index and steps a whole frame at a time through the interleaved samples. The channel must be
// below the clip's channel count.
float Peak(const AudioClip& clip, int channel) {
    int peak = 0;
    for (size_t i = static_cast<size_t>(channel); i < clip.samples().size(); i += static_cast<size_t>(clip.channels()))
        peak = std::max(peak, std::abs(static_cast<int>(clip.samples()[i])));
    // 16384 gives about 0.5; a sample of -32768 would come out just above 1.
    return static_cast<float>(peak) / 32767.0f;
}

// Upward zero crossings per second: the frequency of a clean sine.
float Frequency(const AudioClip& clip, int channel) {
    int crossings = 0;
    const auto& s = clip.samples();
    const size_t step = static_cast<size_t>(clip.channels());
    // Starts one frame in, since each sample is compared with the one before it in the same
    // channel. Zero counts as the upper side, so a wave passing exactly through zero is counted
    // once.
    for (size_t i = static_cast<size_t>(channel) + step; i < s.size(); i += step)
        if (s[i - step] < 0 && s[i] >= 0) ++crossings;
    return static_cast<float>(crossings) / clip.duration();
}

TEST(Ogg, DecodesMonoFixture) {
    const Bytes bytes = ReadFixture("tone440_mono.ogg");
    ASSERT_FALSE(bytes.empty()) << "missing fixture tone440_mono.ogg";
    const ClipResult r = AudioClip::FromOgg("tone440_mono.ogg", bytes);
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.clip->channels(), 1);
    EXPECT_EQ(r.clip->sampleRate(), 22050);
    // About a quarter of a second: 22050 / 4 = 5512.5. The margin is 64 frames, near 3 ms.
    EXPECT_NEAR(r.clip->frameCount(), 5512, 64);
    EXPECT_NEAR(Peak(*r.clip, 0), 0.5f, 0.05f);
    // Over a quarter of a second, one crossing more or less moves the result by about 4 Hz, so 12
    // Hz allows for roughly three.
    EXPECT_NEAR(Frequency(*r.clip, 0), 440.0f, 12.0f);
}

TEST(Ogg, DecodesStereoFixtureKeepingChannelsApart) {
    const Bytes bytes = ReadFixture("tone_stereo.ogg");
    ASSERT_FALSE(bytes.empty()) << "missing fixture tone_stereo.ogg";
    // Goes through FromBytes, so the choice of the Ogg decoder is tested along with the decoding.
    const ClipResult r = AudioClip::FromBytes("tone_stereo.ogg", bytes);
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.clip->channels(), 2);
    // The channels differ in both loudness and pitch, so swapping or mixing them fails these
    // checks.
    EXPECT_NEAR(Peak(*r.clip, 0), 0.5f, 0.05f);
    EXPECT_NEAR(Peak(*r.clip, 1), 0.25f, 0.04f);
    EXPECT_NEAR(Frequency(*r.clip, 0), 440.0f, 12.0f);
    EXPECT_NEAR(Frequency(*r.clip, 1), 660.0f, 12.0f);
}

struct BadOgg {
    const char* label;
    // Run inside the test, so rows that cut a fixture read it only then.
    std::function<Bytes()> bytes;
    const char* problem;
};

void PrintTo(const BadOgg& c, std::ostream* os) { *os << c.label; }

class OggBad : public testing::TestWithParam<BadOgg> {};

TEST_P(OggBad, IsRefusedNamingFileAndProblem) {
    const BadOgg& c = GetParam();
    const ClipResult r = AudioClip::FromOgg("music/bad.ogg", c.bytes());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error.rfind("music/bad.ogg: ", 0), 0u) << r.error;
    EXPECT_NE(r.error.find(c.problem), std::string::npos) << r.error;
}

// WavBytes is a valid WAV, but FromOgg is called directly and must refuse it; only FromBytes
// chooses a decoder by content.
INSTANTIATE_TEST_SUITE_P(
    Problems, OggBad,
    testing::Values(BadOgg{"Empty", [] { return Bytes{}; }, "empty file"},
                    BadOgg{"Garbage", [] { return Bytes(200, 0x5A); }, "not an Ogg stream"},
                    BadOgg{"WavBytes",
                           [] {
                               return Riff({Fmt(1, 1, 8000, 16), Chunk("data", kData16)});
                           },
                           "not an Ogg stream"},
                    // Cut inside the setup header, before any audio.
                    BadOgg{"CutInHeaders",
                           [] {
                               Bytes b = ReadFixture("tone440_mono.ogg");
                               // The minimum keeps a missing fixture empty where a plain resize
                               // would fill it with zeros. Byte 120 falls inside the page that
                               // starts at 58, and both numbers in the message belong to this
                               // fixture, so replacing the file can change them.
                               b.resize(std::min<size_t>(b.size(), 120));
                               return b;
                           },
                           "truncated: the Ogg page at byte 58 runs past the end of the file (120 bytes)"},
                    // Cut among the audio pages: refused like a cut WAV rather than played short.
                    BadOgg{"CutInAudio",
                           [] {
                               Bytes b = ReadFixture("tone440_mono.ogg");
                               // Keeps the first three quarters. The page that gets cut depends on
                               // the file, so the expected text stops before the offset.
                               b.resize(b.size() * 3 / 4);
                               return b;
                           },
                           "truncated: the Ogg page at byte"}),
    [](const testing::TestParamInfo<BadOgg>& info) { return std::string(info.param.label); });

// ---- clips from samples, from bytes, from files

TEST(ClipFromSamples, RefusesWhatCannotBePlayed) {
    struct Case {
        std::vector<int16_t> samples;
        int channels;
        int rate;
        const char* problem;
    };
    // Each row breaks one rule only: three samples do make a whole 3-channel frame, so the first
    // fails on its channel count alone, while in the last 3 samples over 2 channels leave one
    // over.
    const Case cases[] = {
        {{1, 2, 3}, 3, 8000, "unsupported channel count 3"},
        {{1, 2}, 1, 0, "sample rate 0 is not positive"},
        {{}, 1, 8000, "no samples"},
        {{1, 2, 3}, 2, 8000, "3 samples do not make whole 2-channel frames"},
    };
    for (const Case& c : cases) {
        const ClipResult r = AudioClip::FromSamples("gen", c.samples, c.channels, c.rate);
        // Not fatal, so the remaining rows still run; the clip is not touched.
        EXPECT_FALSE(r);
        EXPECT_NE(r.error.find(std::string("gen: ") + c.problem), std::string::npos) << r.error;
    }
}

// Values are clamped to -1..1, then scaled by 32767 and rounded: 0.5 gives 16383.5, stored as
// 16384, and 3 ends as 32767. The scale is the same both ways, so -1 gives -32767 and not -32768.
// NaN has no place in the range and must become silence.
TEST(ClipFromFloats, ClampsAndScalesToSixteenBits) {
    const float in[] = {0.0f, 1.0f, -1.0f, 0.5f, 3.0f, -7.0f, std::nanf("")};
    const ClipResult r = AudioClip::FromFloats("floats", in, 1, 8000);
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.clip->samples(), (std::vector<int16_t>{0, 32767, -32767, 16384, 32767, -32767, 0}));
}

// The names "a" and "b" have no extension, so only the content can decide the format.
TEST(ClipFromBytes, ToldApartByTheirFirstBytes) {
    const ClipResult wav = AudioClip::FromBytes("a", Riff({Fmt(1, 1, 8000, 16), Chunk("data", kData16)}));
    EXPECT_TRUE(wav) << wav.error;
    const ClipResult ogg = AudioClip::FromBytes("b", ReadFixture("tone440_mono.ogg"));
    EXPECT_TRUE(ogg) << ogg.error;
    // The name serves the message here; the refusal comes from the first bytes.
    const ClipResult other = AudioClip::FromBytes("c.mp3", Bytes{'I', 'D', '3', 4, 0, 0});
    EXPECT_FALSE(other);
    EXPECT_EQ(other.error, "c.mp3: not a WAV or Ogg Vorbis file (starts with neither \"RIFF\" nor \"OggS\")");
}

TEST(ClipFromFile, LoadsAndNamesTheClipAfterThePath) {
    const std::string path = testing::TempDir() + "graze_clip_test.wav";
    // Eight-bit mono, so the two data bytes are two frames.
    const Bytes b = Riff({Fmt(1, 1, 8000, 8), Chunk("data", {128, 255})});
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(b.data(), 1, b.size(), f);
    // Closed before loading, so that the buffered bytes have reached the file.
    std::fclose(f);
    const ClipResult r = AudioClip::FromFile(path);
    // Removed before the checks, so a failed one leaves no file behind; the result is already in
    // memory.
    std::remove(path.c_str());
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.clip->name(), path);
    EXPECT_EQ(r.clip->frameCount(), 2);
}

TEST(ClipFromFile, MissingFileNamesThePath) {
    const ClipResult r = AudioClip::FromFile("/no/such/folder/pop.wav");
    ASSERT_FALSE(r);
    // Only the start is compared, which leaves room for more detail after it.
    EXPECT_EQ(r.error.rfind("/no/such/folder/pop.wav: cannot open the file", 0), 0u) << r.error;
}

}  // namespace
}  // namespace engine
