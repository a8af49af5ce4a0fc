// Start-up measurements (scripts/bench-player.sh): the wall-clock time of a program's first
// paint, written where the start-up benchmark looks for it. Nimbra's control writes it for
// its first movie frame; the benchmark's reference windows for their first paint.
#pragma once

// Writes the time, in Unix seconds, once per process to the file VELDRIN_FIRST_FRAME_FILE
// names; does nothing when it is unset.
void WriteFirstPaintStamp();
