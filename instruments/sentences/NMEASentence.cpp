#include "instruments/sentences/NMEASentence.h"

#include "core/registry/RegistryList.h"
#include "instruments/sentences/NMEASource.h"

#include <cstring>

namespace {

// Head of the registry; constant-initialised, so types registering from
// static constructors in any order find it ready.
CNMEASentenceType* g_firstType = nullptr;

// The longest text before the '*', so that the line with its checksum is
// kMaxNMEALineLength characters at the most.
constexpr std::size_t kMaxBodyLength = kMaxNMEALineLength - 3;

// Checksum digits are upper-case hexadecimal; anything else counts as 0.
unsigned ChecksumDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned>(c - 'A' + 10);
    return 0;
}

CNMEASentenceType* FindSentenceType(const char* sentence, std::size_t length)
{
    for (CNMEASentenceType* type = CNMEASentenceType::First(); type; type = type->Next()) {
        if (type->Matches(sentence, length))
            return type;
    }
    return nullptr;
}

// Parses the sentence into a pooled object of its type and publishes it on
// the type's channel, which has subscribers. Returns whether it was
// published; `stopped` tells whether a subscriber set the stop flag.
bool PublishTyped(CNMEASentenceType& type, char* sentence, CNMEASource* source, bool& stopped)
{
    CNMEASentence* parsed = type.Acquire();
    if (!parsed)
        return false;
    parsed->AddReference();
    parsed->source = source;
    bool published = false;
    if (parsed->Parse(sentence)) {
        stopped = type.Publish(*parsed);
        published = true;
    }
    parsed->Release();
    return published;
}

} // namespace

void CNMEASentence::Release()
{
    if (m_references > 0 && --m_references == 0)
        m_type->Recycle(this);
}

CNMEASentenceType::CNMEASentenceType(CListenerChannel** channel, int idOffset, const char* id)
    : m_next(g_firstType)
    , m_idOffset(idOffset)
    , m_id(id)
    , m_idLength(std::strlen(id))
    , m_channel(channel)
{
    g_firstType = this;
}

CNMEASentenceType::~CNMEASentenceType()
{
    while (CNMEASentence* pooled = m_pool) {
        m_pool = pooled->m_poolNext;
        delete pooled;
    }
    registry::Unlink(g_firstType, this, &CNMEASentenceType::m_next);
}

bool CNMEASentenceType::Matches(const char* sentence, std::size_t length) const
{
    return m_idOffset + m_idLength <= length && std::memcmp(sentence + m_idOffset, m_id, m_idLength) == 0;
}

CNMEASentence* CNMEASentenceType::Acquire()
{
    CNMEASentence* sentence = m_pool;
    if (sentence) {
        m_pool = sentence->m_poolNext;
        sentence->m_poolNext = nullptr;
        return sentence;
    }
    return Create();
}

void CNMEASentenceType::Recycle(CNMEASentence* sentence)
{
    sentence->source = nullptr;
    sentence->m_poolNext = m_pool;
    m_pool = sentence;
}

CNMEASentenceType* CNMEASentenceType::First()
{
    return g_firstType;
}

bool ProcessNMEASentence(char* text, CNMEASource* source)
{
    char* start = text;
    while (*start && *start != '$' && *start != '!')
        ++start;
    if (!*start)
        return false;

    // `length` counts up to the '*'; the scan stops where the line with its
    // two checksum digits would be too long, whatever follows.
    unsigned checksum = 0;
    std::size_t length = 1;
    for (; length <= kMaxBodyLength && start[length] && start[length] != '*'; ++length)
        checksum ^= static_cast<unsigned char>(start[length]);
    if (length > kMaxBodyLength || start[length] != '*')
        return false;
    const char* marker = start + length;
    if (!marker[1] || !marker[2])
        return false;
    if (ChecksumDigitValue(marker[1]) * 16 + ChecksumDigitValue(marker[2]) != checksum)
        return false;
    const std::size_t lineLength = length + 3;

    if (source && !source->inputFilter.empty()) {
        bool accept = true;
        ApplyNMEAFilter(source->inputFilter, start, accept);
        if (!accept)
            return false;
    }

    // The raw copy is taken before parsing cuts the text into fields.
    CNMEA_Raw raw;
    const bool relay = source && Listener<CNMEA_Raw>::Channel();
    if (relay) {
        raw.source = source;
        std::memcpy(raw.text, start, lineLength);
        std::memcpy(raw.text + lineLength, "\r\n", 3);
    }

    bool handled = false;
    bool stopped = false;
    CNMEASentenceType* type = FindSentenceType(start, length);
    if (type && type->Channel())
        handled = PublishTyped(*type, start, source, stopped);

    if (!relay || stopped)
        return handled;
    Listener<CNMEA_Raw>::Publish(raw);
    return true;
}

void SendNMEASentence(CNMEA_Raw& raw)
{
    const std::size_t length = strnlen(raw.text, sizeof raw.text);
    if (length > kMaxBodyLength)
        return;
    unsigned checksum = 0;
    for (std::size_t i = 1; i < length; ++i)
        checksum ^= static_cast<unsigned char>(raw.text[i]);
    static constexpr char kHex[] = "0123456789ABCDEF";
    char* end = raw.text + length;
    end[0] = '*';
    end[1] = kHex[(checksum >> 4) & 0xF];
    end[2] = kHex[checksum & 0xF];
    std::memcpy(end + 3, "\r\n", 3);
    Listener<CNMEA_Raw>::Publish(raw);
}

void SendNMEASentence(std::string_view sentence)
{
    CNMEA_Raw raw;
    if (sentence.size() >= sizeof raw.text)
        return;
    std::memcpy(raw.text, sentence.data(), sentence.size());
    SendNMEASentence(raw);
}
