#pragma once

#include "instruments/sentences/NMEASource.h"

// A source of NMEA lines. What the sentence dispatcher needs of it so far is
// its identity and its input filter, both in CNMEASource.
class CDataConnection : public CNMEASource {
public:
    CDataConnection() = default;
    CDataConnection(const CDataConnection&) = delete;
    CDataConnection& operator=(const CDataConnection&) = delete;
    virtual ~CDataConnection() = default;
};
