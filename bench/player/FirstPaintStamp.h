// The wall-clock time of a program's first paint, written where the start-up benchmark
// looks for it (the same stamp Nimbra writes for its first movie frame).
#pragma once

// Writes the time once per process to the file VELDRIN_FIRST_FRAME_FILE names; does
// nothing when it is unset.
void WriteFirstPaintStamp();
