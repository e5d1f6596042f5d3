#pragma once

#include "core/geo/LocalFrame.h"
#include "core/sync/Syncable.h"
#include "overlays/tracks/TrackSection.h"

#include <QColor>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// One sample of a track's altitude or speed profile.
struct ProfileSample {
    std::uint64_t section = 0; // CTrackSection::Serial
    double distance = 0.0; // metres along the track
    std::int32_t index = 0; // of the point in the section
    float value = 0.0f; // metres, or metres per second
};

// A recorded path: a named user object owning its sections in track order,
// with a line style and statistics (distance, moving time, highest speed)
// kept from the points. Distances are measured step by step on the WGS84
// ellipsoid; the local frame, set at the last point, serves nearest-point
// searches and thinning.
//
// The track manager owns the tracks; every change marks its store changed.
class COverlayTrack final : public CSyncable {
public:
    static constexpr double kMovingSpeed = 0.447; // m/s
    // Steps of at most this long give no speed.
    static constexpr double kMinimumSpeedInterval = 0.1; // seconds
    // Steps faster than this many times the smoothed speed never set the highest.
    static constexpr double kSpeedSpikeFactor = 1.25;
    static constexpr double kAscentStep = 20.0; // metres
    // Averages over this long or less mean nothing and are not given.
    static constexpr double kShortestAverage = 10.0; // seconds

    // Line pattern codes: solid, dash, dot, dash-dot, dash-dot-dot.
    static constexpr std::uint32_t kPatterns = 5;

    static inline const CSerializable::TypeFor<COverlayTrack> cType { kTrackTypeId };

    // A track with the plain defaults: black, 2 pixels, solid.
    COverlayTrack();
    // Publishes SyncableDestroyed, then every section deleted.
    ~COverlayTrack() override;

    // The track chunk of the tracks file: name, colour, width, sections,
    // comment, pattern, sync part, category, and for a replay's track a
    // kind byte (older records end before it). A section read without a
    // point is left out.
    bool Serialize(IOStream& stream) override;
    std::uint32_t GetTypeId() const override { return kTrackTypeId; }
    bool GrowBounds(CBounds& bounds) const override;
    // "Empty track", or the creation date, distance, elapsed time and
    // point count. The frame is not needed: tracks measure on the ellipsoid.
    std::string GetDescription(const CLocalFrame& frame) const override;
    // The "trk" element; defined with the other GPX writers.
    bool WriteGpxElement(std::FILE* file) const override;

    // Appends a point, opening a new section (starting with a copy of the
    // last point) when the last one is full; publishes the section changed
    // when `notify` is set. Marks the store changed; a point later than the
    // modified time becomes it.
    void AddPoint(const TrackPoint& point, bool notify);
    // The same for the recorder, which journals its points and tells the
    // track manager itself.
    void AppendPoint(const TrackPoint& point, bool notify);

    const std::vector<std::unique_ptr<CTrackSection>>& Sections() const { return m_sections; }
    // The section of the serial (CTrackSection::Serial) while the track
    // holds it; else null.
    CTrackSection* FindSection(std::uint64_t serial) const;
    // The first point of the first section and the last of the last; null
    // when there is none.
    const TrackPoint* GetFirstPoint() const;
    const TrackPoint* GetLastPoint() const;
    // The points of all sections, the copies that start later sections
    // included.
    std::size_t GetPointCount() const;
    // The points without those copies: the points of the line.
    std::size_t GetDistinctPointCount() const;

    // Sets the frame at the last point when it is unset; false without one.
    bool EnsureLocalFrame();
    const CLocalFrame& Frame() const { return m_frame; }

    // Metres along the track; 0 without points.
    double GetDistance() const;

    // Recomputes distance, moving time (seconds above the moving speed) and
    // highest speed (m/s, a smoothed speed filtering out single spikes).
    // Only steps to a time more than 0.1 s on give a speed; the others
    // (the clock stood still or went back) add their distance alone.
    double ComputeStatistics(double& movingTime, double& maxSpeed);
    // Computes the statistics when they are not known.
    void EnsureStatistics();
    // Makes the next EnsureStatistics recompute them.
    void InvalidateStatistics() { m_statisticsValid = false; }
    // Counts a step the recorder adds: its length (m), its seconds and the
    // speed it gives (m/s).
    void CountRecordedStep(double metres, double seconds, double speed);
    // The kept statistics, kept up by the recorder between recomputations.
    double cachedDistance = 0.0; // metres
    double movingTime = 0.0; // seconds
    double maxSpeed = 0.0; // m/s
    double timedDistance = 0.0; // metres of the steps that give a speed
    double movingDistance = 0.0; // metres of the moving steps

