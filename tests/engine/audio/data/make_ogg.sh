#!/bin/sh
# Regenerates the Ogg Vorbis fixtures from sines made here (needs Debian's vorbis-tools).
# tone440_mono.ogg: 22050 Hz mono, 0.25 s, 440 Hz at peak 0.5.
# tone_stereo.ogg:  22050 Hz stereo, 0.25 s, left 440 Hz at 0.5, right 660 Hz at 0.25.
set -e
cd "$(dirname "$0")"
tmp=$(mktemp -d)
python3 - "$tmp" <<'PY'
import math, struct, sys, wave
def write(path, channels):
    rate, n = 22050, 5512
    with wave.open(path, "wb") as w:
        w.setnchannels(len(channels)); w.setsampwidth(2); w.setframerate(rate)
        frames = bytearray()
        for i in range(n):
            for freq, amp in channels:
                frames += struct.pack("<h", round(32767 * amp * math.sin(2 * math.pi * freq * i / rate)))
        w.writeframes(bytes(frames))
write(sys.argv[1] + "/mono.wav", [(440, 0.5)])
write(sys.argv[1] + "/stereo.wav", [(440, 0.5), (660, 0.25)])
PY
oggenc -Q -q 4 --serial 1 -o tone440_mono.ogg "$tmp/mono.wav"
oggenc -Q -q 4 --serial 2 -o tone_stereo.ogg "$tmp/stereo.wav"
rm -r "$tmp"
