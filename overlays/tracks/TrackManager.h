#pragma once

#include "core/channels/Listener.h"
#include "core/files/UnreadableFile.h"
#include "core/serialization/Serializable.h"
#include "instruments/ownship/OwnShipData.h"
#include "overlays/tracks/OverlayTrack.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class COverlayObject;
class RecordJournal;

// The owner of every track: the track list, the recorder that writes the
// own ship's fixes into the last track, recording started, stopped and
// resumed, the "Simulation" track of a replayed recording, deletion as
// tombstones, and the tracks file with the journal of recorded points.
//
// Recording is the setting "doRecordTrack" of the section "CTrackManager",
// so it resumes after a restart. The manager publishes itself on
// Listener<CTrackManager> when recording starts or stops, and the track on
// Listener<COverlayTrack> after every fix it handled.
//
// One static object, reached through TrackManager(); user-interface thread.
class CTrackManager final : public CSerializable, public Listener<CDataGPSPosition> {
public:
    class Persistant;
    using TrackList = std::vector<std::unique_ptr<COverlayTrack>>;

    static constexpr std::uint32_t kFileTypeId = 0x0A2089E8;
    static constexpr const char* kFileName = "/tracks.vttf";
    static constexpr const char* kJournalName = "/tracks.journal";
    static constexpr const char* kSimulationName = "Simulation";
    static constexpr const char* kDefaultNameTemplate = "T#";

    // The recorder's thresholds.
    static constexpr double kNewTrackAfter = 21600.0; // seconds after the last point
    static constexpr double kNewTrackBefore = 60.0; // seconds before the last point
    static constexpr double kMinimumStep = 2.9; // metres
    static constexpr double kMinimumInterval = 1.9; // seconds
    static constexpr double kSteadyStep = 20.0; // metres, and seconds
    static constexpr double kMeasuredSpeedInterval = 10.0; // seconds

    // Deleted tracks that may sync stay in the file this long.
    static constexpr double kTombstoneSeconds = 1'209'600.0;
    // A journal that grows past this saves the tracks.
    static constexpr std::int64_t kJournalSaveBytes = 1 << 20;
    static constexpr std::uint32_t kMaxTracks = 10'000'000;

    CTrackManager();
    ~CTrackManager() override;

    // The recorder.
    void OnUpdate(CDataGPSPosition& fix) override;

    // The manager chunk of the tracks file: u32 track count, the track
    // chunks, the default track. Writing leaves out tombstones and
    // disposable tracks, except recent ones that may sync.
    bool Serialize(IOStream& stream) override;

    const TrackList& Tracks() const { return m_tracks; }
    // The template of new tracks: appearance, name template (its name) and
    // category template.
    COverlayTrack& DefaultTrack() { return m_defaultTrack; }
    // Opens the default track's edit dialog as a template; once accepted,
    // the tracks are saved with it.
    void EditDefaultTrack(VT_HWND window);

    bool IsRecording() const { return m_recording; }
    // The last track while recording; null otherwise.
    COverlayTrack* RecordingTrack() const;

    // A track was edited: the periodic save writes the file.
    void MarkChanged()
    {
        m_changed = true;
        m_edited = true;
    }
    bool IsChanged() const { return m_changed; }
    // Changed otherwise than by recorded points, which the journal keeps.
    bool IsEdited() const { return m_edited; }

    // The start/stop button.
    void StartStopRecording();
    // Recording on, with a new track named from the default track ("Simulation"
    // while the fix is simulated); returns the new track.
    COverlayTrack& StartNewTrack();
    // Recording off; a disposable last track is deleted, but the trail of a
    // replay stays listed until the program ends; saves the tracks.
    void StopRecording();
    // The resume button: starts a track when there is none, stops a
    // recording, else goes on with the last track from the current fix.
    void ResumeRecording();
    // Records into the track from now, moving it to the end of the list.
    void ResumeTrack(COverlayTrack& track);
    // A recording is replayed from its start: every track a replay recorded
    // (COverlayTrack::simulation; not a user's track named "Simulation") is
    // deleted and, while recording, a new one begins.
    void StartSimulationTrack();
    // The replay ended: every track a replay recorded is deleted.
    void DeleteSimulationTrack();

    // Splits the track at the point of the section (COverlayTrack::Split),
    // ending the active chart tool first, and places the new part: last when
    // the track was being recorded, so that recording goes on in it, and the
    // file is written at once for the journal to name the part it records
    // into; first otherwise. Both are published changed.
    COverlayTrack& SplitTrack(COverlayTrack& track, const CTrackSection* section, int index);
    // Appends the source to the destination (COverlayTrack::Join) and
    // deletes the source; recording in the source goes on in the
    // destination, written at once as a split is. Nothing, and false, for a
    // deleted or locked track (the source goes), or when either has no point.
    bool JoinTracks(COverlayTrack& destination, COverlayTrack& source);

