#pragma once

// The browser build's probe of the running game for the page's tests and benchmarks
// (WebProbe.cpp): the frame loop reports how long each frame's work took.
void RecordFrameTime(double milliseconds);
