#pragma once

#include "app/adaptors/PaintAdaptor.h"
#include "displayviews/ProfileWindow.h"

#include <QString>

class CDisplayProfileItem;

// The window of a profile item, made from "qrc:/DVI_Profile.qml": paints
// the item's bands, hands it presses and drags, and shows its cursor label
// and menu button. Without an item (it may outlive it for a moment) it is
// empty and takes no input.
class CDVI_ProfileWindow : public CPaintAdaptor_q, public IProfileWindow {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool interactive READ interactive NOTIFY interactiveChanged)
    Q_PROPERTY(bool showMenu READ showMenu WRITE setShowMenu NOTIFY menuChanged)
    Q_PROPERTY(double clicked_x READ clickedX WRITE setClickedX NOTIFY xChanged)
    Q_PROPERTY(QString label READ label NOTIFY labelChanged)

public:
    explicit CDVI_ProfileWindow(QQuickItem* parent = nullptr);

    // Links the profile item this window serves.
    void AttachProfileItem(CDisplayProfileItem* item);
    CDisplayProfileItem* ProfileItem() const { return m_item; }

    bool interactive() const;
    bool showMenu() const;
    void setShowMenu(bool shown);
    double clickedX() const;
    void setClickedX(double x);
    QString label() const;

    void InteractiveChanged() override { emit interactiveChanged(); }
    void MenuChanged() override { emit menuChanged(); }
    void CursorMoved() override { emit xChanged(); }
    void LabelChanged() override { emit labelChanged(); }

public slots:
    // Qt's button codes; true when the press was taken.
    bool onPressed(int button, double mouse_x, double mouse_y) override;
    void onMouseDragged(double mouse_x, double mouse_y);
    // Opens the item's menu at the button.
    void menuButtonClicked(QQuickItem* button);

signals:
    void interactiveChanged();
    void menuChanged();
    void xChanged();
    void labelChanged();

protected:
    void ForgetDisplayItem() override;

private:
    CDisplayProfileItem* m_item = nullptr;
};
