/*
 * Polls the platform's battery and passes a reading on only when it differs from the single state
 * that CurrentBatteryState shares.
 */
#include "instruments/device/DeviceBattery.h"

#include "core/channels/Listener.h"
#include "platform/Battery.h"

DeviceBatteryState& CurrentBatteryState()
{
    static DeviceBatteryState state;
    return state;
}

CDeviceBatteryMonitor::CDeviceBatteryMonitor()
    : Counter(kPeriodTicks)
{
    OnHeartbeat();
}

void CDeviceBatteryMonitor::OnHeartbeat()
{
    BatteryReading reading;
    if (!ReadBattery(reading))
        return;
    DeviceBatteryState& current = CurrentBatteryState();
    const DeviceBatteryState read { reading.state, reading.level };
    if (read == current)
        return;
    // Stored before publishing, so a listener that calls CurrentBatteryState already gets the new
    // reading.
    current = read;
    Listener<DeviceBatteryState>::Publish(current);
}
