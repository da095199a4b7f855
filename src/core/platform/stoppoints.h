#pragma once

// Named moments in the work on shared files at which a test can stop this
// process: with VELLUM_TEST_STOP_AT set to a point's name, the process stops
// itself (as SIGSTOP does) the first time it reaches that point. The test
// then kills it at exactly that moment, or lets another copy work meanwhile
// and lets it go on. Without the variable a point does nothing.
//
// The points: "archive-written" (a new revision's archive is complete under
// its hidden name), "project-saved" (the project file was just replaced),
// "trash" (something is about to go into the trash), "archive-replace" (an
// archive updated in place is about to take its name).

void StopPoint(const char* name);
