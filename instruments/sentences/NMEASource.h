#pragma once

#include "instruments/sentences/NMEAFilter.h"

// Where received lines come from, as the dispatcher sees it: an identity
// that travels with every sentence, and the input filter every received
// sentence must pass. The data connections derive from it.
class CNMEASource {
public:
    CNMEASource() = default;
    CNMEASource(const CNMEASource&) = delete;
    CNMEASource& operator=(const CNMEASource&) = delete;

    // Checked by the dispatcher, starting from "accept".
    NMEAFilter inputFilter;
    // Set by a connection that replays recorded data: its fixes are simulated.
    bool isSimulation = false;

protected:
    ~CNMEASource() = default;
};
