#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>

// An ordered store of key=value text pairs and the file that holds them:
// one "key=value" line per entry, keys in byte order, values escaped.
class KeyValueFile {
public:
    // Adds the entries of a file; entries already held stay unless the file
    // replaces them. False when the file cannot be opened.
    bool Load(const std::string& path);

    // Adds the key=value pairs of one line; pairs are separated by '&'.
    void ParseLine(std::string_view line);

    // Writes every entry with a non-empty key and value, replacing the file
    // only once the new one is complete. False when anything failed.
    bool Save(const std::string& path) const;

    std::string GetString(const std::string& key) const;
    std::string GetStringOr(const std::string& key, const std::string& fallback) const;
    // Decimal, "0x" hexadecimal or leading-0 octal; the default when the key
    // is absent or its value is not a number.
    int GetInt(const std::string& key, int fallback) const;
    double GetDouble(const std::string& key, double fallback) const;
    // Decodes up to maxCount hex pairs into the buffer; returns the count.
    int GetBytes(const std::string& key, std::uint8_t* buffer, int maxCount) const;
    std::string GetIndexedString(const std::string& name, int index) const;
    // True when the key is present with a non-empty value.
    bool Has(const std::string& key) const;

    void SetString(const std::string& key, const std::string& value);
    void SetInt(const std::string& key, int value);
    void SetHexInt(const std::string& key, int value);
    void SetBytes(const std::string& key, const std::uint8_t* bytes, int count);
    void SetIndexedString(const std::string& name, int index, const std::string& value);

    static std::string EscapeValue(std::string_view text);
    static std::string UnescapeValue(std::string_view text);

    const std::map<std::string, std::string>& Entries() const { return m_entries; }

private:
    std::map<std::string, std::string> m_entries;
};
