#pragma once

#include "core/channels/Listener.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>

class CNMEASource;
class CNMEASentenceType;

// A raw NMEA line, as received from a connection or composed by the
// program, published on its own channel for the connections to send out.
struct CNMEA_Raw {
    static constexpr std::size_t kTextSize = 200;

    // The connection that received the line; nullptr for the program's own.
    CNMEASource* source = nullptr;
    // The sentence with its checksum, CR LF and a terminating NUL.
    char text[kTextSize] = {};
};

// Base of every parsed sentence. Objects are pooled by their sentence type
// and reused for later sentences of that type; a subscriber that keeps one
// beyond OnUpdate takes a reference and releases it when done.
class CNMEASentence {
public:
    explicit CNMEASentence(CNMEASentenceType* type)
        : m_type(type)
    { }
    CNMEASentence(const CNMEASentence&) = delete;
    CNMEASentence& operator=(const CNMEASentence&) = delete;
    virtual ~CNMEASentence() = default;

    // Parses the whole sentence, from its start character, in place (the
    // text is cut into fields). True when the object now holds a valid
    // sentence of its type.
    virtual bool Parse(char* text) = 0;

    CNMEASentenceType* Type() const { return m_type; }

    void AddReference() { ++m_references; }
    // Returns the object to its type's pool when the last reference goes.
    void Release();

    // The connection that received the sentence; nullptr when none did.
    CNMEASource* source = nullptr;

private:
    friend class CNMEASentenceType;

    CNMEASentenceType* m_type;
    CNMEASentence* m_poolNext = nullptr;
    std::uint32_t m_references = 0;
};

// A registered sentence type: where its identifier sits in a sentence, the
// class that parses it, the channel it is published on and the pool of
// parsed objects. Types register themselves at static initialisation in a
// program-wide list, the latest first.
class CNMEASentenceType {
public:
    // `idOffset` is 3 for talker sentences (after "$GP") and 1 for
    // proprietary ones (after "$").
    CNMEASentenceType(CListenerChannel** channel, int idOffset, const char* id);
    CNMEASentenceType(const CNMEASentenceType&) = delete;
    CNMEASentenceType& operator=(const CNMEASentenceType&) = delete;
    virtual ~CNMEASentenceType();

    // A new object of the type's class, bound to this type.
    virtual CNMEASentence* Create() = 0;
    // Publishes a parsed object on the class's channel; returns the stop flag.
    virtual bool Publish(CNMEASentence& sentence) = 0;

    // Whether the sentence (from its start character, `length` characters
    // before its '*') carries this type's identifier.
    bool Matches(const char* sentence, std::size_t length) const;

    // The channel of the type's class; nullptr while nobody listens.
    CListenerChannel* Channel() const { return *m_channel; }

    // An object from the pool, or a new one; nullptr when none can be made.
    CNMEASentence* Acquire();
    void Recycle(CNMEASentence* sentence);

    const char* Id() const { return m_id; }
    CNMEASentenceType* Next() const { return m_next; }
    static CNMEASentenceType* First();

private:
    CNMEASentenceType* m_next;
    int m_idOffset;
    const char* m_id;
    std::size_t m_idLength;
    CNMEASentence* m_pool = nullptr;
    CListenerChannel** m_channel;
};

// The sentence type of a class derived from CNMEASentence, published on
// the channel of Listener<Sentence>.
template <typename Sentence> class TNMEASentenceType final : public CNMEASentenceType {
public:
    TNMEASentenceType(int idOffset, const char* id)
        : CNMEASentenceType(&Listener<Sentence>::Channel(), idOffset, id)
    { }

    CNMEASentence* Create() override { return new (std::nothrow) Sentence(this); }

    bool Publish(CNMEASentence& sentence) override
    {
        return Listener<Sentence>::Publish(static_cast<Sentence&>(sentence));
    }
};

// Lines longer than this, from the start character, are dropped whole.
inline constexpr std::size_t kMaxNMEALineLength = 197;

// Checks a received line (writable, NUL-terminated; noise before the start
// character is skipped), parses it into a pooled object of its type and
// publishes it, then relays the line on the CNMEA_Raw channel when it came
// from a connection and no typed subscriber stopped it. True when anything
// was published.
bool ProcessNMEASentence(char* text, CNMEASource* source);

// Completes the sentence in `raw` (from its start character up to, not
// including, the '*') with its checksum and CR LF and publishes it on the
// CNMEA_Raw channel. A text of more than 194 characters is not sent.
void SendNMEASentence(CNMEA_Raw& raw);
// The same for a sentence given as text; one that does not fit is not sent.
void SendNMEASentence(std::string_view sentence);
