#pragma once
// The one place the renderer includes OpenGL ES 3.0: libGLESv2 on the desktop, WebGL2 in the browser.
// Only renderer sources include this; the host makes a context current before it calls Render.
#include <GLES3/gl3.h>
