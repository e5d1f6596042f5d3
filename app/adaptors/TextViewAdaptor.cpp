/*
 * Turns the program's texts into QML properties. A title is signalled at once, while a value
 * passes from setValue through a pending flag and polish() to updatePolish, which signals it.
 */
#include "app/adaptors/TextViewAdaptor.h"

#include <utility>

CTextViewAdaptor::CTextViewAdaptor(QQuickItem* parent)
    : CViewAdaptor_q(parent)
{ }

void CTextViewAdaptor::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit titleChanged();
}

void CTextViewAdaptor::setValue(const QString& value)
{
    if (value == m_value)
        return;
    m_value = value;
    m_valueChangePending = true;
    polish();
}

void CTextViewAdaptor::updatePolish()
{
    CViewAdaptor_q::updatePolish();
    // The flag is cleared before the signal, so a slot that sets another value marks it again for
    // a later polish.
    if (std::exchange(m_valueChangePending, false))
        emit valueChanged();
}

void CTextViewAdaptor::SetTitle(const std::string& caption, const std::string& detail)
{
    // "Depth" with the detail "min" reads "Depth / min"; an empty detail leaves no separator.
    setTitle(QString::fromStdString(detail.empty() ? caption : caption + " / " + detail));
    SetVisible(true);
}

void CTextViewAdaptor::SetValue(const std::string& value)
{
    setValue(QString::fromStdString(value));
}
