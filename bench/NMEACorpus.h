#pragma once

#include "instruments/sentences/AISSentences.h"
#include "instruments/sentences/GPSSentences.h"
#include "instruments/sentences/InstrumentSentences.h"
#include "tests/instruments/sentences/SentenceTestSupport.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ostrel::bench {

// Builds AIS message bits and their 6-bit armour.
class AISWriter {
public:
    void Put(std::int64_t value, int width)
    {
        for (int bit = width - 1; bit >= 0; --bit)
            m_bits.push_back(static_cast<char>((value >> bit) & 1));
    }

    void PutText(const char* text, int characters)
    {
        for (int i = 0; i < characters; ++i) {
            const char c = *text ? *text++ : '@';
            Put(c >= 64 ? c - 64 : c, 6);
        }
    }

    // The armoured payload and its fill bits.
    std::string Armour(int& fill) const
    {
        std::vector<char> bits = m_bits;
        fill = static_cast<int>((6 - bits.size() % 6) % 6);
        bits.resize(bits.size() + static_cast<std::size_t>(fill), 0);
        std::string payload;
        for (std::size_t i = 0; i < bits.size(); i += 6) {
            int value = 0;
            for (int j = 0; j < 6; ++j)
                value = value * 2 + bits[i + static_cast<std::size_t>(j)];
            payload += static_cast<char>(value < 40 ? value + 48 : value + 56);
        }
        return payload;
    }

private:
    std::vector<char> m_bits;
};

// The lines of a boat's instruments and of the AIS traffic around it, with
// their checksums, appended in the order asked for. Vessel k has MMSI
// 244000000 + 37 k, lies on a grid of 100 rows 0.004 degrees apart from
// 51.8 N and columns 0.05 degrees apart from 3.9 E, drifting slowly, and
// one in four is class B. The own boat sails from 51.9 N 4.4 E.
class NMEACorpusBuilder {
public:
    static std::uint32_t MMSI(int vessel) { return 244000000u + static_cast<std::uint32_t>(vessel) * 37u; }

    const std::vector<std::string>& Lines() const { return m_lines; }

    // RMC, GGA, VTG, MWV and HDG of one tenth of a second.
    void AddInstruments(int second, int tenth)
    {
        const double t = second + tenth / 10.0;
        const std::string time = Time(second, tenth);
        const std::string lat = Coordinate(OwnLatitude(t), 2, 'N', 'S');
        const std::string lon = Coordinate(OwnLongitude(t), 3, 'E', 'W');
        char body[160];
        std::snprintf(body, sizeof body, "$GPRMC,%s,A,%s,%s,5.4,%.1f,051226,1.2,E,A", time.c_str(), lat.c_str(),
            lon.c_str(), 56.0 + tenth);
        Add(body);
        std::snprintf(body, sizeof body, "$GPGGA,%s,%s,%s,1,09,0.9,%.1f,M,47.0,M,,", time.c_str(), lat.c_str(),
            lon.c_str(), 3.0 + tenth * 0.1);
        Add(body);
        std::snprintf(body, sizeof body, "$GPVTG,%.1f,T,%.1f,M,5.4,N,10.0,K,A", 56.0 + tenth, 55.0 + tenth);
        Add(body);
        std::snprintf(body, sizeof body, "$WIMWV,%.1f,R,%.1f,N,A", 40.0 + tenth, 12.0 + tenth * 0.2);
        Add(body);
        std::snprintf(body, sizeof body, "$HCHDG,%.1f,,,1.2,E", 54.0 + tenth);
        Add(body);
    }

    // The own fix alone: one RMC.
    void AddOwnFix(int second)
    {
        char body[160];
        std::snprintf(body, sizeof body, "$GPRMC,%s,A,%s,%s,5.4,56.0,051226,1.2,E,A", Time(second, 0).c_str(),
            Coordinate(OwnLatitude(second), 2, 'N', 'S').c_str(),
            Coordinate(OwnLongitude(second), 3, 'E', 'W').c_str());
        Add(body);
    }

