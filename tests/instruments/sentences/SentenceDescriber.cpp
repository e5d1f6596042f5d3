/*
 * Turns one NMEA line into one line of text by running the decoder and noting what it publishes.
 * The line goes to ProcessNMEASentence, listeners for the sentence classes are called with the
 * decoded objects, and each appends a text made by the matching Describe overload to one shared
 * list. The list is emptied before a line is processed and joined afterwards, so only what is
 * published during that call is seen. The texts are compared with stored files, so changing a
 * format here changes the expected output.
 */
#include "tests/instruments/sentences/SentenceDescriber.h"

#include "core/channels/Listener.h"
#include "core/geo/NoValue.h"
#include "core/text/StringUtils.h"
#include "instruments/sentences/AISSentences.h"
#include "instruments/sentences/DSCSentences.h"
#include "instruments/sentences/GPSSentences.h"
#include "instruments/sentences/InstrumentSentences.h"
#include "instruments/sentences/PVTQSentences.h"

#include <tuple>
#include <vector>

namespace {

using namespace CNMEA_GPS;
using namespace CNMEA_Instruments;
using namespace CNMEA_DSC;
using namespace NMEA_PVTQ;

// Writes the type, sender and channel, then the fields that belong to the type. A type without a
// case below gets only that common part, and type 0 is reported as "partial" with no fields.
std::string Describe(const CNEMA_AIS::AISMessage& m)
{
    if (m.messageType == 0)
        return "partial";
    std::string out = FormatString("type=%d mmsi=%u channel=%c", m.messageType, m.mmsi, m.channel);
    // These helpers append to out at the moment they are called, so the order of the calls is the
    // order of the fields in the text.
    auto position = [&] { AppendFormat(out, " lat=%.6f lon=%.6f", m.latitude, m.longitude); };
    auto dimensions = [&] { AppendFormat(out, " dims=%d/%d/%d/%d", m.toBow, m.toStern, m.toPort, m.toStarboard); };
    auto shipType = [&] { AppendFormat(out, " shiptype=%d(%s)", m.shipType, m.shipTypeText); };
    switch (m.messageType) {
    case 1:
    case 2:
    case 3:
        AppendFormat(out, " status=%d", m.navigationalStatus);
        // An invalid rate is still printed, with a mark, so that a change in the stored number
        // shows up as well.
        if (m.rateOfTurnValid)
            AppendFormat(out, " rot=%.1f", m.rateOfTurn);
        else
            AppendFormat(out, " rot=%.1f(invalid)", m.rateOfTurn);
        AppendFormat(out, " sog=%.1f", m.speedOverGround);
        position();
        // The cast makes the argument an int as "%d" demands; a variadic call would not convert
        // it.
        AppendFormat(out, " cog=%.1f heading=%d second=%d", m.courseOverGround, int(m.heading), m.timeStamp);
        break;
    case 4:
    case 11:
        AppendFormat(out, " utc=%04d-%02d-%02d %02d:%02d:%02d", m.year, m.month, m.day, m.hour, m.minute, m.second);
        position();
        break;
    case 5:
        AppendFormat(out, " imo=%u callsign=%s name=%s", m.imoNumber, m.callSign, m.name);
        shipType();
        dimensions();
        AppendFormat(out, " eta=%02d-%02d %02d:%02d draught=%.1f destination=%s", m.etaMonth, m.etaDay, m.etaHour,
            m.etaMinute, m.draught, m.destination);
        break;
    case 9:
        AppendFormat(out, " altitude=%d sog=%.1f", m.altitude, m.speedOverGround);
        position();
        AppendFormat(out, " cog=%.1f second=%d", m.courseOverGround, m.timeStamp);
        break;
    case 18:
    case 19:
        AppendFormat(out, " sog=%.1f", m.speedOverGround);
        position();
        AppendFormat(out, " cog=%.1f heading=%d second=%d", m.courseOverGround, int(m.heading), m.timeStamp);
        // Type 19 has everything type 18 has, followed by name, ship type and dimensions.
        if (m.messageType == 19) {
            AppendFormat(out, " name=%s", m.name);
            shipType();
            dimensions();
        }
        break;
    case 21:
        AppendFormat(out, " aid=%d name=%s", m.aidType, m.name);
        position();
        break;
    case 24:
        // Part 0 is A; any other part number is described as B.
        if (m.partNumber == 0) {
            AppendFormat(out, " part=A name=%s", m.name);
        } else {
            AppendFormat(out, " part=B");
            shipType();
            AppendFormat(out, " vendor=%s callsign=%s", m.vendorId, m.callSign);
            dimensions();
        }
        break;
    default:
        break;
    }
    return out;
}

// "lat=.. lon=..", or "position=none".
std::string Position(bool has, double latitude, double longitude)
{
    return has ? FormatString("lat=%.6f lon=%.6f", latitude, longitude) : "position=none";
}

// "%.2f" degrees, or "none".
std::string Course(float degrees)
{
    // Asks for validity first so that the marker for a missing course is not printed as if it were
    // degrees.
    return IsValidAngle(degrees) ? FormatString("%.2f", degrees) : "none";
}

std::string Describe(const RMC& s)
{
    // The strings behind the c_str() calls are temporaries that live until the whole expression
    // ends, which is after FormatString has used them. Storing such a pointer in a variable first
    // would leave it dangling.
    return FormatString("RMC talker=%c valid=%d %s time=%.0f sog=%.2f cog=%s variation=%.2f", s.talker, s.valid,
        Position(s.hasPosition, s.latitude, s.longitude).c_str(), s.time, s.speedOverGround,
        Course(s.courseOverGround).c_str(), s.magneticVariation);
}

std::string Describe(const GGA& s)
{
    return FormatString("GGA talker=%c quality=%d satellites=%d hdop=%.2f altitude=%s %s", s.talker, s.fixQuality,
        s.satellitesUsed, s.horizontalDilution, s.hasAltitude ? FormatString("%.2f", s.altitude).c_str() : "none",
        Position(s.hasPosition, s.latitude, s.longitude).c_str());
}

std::string Describe(const VTG& s)
{
    return FormatString(
        "VTG talker=%c sog=%.2f cog=%s", s.talker, s.speedOverGround, Course(s.courseOverGround).c_str());
}

std::string Describe(const GSA& s)
{
    // A mode that was not given is a zero character, which would put a NUL into the text, so "-"
    // takes its place.
    std::string out = FormatString(
        "GSA talker=%c mode=%c fix=%d used=", s.talker, s.selectionMode ? s.selectionMode : '-', s.fixType);
    // Prints every slot, including unused ones, so the number of entries is the same for each
    // sentence.
    for (int i = 0; i < GSA::kSatellites; ++i)
        AppendFormat(out, i == 0 ? "%d" : ",%d", s.satellitesUsed[i]);
    AppendFormat(out, " pdop=%.2f hdop=%.2f vdop=%.2f", s.positionDilution, s.horizontalDilution, s.verticalDilution);
    return out;
}

std::string Describe(const GSV& s)
{
    std::string out = FormatString(
        "GSV talker=%c message=%d/%d inview=%d", s.talker, s.messageNumber, s.numberOfMessages, s.satellitesInView);
    for (const GSV::Satellite& satellite : s.satellites)
        AppendFormat(
            out, " %d:%d/%d/%d", satellite.id, satellite.elevation, satellite.azimuth, satellite.signalToNoise);
    return out;
}

std::string Describe(const DBT& s)
{
    return FormatString("DBT depth=%.2f", s.depth);
}

std::string Describe(const DPT& s)
{
    return FormatString("DPT depth=%.2f waterline=%.2f keel=%.2f", s.depth, s.waterlineOffset, s.keelOffset);
}

std::string Describe(const HDG& s)
{
    return FormatString("HDG heading=%.2f deviation=%.2f variation=%.2f", s.heading, s.deviation, s.magneticVariation);
}

std::string Describe(const MTW& s)
{
    return FormatString("MTW temperature=%.2f", s.temperature);
}

std::string Describe(const MWD& s)
{
    return FormatString("MWD direction=%.2f speed=%.2f", s.windDirection, s.windSpeed);
}

std::string Describe(const MWV& s)
{
    // Anything other than kTrue is shown as R.
    return FormatString(
        "MWV reference=%c angle=%.2f speed=%.2f", s.reference == MWV::kTrue ? 'T' : 'R', s.windAngle, s.windSpeed);
}

std::string Describe(const RPM& s)
{
    return FormatString("RPM engine1=%.1f engine2=%.1f", s.engine1, s.engine2);
}

std::string Describe(const RSA& s)
{
    return FormatString(
        "RSA rudder=%.2f smoothed=%.4f weight=%.4f", s.rudderAngle, s.smoothedRudderAngle, s.smoothingWeight);
}

std::string Describe(const VHW& s)
{
    // The numbers appear even when flagged invalid, since the flag alone would hide a wrong value.
    return FormatString("VHW heading=%.2f%s speed=%.2f%s", s.magneticHeading, s.headingValid ? "" : "(invalid)",
        s.speedThroughWater, s.speedValid ? "" : "(invalid)");
}

std::string Describe(const XDR& s)
{
    std::string out = "XDR";
    // A type of zero marks an empty slot. It is written as "-" so that a lone second transducer
    // cannot be mistaken for the first.
    for (const XDR::Transducer* transducer : { &s.first, &s.second }) {
        if (transducer->type == '\0')
            out += " -";
        else
            AppendFormat(out, " %c:%.3f:%s", transducer->type, transducer->value, transducer->name.c_str());
    }
    return out;
}

std::string Describe(const DSC& s)
{
    std::string out = FormatString("DSC format=%d mmsi=%d category=%d telecommands=%d/%d", s.formatSpecifier, s.mmsi,
        s.category, s.firstTelecommand, s.secondTelecommand);
    if (s.HasPosition())
        AppendFormat(out, " lat=%.6f lon=%.6f quadrant=%d", s.latitude, s.longitude, s.quadrant);
    else
        out += " position=none";
    AppendFormat(out, " distress=%d acknowledgement=%c expansion=%d", s.natureOfDistress,
        s.acknowledgement ? s.acknowledgement : '-', s.expansionFollows);
    return out;
}

std::string Describe(const DSE& s)
{
    std::string out = FormatString("DSE sentence=%d/%d mmsi=%d", s.sentenceNumber, s.totalSentences, s.mmsi);
    // Each bit of present says that one field was sent. Fields without their bit are left out
    // entirely, so that a zero in the text is a zero that was received.
    if (s.present & DSE::kEnhancedPosition)
        AppendFormat(out, " position=%04d/%04d", s.latitudeExtension, s.longitudeExtension);
    if (s.present & DSE::kCourse)
        AppendFormat(out, " course=%.1f", s.course);
    if (s.present & DSE::kSpeed)
        AppendFormat(out, " speed=%.1f", s.speed);
    return out;
}

std::string Describe(const SetStartTimer& s)
{
    return FormatString("SetStartTimer start=%.3f period=%d", s.startTime, s.periodMinutes);
}

std::string Describe(const SetStartLine& s)
{
    return FormatString("SetStartLine left=%.6f,%.6f right=%.6f,%.6f", s.leftLatitude, s.leftLongitude, s.rightLatitude,
        s.rightLongitude);
}

// There is nothing to print, but the Recorder for this class needs an overload to compile.
std::string Describe(const AcknowledgeNotifications&)
{
    return "AcknowledgeNotifications";
}

// Writes the description of every sentence of one class that is published.
template <typename Sentence> class Recorder final : public Listener<Sentence> {
public:
    // Keeps a reference, so the list must outlive the recorder.
    explicit Recorder(std::vector<std::string>& published)
        : m_published(published)
    { }

    // The overload is chosen by the static type. VDM and VDO have none of their own and use the
    // one for AISMessage. The text is made at once, so the sentence need not outlive the call.
    void OnUpdate(Sentence& sentence) override { m_published.push_back(Describe(sentence)); }

private:
    std::vector<std::string>& m_published;
};

// One recorder of each class, all writing to one list.
template <typename... Sentences> struct RecorderSet {
    explicit RecorderSet(std::vector<std::string>& published)
        : recorders(For<Sentences>(published)...)
    { }

    // Ignores its type argument and hands back the same list. It exists because the pack expansion
    // in the constructor needs an expression naming Sentences to produce one argument for each
    // recorder.
    template <typename> static std::vector<std::string>& For(std::vector<std::string>& published) { return published; }

    std::tuple<Recorder<Sentences>...> recorders;
};

} // namespace

