#pragma once

#include <cstdint>

// A number naming one object for the whole run: each object takes the next
// one at its construction (a copy is another object and takes its own; an
// object assigned over keeps its own), and no number is given twice. What
// keeps an object over a wait (an open menu, a row, a pending request) keeps
// its number and finds the object again through its owner, so it can never
// find another object that took the address of one that went.
class RunSerial {
public:
    RunSerial();
    RunSerial(const RunSerial&);
    RunSerial& operator=(const RunSerial&) { return *this; }

    std::uint64_t Value() const { return m_value; }

private:
    std::uint64_t m_value;
};
