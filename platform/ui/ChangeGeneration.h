#pragma once

#include <cstdint>

namespace nimbrel::ui {

// Every change to anything the page shows bumps one counter, so the hub compares the view tree
// with what it last sent only after turns that changed something. Main thread only.
std::uint64_t changeGeneration();
void noteChange();

// View ids, unique for the application's life; a new Application starts again from 1 so that
// recorded protocol transcripts do not depend on what ran before.
int nextViewId();
void resetViewIds();

}

namespace nimbrel::ui {

// Serial numbers telling animations apart (a replaced animation's end timer finds a newer one).
std::uint64_t nextAnimationSerial();

}
