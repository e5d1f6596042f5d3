#pragma once

#include "core/sync/RunSerial.h"
#include "instruments/sentences/NMEAFilter.h"

#include <cstdint>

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

    // The source's number in this run (RunSerial), never 0 and never
    // another source's: what a sentence's source is known by after it.
    std::uint64_t Serial() const { return m_serial.Value(); }

protected:
    ~CNMEASource() = default;

private:
    RunSerial m_serial;
};
