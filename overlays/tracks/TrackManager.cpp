/*
 * Records the ship's fixes into tracks and keeps the track list with its file and journal. The
 * last place in the list decides where recording goes on, so methods that add, split, join or
 * resume tracks take care of the order. A recorded point goes to the track and to the journal; a
 * successful write of the file empties the journal, and Load replays what is left in it. Deleting
 * clears a track but leaves it listed as a tombstone, which code walking the list must expect
 * until something such as Purge drops it.
 */
#include "overlays/tracks/TrackManager.h"

#include "core/clock/ProgramClock.h"
#include "core/files/RecordJournal.h"
#include "core/geo/GeoTables.h"
#include "core/geo/GlobePosition.h"
#include "core/heartbeat/Heartbeat.h"
#include "core/serialization/SerializableChunk.h"
#include "core/settings/PersistantData.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "instruments/ownship/OwnShipSettings.h"
#include "overlays/base/OverlayTool.h"
#include "overlays/names/NameTemplates.h"
#include "overlays/tracks/TrackJournal.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "shell/StatusText.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Settings "CTrackManager": whether recording is on.
class CTrackManager::Persistant final : public PersistantData {
public:
    Persistant()
        : PersistantData("CTrackManager")
    { }

    void Transfer() override { TransferBool("doRecordTrack", TrackManager().m_recording); }
};

