#include "cli/RecordOutput.h"

#include "app/RunCsv.h"
#include "cli/JsonText.h"

#include <QFileDevice>

namespace {

QJsonValue OptionalNumber(const std::optional<double>& number) {
    return number ? QJsonValue(*number) : QJsonValue(QJsonValue::Null);
}

} // namespace

std::string JsonLine(const RunRecord& record, int runId) {
    return JsonFields()
               .Add("record", record.number)
               .Add("time", JsonString(IsoLocalTime(record.wallMs)))
               .Add("elapsed_s", record.seconds)
               .Add("ohms", OptionalNumber(record.ohms))
               .Add("value", JsonString(record.text))
               .Add("volts", OptionalNumber(record.volts))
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
    if (m_device.write(text.data(), size) != size)
        return false;
    // A file (standard output included) holds written bytes in its buffer until flushed.
    if (auto* file = qobject_cast<QFileDevice*>(&m_device))
        return file->flush();
    return true;
}