    // DPT, GSA and a three-line GSV burst.
    void AddSatellites(int second)
    {
        char body[160];
        std::snprintf(body, sizeof body, "$SDDPT,%.1f,-0.5", 8.0 + (second % 50) * 0.1);
        Add(body);
        Add("$GPGSA,A,3,04,05,09,12,17,20,24,28,,,,,1.8,0.9,1.5");
        Add("$GPGSV,3,1,11,04,67,119,45,05,23,057,38,09,44,289,41,12,15,201,33");
        Add("$GPGSV,3,2,11,17,51,058,44,20,08,321,29,24,35,165,40,28,62,250,43");
        Add("$GPGSV,3,3,11,02,05,002,,13,11,090,22,15,03,330,");
    }

    void AddPositionReport(int vessel, int second)
    {
        AISWriter w;
        const bool classB = vessel % 4 == 3;
        const double latitude = 51.8 + (vessel % 100) * 0.004 + second * 1e-6;
        const double longitude = 3.9 + (vessel / 100) * 0.05 - second * 1e-6;
        if (classB) {
            w.Put(18, 6);
            w.Put(0, 2);
            w.Put(MMSI(vessel), 30);
            w.Put(0, 8);
            w.Put(55, 10);
            w.Put(0, 1);
            w.Put(std::lround(longitude * 600000), 28);
            w.Put(std::lround(latitude * 600000), 27);
            w.Put(1200 + vessel % 500, 12);
            w.Put(120 + vessel % 50, 9);
            w.Put(second % 60, 6);
            w.Put(0, 29);
        } else {
            w.Put(1 + vessel % 3, 6);
            w.Put(0, 2);
            w.Put(MMSI(vessel), 30);
            w.Put(0, 4);
            w.Put(vessel % 20 - 10, 8);
            w.Put(80 + vessel % 60, 10);
            w.Put(1, 1);
            w.Put(std::lround(longitude * 600000), 28);
            w.Put(std::lround(latitude * 600000), 27);
            w.Put(2000 + vessel % 900, 12);
            w.Put(200 + vessel % 90, 9);
            w.Put(second % 60, 6);
            w.Put(0, 25);
        }
        int fill = 0;
        const std::string payload = w.Armour(fill);
        Add("!AIVDM,1,1,," + std::string(vessel % 2 ? "B," : "A,") + payload + "," + std::to_string(fill));
    }

    // A two-part type 5 report.
    void AddStaticReport(int vessel, int second)
    {
        AISWriter w;
        w.Put(5, 6);
        w.Put(0, 2);
        w.Put(MMSI(vessel), 30);
        w.Put(0, 2);
        w.Put(9000000 + vessel, 30);
        char name[21];
        std::snprintf(name, sizeof name, "VESSEL %d", vessel);
        w.PutText("PX1234", 7);
        w.PutText(name, 20);
        w.Put(70 + vessel % 20, 8);
        w.Put(100, 9);
        w.Put(20, 9);
        w.Put(10, 6);
        w.Put(8, 6);
        w.Put(1, 4);
        w.Put(12, 4);
        w.Put(7, 5);
        w.Put(14, 5);
        w.Put(30, 6);
        w.Put(62, 8);
        w.PutText("NLRTM", 20);
        w.Put(0, 2);
        int fill = 0;
        const std::string payload = w.Armour(fill);
        const std::string sequence = std::to_string(second % 10);
        const std::string channel = vessel % 2 ? "B," : "A,";
        Add("!AIVDM,2,1," + sequence + "," + channel + payload.substr(0, 60) + ",0");
        Add("!AIVDM,2,2," + sequence + "," + channel + payload.substr(60) + "," + std::to_string(fill));
    }

    // Writes the lines with CR LF to the file OSTREL_NMEA_CORPUS names, for
    // comparison with other decoders; nothing without it.
    void WriteWhereAsked() const
    {
        if (const char* path = std::getenv("OSTREL_NMEA_CORPUS"))
            WriteTo(path);
    }

