#pragma once

#include <QImage>
#include <QPixmap>

#include <string>

class QColor;

// Icons in two parts: a base image drawn as it is and a colour part tinted
// with the colour wanted, both PNG files named after the icon. For an icon
// "Flag.png" they are "Flag.png" and "Flag_c.png", and at higher resolutions
// "Flag@2x.png" and "Flag_c@2x.png" (or "@3x" and "_c@3x"). Only the file
// name of an icon's path counts: "symbols/Flag.png" is read as "Flag.png".

// The image of a bare file name ("Flag.png") from the resource ":/<name>",
// of a path with a folder ("./Flag.png") from disk: a same-named file in
// the working folder never replaces an icon. A null image when it cannot
// be read.
QImage LoadImageFile(const std::string& path);

// A copy of the image whose visible pixels keep their lightness and alpha
// and take the hue and saturation of the colour.
QImage TintImage(const QImage& image, const QColor& colour);

// The icon drawn at `resolution` 1, 2 or 3 (the plain, "@2x" or "@3x"
// files), its colour part tinted and drawn over its base, or a null pixmap
// when neither part exists. `tinted` tells whether there was a colour part.
// The pixmap's device pixel ratio is resolution / DevicePixelRatio(), so on
// a painter that works in device pixels every resolution covers the same
// area: the plain icon's size times the screen's ratio.
QPixmap LoadColouredIcon(const std::string& path, const QColor& colour, bool& tinted, int resolution);

// The icon at the highest resolution that suits the screen and exists.
QPixmap GetColouredIconPixmap(const std::string& path, const QColor& colour, bool& tinted);
