#pragma once

#include <QObject>

// The application-wide event filter that tells the main window's model the
// kind of device behind every press: touch screen, pen (stylus or
// airbrush), or mouse (a mouse, puck or touchpad). Other devices leave the
// kind as it was. Never consumes an event.
class PointerDeviceTypeDetection : public QObject {
    Q_OBJECT
public:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