struct SentenceDescriber::Listeners {
    Listeners()
        : recorders(published)
    { }

    // Declared before the recorders so that it is built before them and destroyed after them, as
    // they refer to it.
    std::vector<std::string> published;
    // A class not named here goes unnoticed, and a line that publishes nothing else is reported as
    // "dropped". Adding one takes an entry here and a Describe overload.
    RecorderSet<RMC, GGA, VTG, GSA, GSV, DBT, DPT, HDG, MTW, MWD, MWV, RPM, RSA, VHW, XDR, DSC, DSE, CNEMA_AIS::VDM,
        CNEMA_AIS::VDO, SetStartTimer, SetStartLine, AcknowledgeNotifications>
        recorders;
};

SentenceDescriber::SentenceDescriber()
    : m_listeners(std::make_unique<Listeners>())
{ }

// Defined here because deleting Listeners needs its full definition, which only this source file
// has.
SentenceDescriber::~SentenceDescriber() = default;

std::string SentenceDescriber::Describe(const std::string& line)
{
    std::vector<std::string>& published = m_listeners->published;
    // Emptied and not replaced, because the recorders hold references to this very list.
    published.clear();
    // The decoder takes a pointer to writable, terminated text, so it gets a copy and the caller's
    // line stays unchanged.
    std::vector<char> text(line.begin(), line.end());
    text.push_back('\0');
    ProcessNMEASentence(text.data(), nullptr);
    // Differs from "partial": there an AIS message was published with type 0, here no recorder was
    // called at all.
    if (published.empty())
        return "dropped";
    std::string description = published.front();
    // One line can publish several sentences; they are joined in the order in which they were
    // published.
    for (std::size_t i = 1; i < published.size(); ++i)
        description += " | " + published[i];
    return description;
}