namespace {

// Defined in this order so that the manager is constructed before, and destroyed after, the
// settings object whose Transfer reaches into it.
CTrackManager g_trackManager;
CTrackManager::Persistant g_persistant;

TrackPoint PointOf(const CDataGPSPosition& fix)
{
    TrackPoint point;
    point.latitude = fix.latitude;
    point.longitude = fix.longitude;
    point.time = fix.fixTime;
    point.altitude = static_cast<float>(fix.altitude);
    return point;
}

// A fix to record: one with a position and a time.
bool IsLive(const CDataGPSPosition& fix)
{
    return fix.fixType != CDataGPSPosition::kNoFix && fix.HasPosition() && fix.HasFixTime();
}

// Compares bytes rather than values, so a NaN matches itself and a point matches the copy that
// went through the journal.
bool SamePoint(const TrackPoint& a, const TrackPoint& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The track's last points, at most `count`, in order; a section's first
// point repeating the one before is one point.
std::vector<TrackPoint> LastPoints(const COverlayTrack& track, std::size_t count)
{
    std::vector<TrackPoint> last;
    const auto& sections = track.Sections();
    for (auto section = sections.rbegin(); section != sections.rend() && last.size() < count; ++section) {
        for (int i = (*section)->Count() - 1; i >= 0 && last.size() < count; --i) {
            const TrackPoint& point = (*section)->Point(i);
            if (last.empty() || !SamePoint(point, last.back()))
                last.push_back(point);
        }
    }
    std::reverse(last.begin(), last.end());
    return last;
}

// How many of a track's journalled points, from the first, its points
// already end with.
std::size_t PointsAlreadyThere(const COverlayTrack& track, const std::vector<TrackPoint>& journalled)
{
    const std::vector<TrackPoint> last = LastPoints(track, journalled.size());
    // Tries the longest overlap first. If the track ends A, P1, P2 and the journal holds P1, P2,
    // P3, a length of 3 fails and 2 matches, so just P3 is left to add.
    for (std::size_t there = last.size(); there > 0; --there) {
        if (std::equal(journalled.begin(), journalled.begin() + static_cast<std::ptrdiff_t>(there),
                last.end() - static_cast<std::ptrdiff_t>(there), SamePoint))
            return there;
    }
    return 0;
}

} // namespace

CTrackManager& TrackManager()
{
    return g_trackManager;
}

CTrackManager::CTrackManager()
{
    m_defaultTrack.name = kDefaultNameTemplate;
}

CTrackManager::~CTrackManager() = default;

std::string CTrackManager::FilePath()
{
    return GetAppDataPath() + kFileName;
}

std::string CTrackManager::JournalPath()
{
    return GetAppDataPath() + kJournalName;
}

RecordJournal& CTrackManager::Journal()
{
    // The data folder stays where it is while the program runs.
    if (!m_journal)
        m_journal = std::make_unique<RecordJournal>(JournalPath());
    return *m_journal;
}

// The track may already be deleted: DeleteSimulationTrack buries without stopping the recording,
// and OnUpdate then starts a new track.
COverlayTrack* CTrackManager::RecordingTrack() const
{
    return m_recording && !m_tracks.empty() ? m_tracks.back().get() : nullptr;
}

// Writes the settings at once, so the state outlives a crash. Listeners hear nothing until the
// caller uses PublishState.
void CTrackManager::SetRecording(bool on)
{
    m_recording = on;
    g_persistant.MarkChanged();
    PersistantData::SaveAll();
}

void CTrackManager::PublishState()
{
    Listener<CTrackManager>::Publish(*this);
}

std::string CTrackManager::MakeUniqueName(const std::string& pattern) const
{
    return ::MakeUniqueName(pattern, m_tracks);
}

std::unique_ptr<COverlayTrack> CTrackManager::NewTrack() const
{
    auto track = std::make_unique<COverlayTrack>();
    track->TakeAppearance(m_defaultTrack);
    return track;
}

// While recording is on, the new track takes over as the recording track by being last. The
// reference outlasts growth of the list, since the list holds pointers and the track itself does
// not move.
COverlayTrack& CTrackManager::AppendNewTrack(const std::string& name)
{
    auto track = NewTrack();
    track->name = name;
    m_tracks.push_back(std::move(track));
    MarkChanged();
    return *m_tracks.back();
}

COverlayTrack& CTrackManager::AppendSimulationTrack()
{
    COverlayTrack& track = AppendNewTrack(kSimulationName);
    track.doNotSync = true;
    track.simulation = true;
    return track;
}

// While recording, the track goes in before the last one: adding C to A, B gives A, C, B. Appended
// at the end, C would receive the next fixes instead of B.
COverlayTrack& CTrackManager::AddTrack(std::unique_ptr<COverlayTrack> track)
{
    MarkChanged();
    const auto at = RecordingTrack() ? m_tracks.end() - 1 : m_tracks.end();
    return **m_tracks.insert(at, std::move(track));
}

void CTrackManager::Record(COverlayTrack& track, const TrackPoint& point)
{
    // The journal keeps the point: it does not count as an edit.
    track.AppendPoint(point, true);
    // Serial and point time let RealSecondsSince recognise this point later; the monotonic time is
    // unaffected by a change of the fixes' clock. Setting m_changed without m_edited leaves the
    // point to Save, while SaveChanges passes over it.
    m_lastRecorded = { track.Serial(), point.time, MonotonicNow() };
    m_changed = true;
    const TrackPoint* first = track.GetFirstPoint();
    RecordJournal& journal = Journal();
    const TrackJournalEntry::Kind kind { track.doNotSync, track.simulation };
    const bool journalled = journal.Append(TrackJournalEntry { track.name, first->time, point, kind }.Encode());
    // Said once until the journal takes points again: meanwhile a crash
    // would lose them.
    if (!journalled && !m_journalFailing)
        ReportSaveFailure("The recorded points");
    m_journalFailing = !journalled;
    // A successful write empties the journal and so bounds its size. After a failed one the
    // records stay, and the next point tries again.
    if (journal.Size() > kJournalSaveBytes)
        WriteReportingFailure();
}

// Gives no value unless the last point is the very one Record added last in this run, so a track
// read from the file has none until it is recorded to.
std::optional<double> CTrackManager::RealSecondsSince(const COverlayTrack& track, const TrackPoint& last) const
{
    if (m_lastRecorded.track != track.Serial() || m_lastRecorded.time != last.time)
        return std::nullopt;
    return std::max(MonotonicNow() - m_lastRecorded.at, 0.0);
}

// Decides whether a fix extends the last track, starts a new one or is passed over. A last track
// without points takes the fix whatever its distance or time.
void CTrackManager::OnUpdate(CDataGPSPosition& fix)
{
    if (!m_recording || !IsLive(fix))
        return;
    const TrackPoint point = PointOf(fix);
    const bool simulated = fix.fixType == CDataGPSPosition::kSimulated;
    COverlayTrack* track = m_tracks.empty() ? nullptr : m_tracks.back().get();
    double step = 0.0;
    double interval = 0.0;
    // A track goes on only with fixes of its kind, simulated or live.
    if (track && !track->deleted && track->simulation == simulated) {
        if (const TrackPoint* last = track->GetLastPoint()) {
            interval = point.time - last->time;
            // Long after the last point, or well before it, a new track
            // starts; unless the live fixes' clock was set meanwhile, and
            // the real time since the last point says otherwise.
            if (interval > kNewTrackAfter || interval < -kNewTrackBefore) {
                // Example: the fix time jumps ahead 3600 s while 2 s really pass. If the
                // difference of 3598 exceeds kNewTrackBefore, the interval becomes 2 and the track
                // goes on. If the real time was long too, the difference is small and a new track
                // starts. Simulated fixes are judged by their own times alone.
                const std::optional<double> real = simulated ? std::nullopt : RealSecondsSince(*track, *last);
                if (real && std::fabs(interval - *real) > kNewTrackBefore)
                    interval = *real;
                else
                    track = nullptr;
            }
            if (track) {
                step = StepLength(*last, point);
                // The negated comparison also turns away a step that is NaN. With unchanged
                // velocity both the interval and the step must reach kSteadyStep, so a straight
                // run gets fewer points than a turn. A fix passed over still publishes the track
                // to its listeners.
                if (!(step >= kMinimumStep) || interval < kMinimumInterval
                    || (!fix.VelocityChanged() && (interval < kSteadyStep || step < kSteadyStep))) {
                    Listener<COverlayTrack>::Publish(*track);
                    return;
                }
            }
        }
    } else {
        track = nullptr;
    }
    if (!track) {
        // This must come before the append, because it looks at the last track in the list.
        if (simulated)
            BuryReplayStub();
        track = simulated ? &AppendSimulationTrack() : &AppendNewTrack(MakeUniqueName(m_defaultTrack.name));
        step = 0.0;
        // The interval may still hold the gap to the old track's last point, which must not count
        // in the new one.
        interval = 0.0;
    }

    // Done before the point joins the track, so that the statistics do not already contain the
    // step counted next.
    track->EnsureStatistics();
    // Over a long enough interval the speed is measured, 30 m in 10 s giving 3 m/s; otherwise, as
    // for a track's first point, the fix's own speed is converted from knots.
    const double speed = interval > kMeasuredSpeedInterval ? step / interval : fix.GetSpeed() * kMetresPerSecondPerKnot;
    track->CountRecordedStep(step, interval, speed);
    Record(*track, point);
    Listener<COverlayTrack>::Publish(*track);
}

void CTrackManager::StartStopRecording()
{
    if (m_recording)
        StopRecording();
    else
        StartNewTrack();
}

COverlayTrack& CTrackManager::StartNewTrack()
{
    SetRecording(true);
    // The new track gets the kind of the present fix, as OnUpdate would otherwise leave it empty
    // and start another.
    const bool simulated = OwnShip().fixType == CDataGPSPosition::kSimulated;
    COverlayTrack& track = simulated ? AppendSimulationTrack() : AppendNewTrack(MakeUniqueName(m_defaultTrack.name));
    PublishState();
    return track;
}

void CTrackManager::StopRecording()
{
    // Switched off first, so that DeleteTrack below no longer sees the recording track and does
    // not publish the state a second time.
    SetRecording(false);
    if (!m_tracks.empty()) {
        COverlayTrack& last = *m_tracks.back();
        // The flag holds the replayed track in the list through the Purge in Save below. Keeps
        // does not look at it, so it does not by itself bring the track into the file.
        if (last.simulation && last.GetDistinctPointCount() > 1)
            last.keptUntilExit = true;
        else if (last.IsDisposable())
            DeleteTrack(last);
    }
    PublishState();
    Save();
}

// Works as a switch: it stops a running recording, goes on with the last track, or starts a new
// one if there is none to go on with.
void CTrackManager::ResumeRecording()
{
    if (m_tracks.empty() || m_tracks.back()->deleted) {
        StartNewTrack();
        return;
    }
    if (m_recording) {
        StopRecording();
        return;
    }
    const COverlayGPSPosition& ship = OwnShip();
    // The present position is recorded without OnUpdate's checks. The next fix is then measured
    // from here and not from the old last point, whose age could start a new track.
    if (IsLive(ship))
        Record(*m_tracks.back(), PointOf(ship));
    SetRecording(true);
    PublishState();
}

void CTrackManager::ResumeTrack(COverlayTrack& track)
{
    if (RecordingTrack() == &track || track.deleted)
        return;
    if (m_recording)
        StopRecording();
    // StopRecording may have purged the track, so it is looked up by address alone before it is
    // used again.
    const auto at
        = std::find_if(m_tracks.begin(), m_tracks.end(), [&](const auto& own) { return own.get() == &track; });
    if (at == m_tracks.end())
        return;
    // Moves the track to the end and keeps the others in order: resuming A in A, B, C gives B, C,
    // A.
    std::rotate(at, at + 1, m_tracks.end());
    MarkChanged();
    const COverlayGPSPosition& ship = OwnShip();
    if (IsLive(ship))
        Record(track, PointOf(ship));
    SetRecording(true);
    PublishState();
}

COverlayTrack& CTrackManager::SplitTrack(COverlayTrack& track, const CTrackSection* section, int index)
{
    COverlayTool::EndActiveTool();
    // Asked before the insertion, which can change the last track. The part split off a recording
    // track goes last and takes over the recording; otherwise it goes to the front, where it
    // leaves the last track in place.
    const bool recording = RecordingTrack() == &track;
    std::unique_ptr<COverlayTrack> made = track.Split(section, index);
    COverlayTrack& split = **m_tracks.insert(recording ? m_tracks.end() : m_tracks.begin(), std::move(made));
    track.NotifyChanged(COverlayObject::kGeometryChanged);
    split.NotifyChanged(COverlayObject::kGeometryChanged);
    // The journal's records still name the track as it was before the split. Writing the file
    // empties the journal, so a replay does not add those points to the wrong part.
    if (recording)
        WriteReportingFailure();
    return split;
}

bool CTrackManager::JoinTracks(COverlayTrack& destination, COverlayTrack& source)
{
    if (destination.deleted || source.deleted || destination.locked || source.locked)
        return false;
    const bool recording = RecordingTrack() == &source;
    if (!destination.Join(source))
        return false;
    // StopRecording would also save and purge, and could drop tracks in the middle of the join.
    // With recording off, ResumeTrack below can move the destination to the end and switch it on
    // again.
    if (recording)
        SetRecording(false);
    Bury(source);
    destination.NotifyChanged(COverlayObject::kGeometryChanged);
    if (recording) {
        ResumeTrack(destination);
        // The journal still holds points under the source's name; once it is emptied, a replay
        // cannot bring them back as a track.
        WriteReportingFailure();
    }
    return true;
}

// The track stays in the list, so loops over m_tracks may call this without upsetting their
// iterators.
void CTrackManager::Bury(COverlayTrack& track)
{
    track.MarkDeleted();
    track.Clear();
    MarkChanged();
}

void CTrackManager::BuryReplayStub()
{
    if (m_tracks.empty())
        return;
    COverlayTrack& last = *m_tracks.back();
    if (last.simulation && !last.deleted && last.GetDistinctPointCount() < 2)
        Bury(last);
}

void CTrackManager::StartSimulationTrack()
{
    DeleteSimulationTrack();
    if (m_recording)
        AppendSimulationTrack();
}

void CTrackManager::DeleteSimulationTrack()
{
    // Every one the replay recorded, known by its flag, never by its name (a
    // user's track may bear it): a crash may have left the file's and the
    // journal's.
    for (const auto& track : m_tracks) {
        if (!track->deleted && track->simulation)
            Bury(*track);
    }
}

void CTrackManager::EditDefaultTrack(VT_HWND window)
{
    m_defaultTrack.EditProperties(
        window,
        [this](int code) {
            if (code != 0)
                return;
            MarkChanged();
            SaveChanges();
        },
        true);
}

void CTrackManager::DeleteTrack(COverlayTrack& track)
{
    if (RecordingTrack() == &track) {
        SetRecording(false);
        PublishState();
    }
    Bury(track);
}

COverlayTrack* CTrackManager::FindTrack(std::uint64_t serial) const
{
    const auto found = std::find_if(
        m_tracks.begin(), m_tracks.end(), [serial](const auto& listed) { return listed->Serial() == serial; });
    return found != m_tracks.end() && !(*found)->deleted ? found->get() : nullptr;
}

void CTrackManager::DeleteTracksIf(const std::function<bool(const COverlayTrack&)>& predicate)
{
    for (const auto& track : m_tracks) {
        if (!track->deleted && predicate(*track))
            DeleteTrack(*track);
    }
}

// Leaves the recording switch as it is: if it is on, the next live fix starts a new track.
void CTrackManager::DiscardAll()
{
    m_tracks.clear();
    MarkChanged();
}

std::size_t CTrackManager::EraseTracksIf(const std::function<bool(const COverlayTrack&)>& erase)
{
    const COverlayTrack* recording = RecordingTrack();
    // The predicate is asked once for a track, before anything changes, and sees tombstones too.
    // Tools inspecting a track that goes are ended before the erase frees it. The recording track
    // is exempt whatever the predicate says.
    std::vector<const COverlayTrack*> going;
    for (const auto& track : m_tracks) {
        if (track.get() != recording && erase(*track))
            going.push_back(track.get());
    }
    for (const COverlayTrack* track : going) {
        if (COverlayTool::IsInspectingTrack(*track))
            COverlayTool::EndActiveTool();
    }
    const std::size_t erased = std::erase_if(
        m_tracks, [&going](const auto& track) { return std::ranges::find(going, track.get()) != going.end(); });
    if (erased > 0)
        MarkChanged();
    return erased;
}

void CTrackManager::ForEachTrackMatching(
    const std::string& upperText, const std::function<void(COverlayTrack&)>& callback)
{
    for (const auto& track : m_tracks) {
        if (!track->deleted && track->MatchesText(upperText))
            callback(*track);
    }
}

void CTrackManager::AnnounceAll(std::uint32_t changeState, Listener<COverlayObject>& listener)
{
    for (const auto& track : m_tracks) {
        for (const auto& section : track->Sections())
            section->Announce(changeState, listener);
    }
}

// The current track is the last one, whether or not it is being recorded or is deleted; with an
// empty list the callback is not called.
void CTrackManager::ForCurrentTrack(const std::function<void(COverlayTrack&)>& callback)
{
    if (m_tracks.empty())
        return;
    m_tracks.back()->EnsureStatistics();
    callback(*m_tracks.back());
}

// Tombstones and disposable tracks stay just while they count as modified and their time is later
// than keepSince: one modified a second after that moment is kept, one modified exactly at it
// goes.
bool CTrackManager::Keeps(const COverlayTrack& track, double keepSince)
{
    if (!track.deleted && !track.IsDisposable())
        return true;
    return track.IsModifiedSince(0) && track.modified > keepSince;
}

void CTrackManager::Purge()
{
    const double keepSince = AgeingClockNow() - kTombstoneSeconds;
    std::erase_if(m_tracks, [keepSince](const auto& track) {
        const bool removed = !Keeps(*track, keepSince) && !(track->keptUntilExit && !track->deleted);
        if (removed && !track->deleted && !track->simulation)
            qInfo("The incomplete track \"%s\" was removed", track->name.c_str());
        return removed;
    });
}

bool CTrackManager::Serialize(IOStream& stream)
{
    Chunk chunk(stream);
    if (stream.IsReading()) {
        m_tracks.clear();
        if (chunk.AtEnd())
            return true;
        std::uint32_t count = 0;
        if (!chunk.Transfer(count) || count > kMaxTracks)
            return false;
        for (std::uint32_t i = 0; i < count && stream.IsReading() && !chunk.AtEnd(); ++i) {
            auto track = NewTrack();
            if (track->Serialize(stream))
                m_tracks.push_back(std::move(track));
        }
        // Taken before the default track is read, so that trouble there does not make the tracks
        // count as unread.
        const bool read = stream.IsReading();
        if (!chunk.AtEnd())
            m_defaultTrack.Serialize(stream);
        if (stream.IsReading()) {
            for (const auto& track : m_tracks)
                track->NotifyChanged(COverlayObject::kGeometryChanged);
        }
        return read;
    }
    // One cut-off serves both the count and the loop. Were the clock read again, a track could
    // expire in between and the count would no longer match the tracks that follow.
    const double keepSince = AgeingClockNow() - kTombstoneSeconds;
    const auto keeps = [keepSince](const auto& track) { return Keeps(*track, keepSince); };
    auto count = static_cast<std::uint32_t>(std::count_if(m_tracks.begin(), m_tracks.end(), keeps));
    if (!chunk.Transfer(count))
        return false;
    for (const auto& track : m_tracks) {
        if (keeps(track) && !track->Serialize(stream))
            return false;
    }
    return m_defaultTrack.Serialize(stream);
}

bool CTrackManager::Load()
{
    m_defaultTrack.name = kDefaultNameTemplate;
    m_defaultTrack.colour = OwnShipSettings().colour;
    const std::string path = FilePath();
    const bool loaded = !PathExists(path) || LoadPath(path, {}, kFileTypeId);
    m_unreadable.AfterLoad(path, loaded);
    // Reset before the replay, since reading is no change, whereas points from the journal must
    // reach the file with the next Save. The journal itself stays until that write succeeds.
    m_changed = false;
    m_edited = false;
    if (const std::size_t replayed = ReplayJournal(); replayed > 0) {
        qInfo("%zu recorded points taken from the track journal", replayed);
        m_changed = true;
    }
    return loaded;
}

// Looks from the newest track back for the same name and first time. Failing that, it takes the
// newest undeleted track of that name without points: one written to the file before its first
// point has no time to match.
COverlayTrack* CTrackManager::FindJournaledTrack(const std::string& name, double firstTime) const
{
    COverlayTrack* empty = nullptr;
    for (auto it = m_tracks.rbegin(); it != m_tracks.rend(); ++it) {
        COverlayTrack& track = **it;
        if (track.name != name)
            continue;
        const TrackPoint* first = track.GetFirstPoint();
        if (first && first->time == firstTime)
            return &track;
        if (!first && !track.deleted && !empty)
            empty = &track;
    }
    return empty;
}

std::size_t CTrackManager::ReplayJournal()
{
    // Each track's points in the order they were recorded; the tracks in
    // the order the journal first names them.
    struct Journalled {
        std::string name;
        double firstTime = 0.0;
        std::optional<TrackJournalEntry::Kind> kind;
        std::vector<TrackPoint> points;
    };
    std::vector<Journalled> journalled;
    std::map<std::pair<std::string, double>, std::size_t> indexes;
    RecordJournal::ReadRecords(JournalPath(), [&](std::string_view record) {
        // A point that is no position is passed over, as a section read
        // leaves it out.
        TrackJournalEntry entry;
        if (!entry.Decode(record) || !IsStoredPosition(entry.point.latitude, entry.point.longitude))
            return;
        // A new key gets the next free index and a known one keeps its own: records for A, B, A
        // get 0, 1, 0.
        const auto [at, added] = indexes.try_emplace({ entry.name, entry.firstTime }, journalled.size());
        if (added)
            journalled.push_back({ entry.name, entry.firstTime, {}, {} });
        Journalled& track = journalled[at->second];
        // Older journals do not say how the recorder made the track.
        if (entry.kind)
            track.kind = entry.kind;
        track.points.push_back(entry.point);
    });
    std::size_t added = 0;
    for (const Journalled& each : journalled) {
        COverlayTrack* track = FindJournaledTrack(each.name, each.firstTime);
        if (!track)
            track = &AppendNewTrack(each.name);
        if (each.kind) {
            track->doNotSync = each.kind->doNotSync;
            track->simulation = each.kind->simulation;
        }
        const std::size_t there = PointsAlreadyThere(*track, each.points);
        for (std::size_t i = there; i < each.points.size(); ++i)
            track->AddPoint(each.points[i], false);
        // The points were added without CountRecordedStep, so statistics worked out earlier no
        // longer fit.
        track->InvalidateStatistics();
        track->NotifyChanged(COverlayObject::kGeometryChanged);
        added += each.points.size() - there;
    }
    return added;
}

bool CTrackManager::Save()
{
    if (!m_changed)
        return true;
    // Purge frees tracks, so a reference held across Save may no longer be valid. Record,
    // SplitTrack and JoinTracks write without it, as they or their callers go on using their
    // tracks.
    Purge();
    return WriteReportingFailure();
}

// Leaves recorded points unwritten when there are no edits, because the journal has them.
bool CTrackManager::SaveChanges()
{
    return !m_edited || WriteReportingFailure();
}

bool CTrackManager::WriteFile()
{
    if (!m_unreadable.BeforeSave(FilePath()) || !SavePath(FilePath(), {}, kFileTypeId))
        return false;
    m_changed = false;
    m_edited = false;
    // The journal is emptied after the file is written, so a failed write loses no points. If
    // emptying fails, the save still counts, and the next replay skips the points that the tracks
    // already end with.
    if (!Journal().Clear())
        qWarning("The track journal could not be emptied");
    return true;
}

bool CTrackManager::WriteReportingFailure()
{
    if (WriteFile())
        return true;
    ReportSaveFailure("The tracks");
    return false;
}
