#pragma once
// Internal: the OpenAL headers for this module's sources. Emscripten ships only al.h and alc.h;
// the loopback extension exists only in OpenAL Soft on the desktop.
#include <AL/al.h>
#include <AL/alc.h>
#include <glm/vec3.hpp>

#ifndef __EMSCRIPTEN__
#include <AL/alext.h>
#define GRAZE_AL_LOOPBACK 1
#endif

namespace engine {

// The engine looks down +Z with +X on the right; OpenAL looks down -Z with +X on the right.
inline void ToAl(const glm::vec3& p, float out[3]) {
    out[0] = p.x;
    out[1] = p.y;
    out[2] = -p.z;
}

}  // namespace engine
