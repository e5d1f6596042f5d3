/*
 * Converts dialog text to UTF-8 and cuts it to the length its file format can hold, using the
 * limits of the serializers.
 */
#include "app/dialogs/StoredText.h"

#include "core/serialization/SerializableChunk.h"
#include "core/serialization/TypeSerializer.h"
#include "core/text/StringUtils.h"

std::string ObjectFileText(const QString& text)
{
    return CSerializable::Chunk::FitString(text.toStdString());
}

std::string LayoutFileText(const QString& text)
{
    std::string utf8 = text.toStdString();
    CutUtf8(utf8, CTypeSerializer::kMaxStringLength);
    return utf8;
}
