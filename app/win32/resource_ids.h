// The numbers under which the Windows program's resource script stores the three bitmaps and the window
// loads them. Read by windres as well as by the C++ compiler, so it holds plain #defines and nothing else.
#pragma once

#define GLYPH_STRIP_BITMAP_ID 102
#define FACE_BITMAP_ID 103
#define BIT_LAMP_BITMAP_ID 104
