// The faces of the standard controls in the classic look: 3-D edges in the system colours,
// check marks, radio circles, group frames, arrow boxes and scroll bars. Each control class
// paints through these, so every class shows one shape wherever it stands.
#pragma once

#include "win/controls.h"
#include "win/paint.h"
#include "win/window.h"

namespace plat::ui {

// A raised two-pixel edge (push buttons, arrow boxes, thumbs); pushed, a flat shadow frame.
void DrawRaisedEdge(HDC dc, const RECT& r, bool pushed);
// A sunken two-pixel edge (edits, lists, combo fields, check boxes).
void DrawSunkenEdge(HDC dc, const RECT& r);

// A push button: face, edge, its text centred; a default button has a dark outer frame.
void DrawPushButtonFace(HDC dc, RECT r, bool pushed, bool isDefault);

// The 13 x 13 box of a check box at `box`'s top left, with its tick or its grey fill.
void DrawCheckBoxMark(HDC dc, const RECT& box, UINT check, bool disabled);
// The 12 x 12 circle of a radio button at `box`'s top left, with its dot when checked.
void DrawRadioMark(HDC dc, const RECT& box, bool checked, bool disabled);

// A group box's etched frame, its top line through the middle of the caption's line, with a
// gap of `captionWidth` pixels from x = 8 where the caption stands.
void DrawGroupFrame(HDC dc, const RECT& r, int captionHeight, int captionWidth);

enum class Arrow { Up, Down, Left, Right };
// A raised box with a triangle pointing the arrow's way (grey when disabled).
void DrawArrowBox(HDC dc, const RECT& r, Arrow arrow, bool pushed, bool disabled);

// A scroll bar in `r`: its two arrow boxes of `arrow` pixels, the track in the scroll-bar
// colour and the thumb (none when thumbSize is 0 or the bar is disabled).
void DrawScrollBarFace(HDC dc, const RECT& r, bool vertical, int arrow, int thumbStart, int thumbSize,
                       bool disabled);
// A vertical scroll bar at the right of `r` for `total` rows of which `shown` show from
// `top`; `r` keeps what is left of it for the rows. Nothing is drawn when all rows show.
void DrawOverflowBar(HDC dc, RECT& r, int total, int shown, int top);

// A drop-down combo's selection field: the sunken edge, the face and the arrow box at the
// right end. Answers the rectangle inside where the selection is drawn.
RECT DrawDropDownFace(HDC dc, const RECT& field, bool disabled, bool dropped);

}  // namespace plat::ui
