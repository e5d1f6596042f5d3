#pragma once

#include "app/dialogs/VTDialog.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <string>

// The two pickers other dialogs open at a button: they change nothing
// themselves; the opener reads the chosen values in `onDone`, which gets
// true when the user accepted (close code 0) and false otherwise.

// What both pickers share: the chosen colour, the grid's test of colours,
// and the report of the close.
class CColourPicker : public CVTDialog {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QColor selectedColor READ selectedColor WRITE setSelectedColor NOTIFY colorchanged)

public:
    explicit CColourPicker(QQuickItem* parent = nullptr);

    QColor selectedColor() const { return m_selectedColor; }
    void setSelectedColor(const QColor& colour);

    // Whether a grid button of one colour shows as selected by the other:
    // the squares of their red, green and blue differences (0 to 1) sum
    // below 0.0016. Never with an invalid colour.
    Q_INVOKABLE static bool isSimilar(const QColor& first, const QColor& second);

    std::function<void(bool accepted)> onDone;

signals:
    void colorchanged();

protected:
    void OnClose(int code) override;

private:
    QColor m_selectedColor;
};

// A mark's icon and colour, from "qrc:/dlg_icon.qml": a grid of 25 colours
// and the icons (the icon table's order, listed by readable names) with the
// icon drawn in the colour. Accept writes icon_index from the list.
class CDlg_icon : public CColourPicker {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int icon_index READ iconIndex WRITE setIconIndex NOTIFY namechanged)
    Q_PROPERTY(QStringList icon_list READ getIconList CONSTANT)
    Q_PROPERTY(QStringList icon_labels READ iconLabels CONSTANT)

public:
    static constexpr const char* kUrl = "qrc:/dlg_icon.qml";

    explicit CDlg_icon(QQuickItem* parent = nullptr);

    int iconIndex() const { return m_iconIndex; }
    void setIconIndex(int index);
    static QStringList getIconList();
    // What the list shows of each icon name: "Can buoy" for "Buoy_can".
    static QStringList iconLabels();

signals:
    void namechanged();

private:
    int m_iconIndex = 0;
};

// A line's colour, opacity (0 to 1), thickness (1 to 12) and style (0 to 4:
// solid, dash, dot, dash-dot, dash-dot-dot), from
// "qrc:/dlg_line_appearance.qml": a grid of 30 colours and, while the
// style is 0 or more, the line controls. A negative style asks for a colour
// only. Accept writes the style, the thickness and the opacity.
class CDlg_line_appearance : public CColourPicker {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double line_opacity READ lineOpacity WRITE setLineOpacity NOTIFY opacitychanged)
    Q_PROPERTY(double line_thickness READ lineThickness WRITE setLineThickness NOTIFY thicknesschanged)
    Q_PROPERTY(int line_style READ lineStyle WRITE setLineStyle NOTIFY stylechanged)
    Q_PROPERTY(QString title READ title CONSTANT)

public:
    static constexpr const char* kUrl = "qrc:/dlg_line_appearance.qml";

    explicit CDlg_line_appearance(QQuickItem* parent = nullptr);

    double lineOpacity() const { return m_opacity; }
    void setLineOpacity(double opacity);
    double lineThickness() const { return m_thickness; }
    void setLineThickness(double thickness);
    int lineStyle() const { return m_style; }
    void setLineStyle(int style);
    QString title() const { return m_title; }
    void SetTitle(const QString& title) { m_title = title; }

signals:
    void opacitychanged();
    void thicknesschanged();
    void stylechanged();

private:
    double m_opacity = 1.0;
    double m_thickness = 1.0;
    int m_style = 0;
    QString m_title = QStringLiteral("Line Appearance");
};

// Opens the icon picker at the button with the colour and icon; `chosen`
// gets the icon name and colour only when the user accepts. An icon not
// in the list starts at the first.
void ChooseIcon(QQuickItem* button, const std::string& iconName, const QColor& colour,
    std::function<void(const std::string& iconName, const QColor& colour)> chosen);

// Opens the line-appearance picker for a colour only, titled so, at the
// button; `chosen` gets the colour only when the user accepts.
void ChooseColour(
    QQuickItem* button, const QColor& colour, const QString& title, std::function<void(const QColor&)> chosen);

// How a route or track line is drawn: the colour's alpha is its opacity.
struct LineAppearance {
    QColor colour;
    float width = 1.0f;
    std::uint32_t pattern = 0; // 0 solid to 4 dash-dot-dot
};

// Opens the line-appearance picker at the button with the appearance;
// `chosen` gets the new one only when the user accepts.
void ChooseLineAppearance(
    QQuickItem* button, const LineAppearance& current, std::function<void(const LineAppearance&)> chosen);
