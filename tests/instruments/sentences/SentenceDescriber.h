#pragma once

#include <memory>
#include <string>

// The decoded values of NMEA lines, one line of text per input line, as the
// recorded logs' expectations hold them: the sentence name and its fields
// ("type=..." for an AIS message, "partial" for an AIS fragment before the
// last), or "dropped" when the line publishes nothing. It listens to every
// sentence class while it exists.
class SentenceDescriber {
public:
    SentenceDescriber();
    ~SentenceDescriber();
    SentenceDescriber(const SentenceDescriber&) = delete;
    SentenceDescriber& operator=(const SentenceDescriber&) = delete;

    // Runs the line through the dispatcher and describes what it published.
    std::string Describe(const std::string& line);

private:
    struct Listeners;
    std::unique_ptr<Listeners> m_listeners;
};
