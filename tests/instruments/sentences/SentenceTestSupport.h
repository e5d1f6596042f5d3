#pragma once

#include "core/channels/Listener.h"
#include "instruments/connections/DataConnection.h"
#include "instruments/sentences/NMEASentence.h"

#include <cstdio>
#include <string>
#include <vector>

namespace ostrel::test {

// The sentence with "*hh" appended.
inline std::string WithChecksum(const std::string& body)
{
    unsigned checksum = 0;
    for (std::size_t i = 1; i < body.size(); ++i)
        checksum ^= static_cast<unsigned char>(body[i]);
    char suffix[4];
    std::snprintf(suffix, sizeof suffix, "*%02X", checksum);
    return body + suffix;
}

// Runs a line through the dispatcher from a writable copy.
inline bool Feed(const std::string& line, CDataConnection* source = nullptr)
{
    std::vector<char> text(line.begin(), line.end());
    text.push_back('\0');
    return ProcessNMEASentence(text.data(), source);
}

// Runs a sentence given without its checksum through the dispatcher.
inline bool FeedBody(const std::string& body, CDataConnection* source = nullptr)
{
    return Feed(WithChecksum(body), source);
}

// Keeps a reference to the last sentence of type T it received, as a
// subscriber that looks at a sentence after OnUpdate must.
template <typename T> class LastSentence final : public Listener<T> {
public:
    ~LastSentence() { Drop(); }

    void OnUpdate(T& sentence) override
    {
        Drop();
        sentence.AddReference();
        m_last = &sentence;
        ++received;
    }

    const T* operator->() const { return m_last; }
    const T* get() const { return m_last; }

    void Drop()
    {
        if (m_last)
            m_last->Release();
        m_last = nullptr;
    }

    int received = 0;

private:
    T* m_last = nullptr;
};

// Collects the raw lines published for the connections.
class RawLines final : public Listener<CNMEA_Raw> {
public:
    void OnUpdate(CNMEA_Raw& raw) override
    {
        lines.emplace_back(raw.text);
        sources.push_back(raw.source);
    }

    std::vector<std::string> lines;
    std::vector<CNMEASource*> sources;
};

} // namespace ostrel::test
