#pragma once

#include "app/adaptors/ViewAdaptor.h"

#include <QString>

// The window of a text item: "DisplayViewTextItem.qml" and
// "DisplayViewMultilineTextItem.qml" show its title and value. A value may
// change many times between two frames, and each change of a text fitted to
// its box costs a layout: `value` reads the newest at once, but QML hears
// of it once, when the window polishes its items before the next frame.
class CTextViewAdaptor : public CViewAdaptor_q, public CDisplayView::ITxtWindow {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString value READ value WRITE setValue NOTIFY valueChanged)

public:
    explicit CTextViewAdaptor(QQuickItem* parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QString value() const { return m_value; }
    void setValue(const QString& value);

    void SetTitle(const std::string& caption, const std::string& detail) override;
    void SetValue(const std::string& value) override;

signals:
    void titleChanged();
    void valueChanged();

protected:
    void updatePolish() override;

private:
    QString m_title;
    QString m_value;
    bool m_valueChangePending = false;
};
