#include "cli/JsonText.h"

#include "engine/Utf8Text.h"

#include <QJsonArray>
#include <QJsonDocument>

std::string JsonValueText(const QJsonValue& value) {
    // A document holds arrays and objects only: the value is written as an array's one element.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2).toStdString();
}

JsonFields& JsonFields::Add(std::string_view name, const QJsonValue& value) {
    if (!m_fields.empty())
        m_fields += ',';
    m_fields += JsonValueText(JsonString(name)) + ':' + JsonValueText(value);
    return *this;
}

QJsonValue JsonString(std::string_view text) {
    return QStringOfUtf8(text);
}

QJsonValue JsonNumber(const std::optional<double>& number) {
    return number ? QJsonValue(*number) : QJsonValue(QJsonValue::Null);
}
