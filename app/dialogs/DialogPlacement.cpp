/*
 * Remembers where a dialog's box was left and puts it back there on opening. PlaceOnOpen reads one
 * line from the file for the dialog's name and window size, fits the numbers into the safe area
 * and writes them to the frame's properties; SavePlacement measures the box itself and writes a
 * line in the same format. The dialog must have its name before either runs, as the name is part
 * of the path.
 */
#include "app/dialogs/DialogPlacement.h"

#include "app/dialogs/VTDialog.h"
#include "core/files/AtomicFileWriter.h"
#include "core/files/PathUtils.h"
#include "platform/Folders.h"

#include <QFile>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

struct Frame {
    QQuickItem* item = nullptr;
    bool variableSize = false;
};

// Looks at immediate children, so an item of the same name deeper in the content is not taken.
QQuickItem* DirectChild(QQuickItem* parent, const char* name)
{
    for (QQuickItem* child : parent->childItems()) {
        if (child->objectName() == QLatin1String(name))
            return child;
    }
    return nullptr;
}

Frame FindFrame(const CVTDialog& dialog)
{
    QQuickItem* frame = dialog.Frame();
    return { frame, frame && frame->objectName() == QLatin1String("dlgVariableSize") };
}

std::string PlacementPathOf(const CVTDialog& dialog, const QQuickWindow& window)
{
    return PlacementPath(dialog.Name(), window.width(), window.height());
}

// The first line of the file; empty when it cannot be read.
std::string ReadPlacement(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readLine(256).toStdString();
}

bool AllFinite(std::initializer_list<double> values)
{
    // sscanf reads "nan" and "inf" as numbers, so its count alone does not keep them out.
    return std::all_of(values.begin(), values.end(), [](double value) { return std::isfinite(value); });
}

// The start of a box of the length inside a safe area of the length: at
// least 0, at most what keeps its end inside.
double Inside(double start, double length, double areaLength)
{
    // In an area of 300, a box of 100 starting at 250 moves to 200, and one starting at -20 moves
    // to 0.
    return std::min(std::max(start, 0.0), areaLength - length);
}

void Write(QQuickItem* frame, const char* property, double value)
{
    frame->setProperty(property, value);
}

void PlaceFixed(QQuickItem* frame, const std::string& line, double areaWidth, double areaHeight)
{
    double cx = 0.0;
    double cy = 0.0;
    // An empty line, or one that starts with P, yields no numbers, and the frame keeps its own
    // place.
    if (std::sscanf(line.c_str(), "C %lf %lf", &cx, &cy) != 2 || !AllFinite({ cx, cy }))
        return;
    const double w = frame->property("dlgWidth").toDouble();
    const double h = frame->property("dlgHeight").toDouble();
    // The file holds the centre but the frame takes the corner: centre 150 and width 100 give 100.
    const double x = Inside(cx - w / 2, w, areaWidth);
    const double y = Inside(cy - h / 2, h, areaHeight);
    // Twice: the first writes may move the bindings that depend on them.
    for (int pass = 0; pass < 2; ++pass) {
        Write(frame, "dlgX", x);
        Write(frame, "dlgY", y);
    }
}

void PlaceVariable(QQuickItem* frame, const std::string& line, double areaWidth, double areaHeight)
{
    double x = 0.0;
    double y = 0.0;
    double w = 0.0;
    double h = 0.0;
    if (std::sscanf(line.c_str(), "P %lf %lf %lf %lf", &x, &y, &w, &h) != 4 || !AllFinite({ x, y, w, h }) || w <= 0
        || h <= 0)
        return;
    // Sizes are cut first, so that the box can fit when Inside moves it: a saved width of 900 in
    // an area of 800 becomes 800, and x becomes 0.
    w = std::min(w, areaWidth);
    h = std::min(h, areaHeight);
    x = Inside(x, w, areaWidth);
    y = Inside(y, h, areaHeight);
    for (int pass = 0; pass < 2; ++pass) {
        Write(frame, "dlgWidth", w);
        Write(frame, "dlgHeight", h);
        Write(frame, "dlgX", x);
        Write(frame, "dlgY", y);
    }
}

} // namespace

std::string PlacementPath(const std::string& dialogName, int windowWidth, int windowHeight)
{
    char sizeClass[32];
    // Hexadecimal after whole division: 1024 gives 20 and 768 gives 18, and widths from 1024 to
    // 1055 share a file.
    std::snprintf(sizeClass, sizeof sizeClass, "%x%x", unsigned(windowWidth / 32), unsigned(windowHeight / 32));
    return GetAppDataPath("dialogpos") + "/" + SafeFileName(dialogName) + sizeClass;
}

void PlaceOnOpen(CVTDialog& dialog, QQuickWindow* window)
{
    const Frame frame = FindFrame(dialog);
    QQuickItem* safeArea = frame.item ? DirectChild(frame.item, "safeArea") : nullptr;
    if (!safeArea)
        return;
    if (window) {
        const std::string line = ReadPlacement(PlacementPathOf(dialog, *window));
        if (frame.variableSize)
            PlaceVariable(frame.item, line, safeArea->width(), safeArea->height());
        else
            PlaceFixed(frame.item, line, safeArea->width(), safeArea->height());
    }
    // Kept apart from the restoring above, so the box opens even when no saved place was usable.
    QMetaObject::invokeMethod(frame.item, "setExpanded");
}

void SavePlacement(CVTDialog& dialog)
{
    const Frame frame = FindFrame(dialog);
    QQuickItem* safeArea = frame.item ? DirectChild(frame.item, "safeArea") : nullptr;
    QQuickItem* box = safeArea ? DirectChild(safeArea, "dlgbox") : nullptr;
    if (!box || !dialog.window())
        return;
    char line[160];
    if (frame.variableSize)
        std::snprintf(line, sizeof line, "P %.0f %.0f %.0f %.0f", box->x(), box->y(), box->width(), box->height());
    else
        std::snprintf(line, sizeof line, "C %.0f %.0f", box->x() + box->width() / 2, box->y() + box->height() / 2);
    // A failed save costs the remembered place and nothing the user entered, so a warning is
    // enough.
    AtomicFileWriter writer(PlacementPathOf(dialog, *dialog.window()));
    if (!writer.Open() || !writer.Write(std::string(line)) || !writer.Commit())
        qWarning("The place of the dialog %s could not be saved", dialog.Name().c_str());
}