    // Makes the track a tombstone; deleting the track being recorded
    // switches recording off.
    void DeleteTrack(COverlayTrack& track);
    // The track of the serial (CSyncable::Serial) while it is one of the
    // list and not deleted; else null. For what an action chosen earlier
    // acts on.
    COverlayTrack* FindTrack(std::uint64_t serial) const;
    void DeleteTracksIf(const std::function<bool(const COverlayTrack&)>& predicate);
    // Destroys the tracks the file leaves out: tombstones and disposable
    // tracks, except those that may sync and changed in the last
    // kTombstoneSeconds.
    void Purge();
    // Destroys every track at once, without tombstones.
    void DiscardAll();
    // The clean-up after a cloud sync: destroys the tracks for which `erase`
    // holds, ending a chart tool that inspects one first; the track being
    // recorded is spared. Returns how many went.
    std::size_t EraseTracksIf(const std::function<bool(const COverlayTrack&)>& erase);

    // Every track not deleted whose name or comment contains the upper-case text.
    void ForEachTrackMatching(const std::string& upperText, const std::function<void(COverlayTrack&)>& callback);
    // Hands every section of every track, given the change state, to the
    // one listener (a new chart view learns all tracks).
    void AnnounceAll(std::uint32_t changeState, Listener<COverlayObject>& listener);
    // The last track with its statistics known.
    void ForCurrentTrack(const std::function<void(COverlayTrack&)>& callback);

    // A new track with the default track's appearance, not yet in the list.
    std::unique_ptr<COverlayTrack> NewTrack() const;
    // A new track with the default track's appearance, appended to the list.
    COverlayTrack& AppendNewTrack(const std::string& name);
    // Adds a track made elsewhere (an import, a conversion). While recording
    // it goes before the track being recorded, which stays last.
    COverlayTrack& AddTrack(std::unique_ptr<COverlayTrack> track);
    // The template with its '#' numbered past the tracks' names.
    std::string MakeUniqueName(const std::string& pattern) const;

    // Reads the tracks file, then replays the journal's points that the
    // file lacks, in the order they were recorded, also where their times
    // went back (as the recorder kept them); a track takes the do-not-sync
    // flag and the simulation's mark the recorder gave it (both unknown to
    // records of older journals). The store counts as unchanged
    // unless the journal added points. False when the file failed to load;
    // the tracks read stay, and the next save first moves the file aside
    // as "tracks.vttf.unreadable".
    bool Load();
    // The exit save, also when recording stops and after an import, a cloud
    // sync or a discard: erases the tracks the file leaves out, then writes
    // the file when anything changed and empties the journal; true when
    // nothing had to be written. A failed save is logged and shown in the
    // status line, and keeps the store changed, so the next one retries.
    bool Save();
    // The save during a run: when a track was edited, writes what Save would
    // write, erasing nothing from memory. A failure is logged and shown in
    // the status line.
    bool SaveChanges();

    // The path of the tracks file in the data folder.
    static std::string FilePath();
    static std::string JournalPath();

private:
    // The track "Simulation" of a replayed recording, appended: do-not-sync,
    // and disposable once it no longer records.
    COverlayTrack& AppendSimulationTrack();
    void SetRecording(bool on);
    void PublishState();
    // Tombstone without touching the recording state.
    void Bury(COverlayTrack& track);
    // Before a simulated fix starts a new track: a replay's last track of
    // one point goes, so that the replay shows one track. A replay's first
    // fix may come before any date (a GGA takes the clock's time), ahead of
    // the recording's own times, which then start a track of their own.
    void BuryReplayStub();
    // Whether the file holds the track: not a tombstone or a disposable
    // track, unless it may sync and changed since `keepSince`.
    static bool Keeps(const COverlayTrack& track, double keepSince);
    // Writes the file as it is; on success nothing counts changed and the
    // journal is emptied.
    bool WriteFile();
    // The same, a failure logged and shown in the status line.
    bool WriteReportingFailure();
    // Appends a live point to the track, publishes it and journals it.
    void Record(COverlayTrack& track, const TrackPoint& point);
    // The monotonic seconds since the track's last point was recorded, when
    // it is the last point recorded in this run.
    std::optional<double> RealSecondsSince(const COverlayTrack& track, const TrackPoint& last) const;
    RecordJournal& Journal();
    // The track a journal record names: the last one of the name whose
    // first point has the time, else the last one of the name without
    // points and not deleted (a recording split at its last point goes on
    // in an empty part); null when none.
    COverlayTrack* FindJournaledTrack(const std::string& name, double firstTime) const;
    // Appends to each track the journal's points of it, but for those its
    // points already end with (a save wrote them before the journal could
    // be emptied), and leaving out those that are no position
    // (IsStoredPosition); the count added.
    std::size_t ReplayJournal();

    TrackList m_tracks;
    COverlayTrack m_defaultTrack;
    bool m_changed = false;
    bool m_edited = false;
    bool m_recording = false;
    // The last point recorded could not be journalled.
    bool m_journalFailing = false;
    // The last point recorded: its track's serial, its time and the
    // monotonic seconds it came at.
    struct LastRecorded {
        std::uint64_t track = 0;
        double time = kNoTime;
        double at = 0.0;
    } m_lastRecorded;
    std::unique_ptr<RecordJournal> m_journal;
    CUnreadableFile m_unreadable;
};

// The program's track manager.
CTrackManager& TrackManager();
