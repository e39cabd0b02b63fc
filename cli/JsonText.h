#pragma once
#include <QJsonValue>
#include <optional>
#include <string>
#include <string_view>

// JSON whose fields keep the order they are written in (a QJsonObject sorts its keys): the
// records' fields go in the order of the CSV columns. Every value is written by QJsonDocument.

// One value as JSON text: a string quoted and escaped, a number in its shortest form, null.
std::string JsonValueText(const QJsonValue& value);

class JsonFields {
public:
    JsonFields& Add(std::string_view name, const QJsonValue& value);
    // The object: {"name":value,...}.
    std::string Text() const { return "{" + m_fields + "}"; }

private:
    std::string m_fields;
};

// A number, or null where there is none.
QJsonValue JsonNumber(const std::optional<double>& number);

// A string of the program (UTF-8) as a JSON value; bytes that are no UTF-8 become U+FFFD.
QJsonValue JsonString(std::string_view text);
