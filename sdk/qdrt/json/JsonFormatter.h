// The JSON formatter: a content handler that appends the text of the value walked to a string,
// compact (no white space, ":" between key and value) or indented (a line per item, " : " between
// key and value, an indentation unit per nesting level). Numbers are written independently of the
// process locale; doubles with 17 significant digits, as %.17g writes them.
//
// It only points at its output string, which must outlive it; one formatter serves one walk.
#pragma once

#include <cstdint>
#include <string>

#include <boost/noncopyable.hpp>

#include "qdrt/json/IJsonContentHandler.h"
#include "qdrt/json/JsonValue.h"

namespace foundation::json {

class JsonFormatter : public IJsonContentHandler, private boost::noncopyable {
public:
    // Compact.
    explicit JsonFormatter(std::string& out);
    // Indented: indentSize spaces per level with useSpaces, else one tab per level whatever
    // indentSize is.
    JsonFormatter(std::string& out, bool useSpaces, uint32_t indentSize);
    // Leaves out alone.
    ~JsonFormatter() override;

    void startArray() override;
    void endArray() override;
    void startObject() override;
    void endObject() override;
    void objectKey(const std::string& key) override;
    void nullValue() override;
    void boolValue(bool value) override;
    void int32Value(int32_t value) override;
    void uint32Value(uint32_t value) override;
    void int64Value(int64_t value) override;
    void uint64Value(uint64_t value) override;
    void doubleValue(double value) override;
    void stringValue(const std::string& value) override;

private:
    // What goes before every bracket, brace, key and scalar: a comma, line break and indentation
    // as the position needs, nothing right after a key or for the first item of all.
    void writePrefix();
    void openContainer(char bracket);
    void closeContainer(char bracket);
    void writeQuoted(const std::string& text);
    template <typename T>
    void writeNumber(T value);

    std::string* out;              // not owned; only appended to
    std::string newline;           // before each item after the first; empty when compact
    char indentChar;               // the indentation character
    uint32_t indentSize;           // indentation characters per nesting level
    std::string separator;         // between a key and its value
    uint32_t depth = 0;            // containers open, 0 outside all
    bool atStart = true;           // nothing written yet
    bool firstInContainer = true;  // the next item is the first of a container just opened
    bool closing = false;          // the next prefix belongs to a closing bracket or brace
    bool afterKey = false;         // a key and separator were just written
};

// Appends the compact text of value to out (nothing for a value without data); always true.
bool writeCompact(const JsonValue& value, std::string& out);

// Appends the indented text of value to out, lines broken by "\n"; always true.
bool writeFormatted(const JsonValue& value, bool useSpaces, uint32_t indentSize, std::string& out);

}  // namespace foundation::json
