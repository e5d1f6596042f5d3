#pragma once

#include "core/channels/Listener.h"
#include "displayviews/DisplayItem.h"
#include "displayviews/ItemCatalogue.h"
#include "displayviews/items/ItemKinds.h"
#include "overlays/tracks/OverlayTrack.h"
#include "overlays/tracks/TrackManager.h"

#include <cstdint>
#include <string>

// The statistics of the track being recorded (distance, times, speeds,
// ascent and descent) and the two buttons that start, stop, pause and
// resume recording. A text item shows the last track when it is made and
// then the track the recorder publishes after every fix it handles, so its
// value is as new as the last fix handled; its caption keeps the unit names
// of its creation. The buttons follow the recording state the track manager
// publishes. User-interface thread only.

namespace NDisplayTrack {

// A text item whose menu starts and stops recording: "Stop Logging" while
// recording, else "Start Logging" and "Resume Logging".
class CTrackTextItemWithMenu : public CDisplayView::CItemText {
public:
    CTrackTextItemWithMenu(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void addMenus(CActionSheetMenu& menu, VT_HWND window) override;
};

// A statistic of the published track, captioned on creation.
class CTrackStatistic : public Listener<COverlayTrack>, public CTrackTextItemWithMenu {
public:
    CTrackStatistic(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow,
        const std::string& caption, const std::string& unitName);

    void OnUpdate(COverlayTrack& track) final;

protected:
    // The value's text for the track.
    virtual std::string ValueOf(COverlayTrack& track) const = 0;
    // Shows the last track, with its statistics known; nothing without one.
    // Called by each kind's constructor, once ValueOf is its own.
    void ShowCurrentTrack();
};

#define OSTREL_TRACK_STATISTIC(Item, typeId)                                                                           \
    class Item final : public CTrackStatistic {                                                                        \
    public:                                                                                                            \
        class CSettings;                                                                                               \
        static constexpr std::uint32_t kTypeId = typeId;                                                               \
        Item(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);                                \
                                                                                                                       \
    private:                                                                                                           \
        std::string ValueOf(COverlayTrack& track) const override;                                                      \
    }

// The cached distance in the distance unit.
OSTREL_TRACK_STATISTIC(Distance, 51);
OSTREL_TRACK_STATISTIC(MovingTime, 52);
OSTREL_TRACK_STATISTIC(ElapsedTime, 53);
OSTREL_TRACK_STATISTIC(StoppedTime, 54);
// Distance over the stored moving time; empty for 10 s or less.
OSTREL_TRACK_STATISTIC(AverageSpeedMoving, 55);
OSTREL_TRACK_STATISTIC(MaxSpeed, 56);
// Distance over the elapsed time; empty for 10 s or less.
OSTREL_TRACK_STATISTIC(AverageSpeedOverall, 128);
// "---" while the track's altitudes give none.
OSTREL_TRACK_STATISTIC(Ascent, 130);
OSTREL_TRACK_STATISTIC(Descent, 131);

#undef OSTREL_TRACK_STATISTIC

// A button labelled by the recording state, relabelled only when the state
// differs from the one last shown.
class CLoggingButton : public CDisplayView::CItemButton, public Listener<CTrackManager> {
public:
    CLoggingButton(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);

    void OnUpdate(CTrackManager& manager) override;

protected:
    // Shows the current state unless it is the one shown.
    void Refresh();
    // Label, colour and icon of the state.
    virtual void Show(bool recording) = 0;

private:
    bool m_shownRecording = false;
};

// "Start Logging" (green) or "Stop Logging" (red).
class StartStopButton final : public CLoggingButton {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 50;
    static constexpr std::uint32_t kStoppedColour = 0xFF0D8422;
    static constexpr std::uint32_t kRecordingColour = 0xFFE10F14;

    StartStopButton(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnClick() override;

private:
    void Show(bool recording) override;
};

// "Resume Logging" goes on with the last track (or starts one); "Pause
// Logging" stops.
class ResumeButton final : public CLoggingButton {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 117;

    ResumeButton(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnClick() override;

private:
    void Show(bool recording) override;
};

#define OSTREL_TRACK_KIND_SETTINGS(Item)                                                                               \
    class Item::CSettings final : public CKindSettings<Item> {                                                         \
    public:                                                                                                            \
        static inline const CItemKindType<CSettings> cType { kTypeId };                                                \
    }

OSTREL_TRACK_KIND_SETTINGS(StartStopButton);
OSTREL_TRACK_KIND_SETTINGS(ResumeButton);
OSTREL_TRACK_KIND_SETTINGS(Distance);
OSTREL_TRACK_KIND_SETTINGS(MovingTime);
OSTREL_TRACK_KIND_SETTINGS(ElapsedTime);
OSTREL_TRACK_KIND_SETTINGS(StoppedTime);
OSTREL_TRACK_KIND_SETTINGS(AverageSpeedMoving);
OSTREL_TRACK_KIND_SETTINGS(AverageSpeedOverall);
OSTREL_TRACK_KIND_SETTINGS(MaxSpeed);
OSTREL_TRACK_KIND_SETTINGS(Ascent);
OSTREL_TRACK_KIND_SETTINGS(Descent);

#undef OSTREL_TRACK_KIND_SETTINGS

} // namespace NDisplayTrack
