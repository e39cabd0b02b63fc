#include "cli/RecordOutput.h"

#include "cli/JsonText.h"
#include "engine/RunCsv.h"

#include <QFileDevice>
#include <algorithm>

#include <cmath>
#include <optional>

namespace {

QJsonValue OptionalNumber(const std::optional<double>& number) {
    return number ? QJsonValue(*number) : QJsonValue(QJsonValue::Null);
}

} // namespace

std::string JsonLine(const RunRecord& record, int runId) {
    // Numbers at the precision of the CSV columns: the monitored voltage is read as a float, and
    // its widening would otherwise show digits the instrument never sent (124.80000305...).
    const auto rounded = [](double value, double scale) {
        return std::round(value * scale) / scale;
    };
    std::optional<double> volts;
    if (record.volts)
        volts = rounded(*record.volts, 10);
    return JsonFields()
               .Add("record", record.number)
               .Add("time", JsonString(IsoLocalTime(record.wallMs)))
               .Add("elapsed_s", rounded(record.seconds, 1000))
               .Add("ohms", OptionalNumber(record.ohms))
               .Add("value", JsonString(record.text))
               .Add("volts", OptionalNumber(volts))
               .Add("flags", JsonString(GapFlag(record.gap)))
               .Add("run", runId)
               .Text() +
           "\n";
}

bool RecordWriter::Begin() {
    return m_format == RecordFormat::Csv ? Put(CsvHeader()) : true;
}

bool RecordWriter::Write(const RunRecord& record, int runId) {
    return Put(m_format == RecordFormat::Csv ? CsvRow(record, runId) : JsonLine(record, runId));
}

bool RecordWriter::Put(const std::string& text) {
    const qint64 size = static_cast<qint64>(text.size());
    qint64 written = m_device.write(text.data(), size);
    // A file that takes a part only (the last room of a disk) gives no reason: the rest, written
    // once more, fails with the system's, for errorString().
    if (written > 0 && written < size)
        written += std::max<qint64>(0, m_device.write(text.data() + written, size - written));
    if (written != size)
        return false;
    // A file (standard output included) holds written bytes in its buffer until flushed.
    if (auto* file = qobject_cast<QFileDevice*>(&m_device))
        return file->flush();
    return true;
}
