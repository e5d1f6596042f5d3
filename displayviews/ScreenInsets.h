#pragma once

// How far the screen's unsafe border (notch, rounded corners, system bars)
// reaches into a window, in the window's pixels: the four sides, then the
// four corners.
struct ScreenInsets {
    double top = 0.0;
    double bottom = 0.0;
    double left = 0.0;
    double right = 0.0;
    double topLeft = 0.0;
    double bottomLeft = 0.0;
    double topRight = 0.0;
    double bottomRight = 0.0;

    bool operator==(const ScreenInsets&) const = default;
};
