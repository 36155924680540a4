#pragma once
// The UI in one include: canvases, rect transforms, images, texts, buttons, sprites, fonts, the
// UI system and the UI tweens. See ui_system.h for how the pieces meet.
#include "engine/ui/atlas.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_tweens.h"
#include "engine/ui/vector_sprites.h"
