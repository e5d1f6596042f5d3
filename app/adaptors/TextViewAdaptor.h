#pragma once

#include "app/adaptors/ViewAdaptor.h"

#include <QString>

// The window of a text item: "DisplayViewTextItem.qml" and
// "DisplayViewMultilineTextItem.qml" show its title and value.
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

private:
    QString m_title;
    QString m_value;
};
