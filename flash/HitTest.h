// Point-in-character tests for the mouse: which shapes a stage point falls in, by the same
// fill rule the renderer fills with. Buttons test their hit-state records with these.
#pragma once
#include "flash/Movie.h"
#include "flash/Types.h"

namespace flash {

struct Clip;

// Whether `p` (in the shape's own twips) lies inside any of its fills. Curves are
// flattened; strokes are not part of the area.
bool shapeContains(const ShapeDef& shape, PointF p);

// Whether `ch`, drawn through `toStage`, covers the stage point `p` (twips). A sprite counts
// with its first frame's placements; a button with its hit-state records. `nesting` bounds
// the recursion through sprites and buttons.
bool characterContains(const Movie& movie, const Character& ch, const Matrix& toStage, PointF p,
                       uint16_t ratio = 0, int nesting = 0);

// Whether `clip` as it is now (its drawing, and what its list holds at this moment) covers
// the stage point `p`; `toStage` is its world matrix. Text fields count by their box.
bool liveClipContains(const Movie& movie, const Clip& clip, const Matrix& toStage, PointF p,
                      int nesting = 0);

// The hit area of a button placed through `toStage`.
bool buttonContains(const Movie& movie, const ButtonChar& button, const Matrix& toStage, PointF p,
                    int nesting = 0);

}  // namespace flash
