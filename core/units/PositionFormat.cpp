#include "core/units/PositionFormat.h"

namespace {

CUnits::PositionFormatType* g_firstFormat = nullptr;

} // namespace

CUnits::PositionFormatType::PositionFormatType(const char* formatName)
    : m_next(g_firstFormat)
    , m_name(formatName)
{
    g_firstFormat = this;
}

CUnits::PositionFormatType::~PositionFormatType()
{
    for (PositionFormatType** link = &g_firstFormat; *link; link = &(*link)->m_next) {
        if (*link == this) {
            *link = m_next;
            break;
        }
    }
}

CUnits::PositionFormatType* CUnits::PositionFormatType::First()
{
    return g_firstFormat;
}

CUnits::PositionFormatType* FindPositionFormat(const std::string& name)
{
    for (CUnits::PositionFormatType* format = g_firstFormat; format; format = format->Next()) {
        if (format->Name() == name)
            return format;
    }
    return CUnits::DefaultPositionFormat();
}