    bool WriteTo(const std::string& path) const
    {
        std::FILE* file = std::fopen(path.c_str(), "w");
        if (!file)
            return false;
        for (const std::string& line : m_lines)
            std::fprintf(file, "%s\r\n", line.c_str());
        return std::fclose(file) == 0;
    }

private:
    void Add(const std::string& body) { m_lines.push_back(ostrel::test::WithChecksum(body)); }

    static double OwnLatitude(double t) { return 51.9 + t * 1e-6; }
    static double OwnLongitude(double t) { return 4.4 + t * 1.5e-6; }

    static std::string Time(int second, int tenth)
    {
        char time[64];
        std::snprintf(time, sizeof time, "%02d%02d%02d.%d0", 10 + second / 3600, second / 60 % 60, second % 60, tenth);
        return time;
    }

    static std::string Coordinate(double degrees, int degreeDigits, char positive, char negative)
    {
        const double magnitude = std::fabs(degrees);
        const int whole = static_cast<int>(magnitude);
        char text[32];
        std::snprintf(text, sizeof text, "%0*d%07.4f,%c", degreeDigits, whole, (magnitude - whole) * 60.0,
            degrees < 0 ? negative : positive);
        return text;
    }

    std::vector<std::string> m_lines;
};

// About 20 minutes of a boat's instruments in a busy port: RMC, GGA and
// VTG at 10 Hz, a GSA and a three-line GSV burst every second, MWV and HDG
// at 10 Hz, DPT every second, and AIS from 2,000 vessels, each sending a
// position report every 30 s and a two-part static report every 6 minutes.
// Written where OSTREL_NMEA_CORPUS names, for comparison with other
// decoders.
inline const std::vector<std::string>& BusyPortCorpus()
{
    static const std::vector<std::string> lines = [] {
        const int seconds = 20 * 60;
        const int vessels = 2000;
        NMEACorpusBuilder builder;
        for (int second = 0; second < seconds; ++second) {
            for (int tenth = 0; tenth < 10; ++tenth)
                builder.AddInstruments(second, tenth);
            builder.AddSatellites(second);
            // Each vessel reports its position every 30 s and its static data
            // every 360 s, spread evenly over those periods.
            for (int vessel = second % 30; vessel < vessels; vessel += 30)
                builder.AddPositionReport(vessel, second);
            for (int vessel = second % 360; vessel < vessels; vessel += 360)
                builder.AddStaticReport(vessel, second);
        }
        builder.WriteWhereAsked();
        return builder.Lines();
    }();
    return lines;
}

// One of the five subscribers of a channel: it counts what it receives.
template <typename T> class CountingSubscriber final : public Listener<T> {
public:
    void OnUpdate(T&) override { ++received; }
    std::uint64_t received = 0;
};

template <typename T> struct FiveSubscribers {
    CountingSubscriber<T> subscribers[5];
};

// Five subscribers on every channel the corpus feeds and on the raw
// channel, as the instrument pages, feeds and connections would listen.
struct CorpusSubscribers {
    FiveSubscribers<CNMEA_GPS::RMC> rmc;
    FiveSubscribers<CNMEA_GPS::GGA> gga;
    FiveSubscribers<CNMEA_GPS::VTG> vtg;
    FiveSubscribers<CNMEA_GPS::GSA> gsa;
    FiveSubscribers<CNMEA_GPS::GSV> gsv;
    FiveSubscribers<CNEMA_AIS::VDM> vdm;
    FiveSubscribers<CNMEA_Instruments::MWV> mwv;
    FiveSubscribers<CNMEA_Instruments::DPT> dpt;
    FiveSubscribers<CNMEA_Instruments::HDG> hdg;
    FiveSubscribers<CNMEA_Raw> raw;
};

// Copies each line into a receive buffer, as a connection does, and
// dispatches it. Returns the number of lines published.
inline std::uint64_t DispatchAll(const std::vector<std::string>& lines, CNMEASource& source)
{
    char buffer[256];
    std::uint64_t published = 0;
    for (const std::string& line : lines) {
        std::memcpy(buffer, line.c_str(), line.size() + 1);
        published += ProcessNMEASentence(buffer, &source) ? 1 : 0;
    }
    return published;
}

} // namespace ostrel::bench
