#pragma once
#include <QString>

#include <string_view>

// The program keeps text as UTF-8 bytes; Qt takes QString.
inline QString QStringOfUtf8(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
