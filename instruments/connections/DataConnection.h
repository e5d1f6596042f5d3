#pragma once

#include "instruments/sentences/NMEAFilter.h"

// A source of NMEA lines. What the sentence dispatcher needs of it so far:
// its identity, which travels with every sentence it received, and its
// input filter, which every received sentence must pass.
class CDataConnection {
public:
    CDataConnection() = default;
    CDataConnection(const CDataConnection&) = delete;
    CDataConnection& operator=(const CDataConnection&) = delete;
    virtual ~CDataConnection() = default;

    // Checked by the dispatcher, starting from "accept".
    NMEAFilter inputFilter;
};
