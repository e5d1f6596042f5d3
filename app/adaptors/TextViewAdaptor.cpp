#include "app/adaptors/TextViewAdaptor.h"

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
    emit valueChanged();
}

void CTextViewAdaptor::SetTitle(const std::string& caption, const std::string& detail)
{
    setTitle(QString::fromStdString(detail.empty() ? caption : caption + " / " + detail));
    SetVisible(true);
}

void CTextViewAdaptor::SetValue(const std::string& value)
{
    setValue(QString::fromStdString(value));
}
