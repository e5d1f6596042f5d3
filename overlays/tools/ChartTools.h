#pragma once

#include <cstdint>

class CQuickChartView;
class CSyncable;
class IOverlayView;

// What the chart tools offer the rest of the program beside the tools
// themselves.

// The user object behind the active tool: the route of an edited
// waypoint, the edited mark, or the track of the inspected section; null
// without a tool.
CSyncable* ActiveToolEditedObject();

// Publishes a change of a mark, route (with its waypoints) or track (all
// its sections) with the change state; nothing for other objects.
void NotifySyncableChanged(CSyncable& object, std::uint32_t state);

// The chart view behind an overlay view; null for another view, in which
// no tool works.
CQuickChartView* ChartViewOf(IOverlayView& view);

// Installs what the layers below ask of the chart tools: whether one is
// active (fixes then leave the magnetic variation alone). At start-up.
void InstallChartToolServices();

// The magnetic variation at the position, now.
void UpdateVariationAt(double latitude, double longitude);
