#pragma once

#include "app/adaptors/ViewAdaptor.h"
#include "displayviews/DisplayItem.h"

#include <QColor>
#include <QString>

// The window of a button item; "DisplayViewButtonItem.qml" shows it. The
// item's own `enabled` is the button's: a disabled button takes no input
// and shows its label greyed.
class CButtonAdaptor_q : public CViewAdaptor_q, public CDisplayView::CItemButton::IButtonWindow {
    Q_OBJECT
    QML_NAMED_ELEMENT(DisplayViewButton)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY labelChanged)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY labelChanged)
    Q_PROPERTY(QString icon READ icon WRITE setIcon NOTIFY iconChanged)
    Q_PROPERTY(double iconWidth READ iconWidth WRITE setIconWidth NOTIFY iconChanged)

public:
    explicit CButtonAdaptor_q(QQuickItem* parent = nullptr);

    // Links the button this window serves.
    void AttachButton(CDisplayView::CItemButton* button);

    QColor color() const { return m_color; }
    void setColor(const QColor& colour);
    QString label() const { return m_label; }
    void setLabel(const QString& label);
    QString icon() const { return m_icon; }
    void setIcon(const QString& icon);
    double iconWidth() const { return m_iconWidth; }
    void setIconWidth(double width);

    // The button was clicked: runs the item's action.
    Q_INVOKABLE void onClicked();

    void SetLabel(const std::string& label) override;
    void SetColor(const QColor& colour) override;
    void SetIcon(const std::string& iconName, int width) override;
    // The pixmap as a "data:image/png;base64," source, as wide as its
    // logical size on the main window's screen.
    void SetIcon(const QPixmap* pixmap) override;
    void SetEnabled(bool enabled) override;

signals:
    void labelChanged();
    void iconChanged();

protected:
    void ForgetDisplayItem() override;

private:
    CDisplayView::CItemButton* m_button = nullptr;
    QColor m_color;
    QString m_label;
    QString m_icon;
    double m_iconWidth = 0.0;
};
