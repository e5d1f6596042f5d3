/*
 * Watches the events of the application and reports the device behind each press to the model, as
 * two flags: touch first, pen second. Each path returns false, so events go on to their receivers.
 */
#include "app/PointerDeviceTypeDetection.h"

#include "app/VeltropeAppModel.h"

#include <QEvent>
#include <QPointerEvent>

bool PointerDeviceTypeDetection::eventFilter(QObject*, QEvent* event)
{
    // Must come before the cast below, which is valid for pointer events only.
    if (!event->isPointerEvent())
        return false;
    const auto* press = static_cast<QPointerEvent*>(event);
    CVeltropeAppModel* model = CVeltropeAppModel::Instance();
    // Moves and releases are skipped; the kind changes only when a press begins.
    if (!press->isBeginEvent() || !model || !press->device())
        return false;
    switch (press->device()->type()) {
    case QInputDevice::DeviceType::Mouse:
    case QInputDevice::DeviceType::Puck:
    case QInputDevice::DeviceType::TouchPad:
        model->SetPointerInput(false, false);
        break;
    case QInputDevice::DeviceType::TouchScreen:
        model->SetPointerInput(true, false);
        break;
    case QInputDevice::DeviceType::Stylus:
    case QInputDevice::DeviceType::Airbrush:
        model->SetPointerInput(false, true);
        break;
    default:
        break;
    }
    return false;
}