    // The distance travelled (metres): the kept one, and while the track
    // records with a live fix, the stretch from its last point on to the
    // own ship, as the own ship's odometer counts its current leg.
    double GetDistanceToNow() const;

    // From the kept statistics: metres per second over the moving time, and
    // over the time from the first to the last recorded point (the steps
    // between the recorded points); none over kShortestAverage or less.
    std::optional<double> GetMovingAverageSpeed() const;
    std::optional<double> GetAverageSpeed() const;
    // The highest speed (m/s), never below an average: over any stretch the
    // speed reached its average at least once.
    double GetMaxSpeed() const;

    // Climb, descent and highest altitude (metres) over the points with an
    // altitude; false when no point has one.
    bool GetAscentDescent(double& ascent, double& descent, double& highest) const;

    // Seconds from the first to the last point, or to the current fix while
    // the track records, counting only where the clock went forward; 0
    // without a time at the first point, or, unless it records, at the
    // last.
    double GetElapsedTime() const;
    // Moving seconds, while recording with the time since the last point
    // when the ship moves now.
    double GetMovingTime();
    // The elapsed seconds that are not moving ones; 0 without an elapsed
    // time.
    double GetStoppedTime();

    // The text of the point at `index` of the section: speed and clock time,
    // distance (also returned) and time from the start, and, while the
    // terrain store exists, altitude and ascent so far. Empty for a
    // negative index or no section.
    std::string GetPointInfoText(const CTrackSection* section, int index, double& distanceFromStart) const;

    // Fill a series sized by the caller with samples at equal distances
    // along the track; cut to the samples written.
    void BuildAltitudeProfile(std::vector<ProfileSample>& series) const;
    void BuildSpeedProfile(std::vector<ProfileSample>& series) const;

    // The index of the point nearest to the position in the section (the
    // first when null) and its neighbours; the section found replaces it.
    // -1 without sections.
    int FindNearestPoint(const CLocalFrame& frame, double latitude, double longitude, CTrackSection*& section) const;

    // Opens the track's edit dialog (CObjectEditor) at the window's point;
    // isTemplate only for the default track.
    void EditProperties(VT_HWND where, const std::function<void(int)>& done, bool isTemplate = false);

    // Publishes every section with the state and marks the store changed.
    void NotifyChanged(std::uint32_t state);

    // Drops the sections, name, comment and category.
    void Clear();
    // Moves the other track's sections to the end of this one.
    void TakeSections(COverlayTrack& other);

    // Cuts the track at the point of the section, which both parts keep:
    // the points from `index` on and the later sections go to a new track
    // "<name>-split" of this track's appearance and kind, created at its
    // first point's time. With `index` 0 or below the whole section goes,
    // from its last point on none of it; every section goes when the track
    // does not hold the section. This track is touched; both recompute
    // their statistics.
    std::unique_ptr<COverlayTrack> Split(const CTrackSection* section, int index);
    // Appends the other track's points to this one: its first point follows
    // the last unless they coincide, then its sections. This track is
    // touched; false, nothing more done, for the track itself or when
    // either has no point.
    bool Join(COverlayTrack& other);

    // Thins every section with the squared tolerance (m²) in the frame and
    // repacks when points went; false without a frame or when none went.
    bool Simplify(double squaredTolerance);
    // Rebuilds full sections from the points.
    void RepackSections();

    // True for a track with no points worth keeping: the simulation's, no
    // section, or one section of fewer than two points, or one chunk outline
    // of five; never the track being recorded.
    bool IsDisposable() const;

    // Appearance of new tracks copied from a template track: colour, width,
    // pattern, do-not-sync flag and the category with its date and time
    // fields expanded.
    void TakeAppearance(const COverlayTrack& model);

    QColor colour { 0, 0, 0, 255 }; // alpha: the line opacity
    float width = 2.0f; // device-independent pixels
    std::uint32_t pattern = 0;
    // A chunk outline of the map details, shown for a while; not stored.
    bool chunkOutline = false;
    // Recorded from a replayed recording: kept only while it records, and
    // never synced. The replay removes only such tracks, whatever their
    // name.
    bool simulation = false;
    // The trail of a replay whose recording stopped: listed until the
    // program ends, though not stored.
    bool keptUntilExit = false;

private:
    // The kind byte after the category: the simulation flag.
    void TransferKind(Chunk& chunk);
    CTrackSection& AppendSection();
    // The walk over the times of all points.
    TimeWalk Times() const;
    bool IsRecording() const;
    // Seconds from the last point to the current fix while recording with a
    // live fix; negative otherwise.
    double SecondsSinceLastPoint() const;

    // Each holds a point at least.
    std::vector<std::unique_ptr<CTrackSection>> m_sections;
    CLocalFrame m_frame;
    bool m_statisticsValid = false;
};
