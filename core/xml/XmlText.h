#pragma once

#include <string>
#include <string_view>

// Texts between the XML readers and writers and the rest of the program.

// Decodes the five predefined entities and numeric character references in
// place; anything that is not one stays as written.
void XmlDecodeEntities(std::string& text);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& text, unsigned codePoint);

// The text as XML 1.0 allows it in a document: control characters other
// than tab, line feed and carriage return are dropped, so are U+FFFE and
// U+FFFF, and bytes that are not UTF-8 become U+FFFD.
std::string XmlValidText(std::string_view text);

// True when XmlValidText would return the text unchanged.
bool IsXmlValidText(std::string_view text);

// An attribute value for double quotes: XmlValidText with '&', '<', '>'
// and '"' written as entities.
std::string XmlEscapeAttribute(std::string_view text);
