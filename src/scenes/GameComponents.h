#pragma once

// Registers the game's component types under their names so that template files can use them.
// Safe to call more than once.
void RegisterGameComponents();
