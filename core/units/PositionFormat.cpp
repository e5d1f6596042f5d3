/*
 * Keeps the position formats in a linked list threaded through the objects themselves: the
 * constructor puts each in front, the destructor takes it out, and FindPositionFormat walks it by
 * name.
 */
#include "core/units/PositionFormat.h"

#include "core/registry/RegistryList.h"

namespace {

// Initialised to a constant, so it is already null when static formats in other files are
// constructed, whatever their order.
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
    registry::Unlink(g_firstFormat, this, &PositionFormatType::m_next);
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
