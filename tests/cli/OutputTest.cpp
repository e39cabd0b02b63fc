/*
 * These tests pin the exact bytes that kesto-cli's output code produces for records, figures,
 * ports and progress. The text and JSON functions are called directly with fixtures and compared
 * with literals or with the parsed JSON, while RecordWriter and ProgressLine write to a device or
 * stream whose content is read back. Expected CSV is built from CsvHeader and CsvRow, the engine's
 * own functions, so the record tests check that the two agree rather than spelling out the rows.
 * Much of the JSON goes through ParsedLine, which checks that the text is one valid object before
 * its fields are looked at.
 */
#include "cli/FiguresOutput.h"
#include "cli/PortsOutput.h"
#include "cli/Progress.h"
#include "cli/RecordOutput.h"
#include "engine/Format.h"
#include "engine/RunCsv.h"
#include "engine/RunData.h"
#include "support/ScratchMounts.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <ostream>
#include <sstream>

namespace {

// ---------------------------------------------------------------- records

// A small run as the recorder keeps it: readings, a reply that was no number, a lost record.
std::vector<RunRecord> FixtureRecords() {
    // The records carry a wall time beside the seconds of the run, and the two are set by hand.
    // Apart from the first, whose 1.0004 s goes with start + 1000, they agree to the millisecond.
    const std::int64_t start = 1625295907000; // 2021-07-03 07:05:07 UTC
    std::vector<RunRecord> records;
    // The voltage as the monitor reply is read, through a float.
    records.push_back(
        {1, 1.0004, start + 1000, 2.5e9, "2.50E+09", double(124.8f), RecordGap::None});
    // The comma and the quotes in the reply text need quoting in a CSV field, and the quotes need
    // escaping in JSON, so this record fails a writer that copies the text as it is.
    records.push_back(
        {2, 2.0, start + 2000, std::nullopt, "OVER, \"high\"", 500.0, RecordGap::Unreadable});
    // A lost record has neither ohms nor volts and an empty text, so it reaches the null branch of
    // both optional fields. The unreadable one above still has its voltage.
    records.push_back({3, 3.25, start + 3250, std::nullopt, "", std::nullopt, RecordGap::Lost});
    records.push_back(
        {4, 4.0, start + 4000, 1234567.891, "1.234567891E+06", 500.0, RecordGap::None});
    return records;
}

// The expectations here do not end the test. On a parse failure an empty object comes back and the
// caller's own comparisons go on against missing fields, with the offending line already in the
// output.
QJsonObject ParsedLine(const std::string& line) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
    EXPECT_TRUE(document.isObject()) << line;
    return document.object();
}

TEST(JsonLines, EachRecordIsOneObjectWithTheCsvColumnsInTheirOrder) {
    for (const RunRecord& record : FixtureRecords()) {
        const std::string line = JsonLine(record, 7);
        // This has to come first: back() is undefined on an empty string, and the newline check
        // below would pass on one, since size() - 1 wraps to the npos that find returns.
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '\n');
        EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
        // Field order as the CSV header's.
        std::size_t at = 0;
        for (const char* name : {"\"record\":", "\"time\":", "\"elapsed_s\":", "\"ohms\":",
                                 "\"value\":", "\"volts\":", "\"flags\":", "\"run\":"}) {
            // Each search starts where the previous name was found, so a name that stands earlier
            // in the line than its predecessor gives npos and fails. That is how the order is
            // checked, as a parsed QJsonObject does not keep it.
            const std::size_t found = line.find(name, at);
            ASSERT_NE(found, std::string::npos) << name << " after " << at << " in " << line;
            at = found;
        }
        const QJsonObject object = ParsedLine(line);
        // The name search above proves the eight fields are there; the count proves there is no
        // ninth.
        EXPECT_EQ(object.size(), 8);
        EXPECT_EQ(object["record"].toInt(), record.number);
        EXPECT_EQ(object["time"].toString().toStdString(), IsoLocalTime(record.wallMs));
        // Numbers as the CSV row writes them, not the float noise of their reading.
        EXPECT_EQ(object["elapsed_s"].toDouble(), std::stod(Format("%.3f", record.seconds)));
        // Ohms are compared without rounding, so 1234567.891 must come through with all its
        // digits. A missing field does not pass for null: it reads as undefined, for which
        // isNull() is false.
        if (record.ohms)
            EXPECT_EQ(object["ohms"].toDouble(), *record.ohms);
        else
            EXPECT_TRUE(object["ohms"].isNull());
        EXPECT_EQ(object["value"].toString().toStdString(), record.text);
        // The first record's voltage is a float widened to double, about 124.800003. Formatted
        // with one decimal and read back it is 124.8, and the JSON must hold that number.
        if (record.volts)
            EXPECT_EQ(object["volts"].toDouble(), std::stod(Format("%.1f", *record.volts)));
        else
            EXPECT_TRUE(object["volts"].isNull());
        EXPECT_EQ(object["flags"].toString().toStdString(), GapFlag(record.gap));
        EXPECT_EQ(object["run"].toInt(), 7);
    }
}

TEST(JsonLines, GapsSayWhy) {
    const std::vector<RunRecord> records = FixtureRecords();
    EXPECT_EQ(ParsedLine(JsonLine(records[1], 1))["flags"].toString(), "unreadable");
    EXPECT_EQ(ParsedLine(JsonLine(records[2], 1))["flags"].toString(), "lost");
    EXPECT_EQ(ParsedLine(JsonLine(records[0], 1))["flags"].toString(), "");
}

TEST(RecordWriter, CsvIsTheJournalsRowsHeaderFirst) {
    QByteArray bytes;
    // The buffer writes straight into bytes, which is declared first so that it outlives the
    // buffer. What was written can therefore be compared without closing anything.
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    RecordWriter writer(buffer, RecordFormat::Csv);
    ASSERT_TRUE(writer.Begin());
    std::string expected = CsvHeader();
    for (const RunRecord& record : FixtureRecords()) {
        ASSERT_TRUE(writer.Write(record, 2));
        expected += CsvRow(record, 2);
    }
    EXPECT_EQ(bytes.toStdString(), expected);
}

TEST(RecordWriter, JsonLinesHaveNoHeader) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    RecordWriter writer(buffer, RecordFormat::JsonLines);
    ASSERT_TRUE(writer.Begin());
    // Begin still has to succeed for this format, but it must leave the device untouched: a header
    // would be a line that is no JSON object.
    EXPECT_TRUE(bytes.isEmpty());
    std::string expected;
    for (const RunRecord& record : FixtureRecords()) {
        ASSERT_TRUE(writer.Write(record, 3));
        expected += JsonLine(record, 3);
    }
    EXPECT_EQ(bytes.toStdString(), expected);
}

// Opens the file afresh at each call, so it sees just what has reached the operating system, not
// what a QFile still holds in its own buffer. A file that cannot be opened reads as empty.
std::string FileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

class RecordWriterOnFile : public ::testing::TestWithParam<RecordFormat> {};

TEST_P(RecordWriterOnFile, EachRecordIsInTheFileTheMomentItIsWritten) {
    const TempDir dir;
    const std::filesystem::path path = dir.path() / "records";
    QFile file(QString::fromStdString(path.string()));
    // Opened without Unbuffered, so QFile keeps a buffer of its own. The comparisons below hold
    // only if the writer pushes each record out itself.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    RecordWriter writer(file, GetParam());
    ASSERT_TRUE(writer.Begin());
    std::string expected = GetParam() == RecordFormat::Csv ? CsvHeader() : "";
    EXPECT_EQ(FileText(path), expected);
    for (const RunRecord& record : FixtureRecords()) {
        ASSERT_TRUE(writer.Write(record, 1));
        expected += GetParam() == RecordFormat::Csv ? CsvRow(record, 1) : JsonLine(record, 1);
        // Read by another reader while the file is still open: nothing waits in a buffer.
        EXPECT_EQ(FileText(path), expected) << record.number;
    }
}

// The suffix becomes part of the test's name, so it has to be unique within the suite and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Formats, RecordWriterOnFile,
                         ::testing::Values(RecordFormat::Csv, RecordFormat::JsonLines),
                         [](const auto& info) {
                             return std::string(info.param == RecordFormat::Csv ? "Csv"
                                                                                : "JsonLines");
                         });

TEST(RecordWriter, SaysSoWhenTheDeviceTakesNothing) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // A device opened for reading refuses every write, which makes the failure certain without a
    // full disk. Write is tried even after Begin failed, and must report the failure too.
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    RecordWriter writer(buffer, RecordFormat::Csv);
    EXPECT_FALSE(writer.Begin());
    EXPECT_FALSE(writer.Write(FixtureRecords().front(), 1));
}

// The last room of a disk takes a part of a row: the failure names the disk's reason, and every
// row before it is in the file whole.
TEST(RecordWriter, ARowCutByAFullDiskSaysWhy) {
    SKIP_WITHOUT_MOUNTS();
    const TempDir dir;
    const ScratchMount disk = ScratchMount::Tmpfs(dir.path() / "disk", 64 * 1024);
    const std::filesystem::path path = disk.path() / "records.csv";
    QFile file(QString::fromStdString(path.string()));
    // Unbuffered hands each write to the file system at once, so a full disk shows up in the
    // result of the very Write that met it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    RecordWriter writer(file, RecordFormat::Csv);
    ASSERT_TRUE(writer.Begin());
    // Filled only after Begin, so that the header has its room and the failure falls on a row.
    FillFileSystem(disk.path());
    std::string whole = CsvHeader();
    RunRecord record = FixtureRecords().front();
    // A row joins the expected text only after its Write succeeded, so the one that was cut is
    // left out. The bound of 1000 ends the loop if the disk never fills, and the assertion below
    // then reports it.
    for (; writer.Write(record, 1) && record.number < 1000; ++record.number)
        whole += CsvRow(record, 1);
    ASSERT_LT(record.number, 1000) << "the disk never filled";
    EXPECT_EQ(file.errorString().toStdString(), "No space left on device");
    // A prefix is compared, not the whole file, because part of the failed row may follow the
    // complete ones.
    EXPECT_TRUE(FileText(path).starts_with(whole));
}

// ---------------------------------------------------------------- figures

// A run polled every 15 s from 15 s to 615 s, with the given resistance at the four marks.
Run FixtureRun(double r15, double r30, double r60, double r600) {
    Run run;
    run.id = 1;
    run.interval = 15;
    for (int number = 1; number <= 41; ++number) {
        const double seconds = 15.0 * number;
        // A straight line from r60 at 60 s to r600 at 600 s. With 1.5e9 and 3.3e9, the reading at
        // 330 s is 1.5e9 + 1.8e9 * 270 / 540 = 2.4e9. Before 60 s and from 600 s on, the branches
        // below replace the value.
        double ohms = r60 + (r600 - r60) * (seconds - 60) / 540; // between the marks
        // Comparing doubles with == is exact here: the seconds are whole multiples of 15, which a
        // double holds without rounding.
        if (seconds == 15)
            ohms = r15;
        else if (seconds == 30)
            ohms = r30;
        else if (seconds == 45)
            ohms = (r30 + r60) / 2;
        else if (seconds == 60)
            ohms = r60;
        else if (seconds == 600)
            ohms = r600;
        else if (seconds > 600)
            ohms = r600;
        run.records.push_back({number, seconds, 0, ohms, "", 500.0, RecordGap::None});
    }
    return run;
}

struct FiguresCase {
    const char* name;
    RunFigures figures;
    const char* text;
    // Fields of the JSON object, in a form QJsonValue compares.
    std::vector<std::pair<const char*, QJsonValue>> json;
};

// GoogleTest finds this overload through the type's namespace and prints the case's name in its
// messages instead of the bytes of the struct. It must stay in the same namespace as FiguresCase.
void PrintTo(const FiguresCase& c, std::ostream* os) {
    *os << c.name;
}

// The ratios follow from the four marks. PiMet has 1.5/1.2 = 1.25, 1.5/1.0 = 1.50 and 3.3/1.5 =
// 2.20, above the minimum of 2.0. PiNotMet has 1.35/0.9 = 1.50, below it. The waived case has a PI
// of only 7.2/6 = 1.20, but its 6 GΩ at one minute is 6,000 MΩ, over the 5,000 MΩ limit. A case
// may list just some of the JSON fields.
std::vector<FiguresCase> FiguresCases() {
    const QJsonValue null(QJsonValue::Null);
    return {
        {"PiMet",
         FixtureRun(1.0e9, 1.2e9, 1.5e9, 3.3e9).Figures(),
         "R at 15 s      1.00 GΩ\n"
         "R at 30 s      1.20 GΩ\n"
         "R at 1 min     1.50 GΩ\n"
         "R at 10 min    3.30 GΩ\n"
         "DAR (R60/R30)  1.25      good\n"
         "DAR (R60/R15)  1.50      good\n"
         "PI (R600/R60)  2.20      good\n"
         "IEEE 43-2013   PI ≥ 2.0  met\n",
         {{"r15_ohms", 1.0e9},
          {"r60_ohms", 1.5e9},
          {"r600_ohms", 3.3e9},
          {"dar", 1.25},
          {"dar_grade", "good"},
          {"dar15", 1.5},
          {"pi_grade", "good"},
          {"ieee43_minimum_pi", 2.0},
          {"ieee43", "met"}}},
        {"PiNotMet",
         FixtureRun(1.0e8, 1.0e8, 0.9e8, 1.35e8).Figures(),
         "R at 15 s      100 MΩ\n"
         "R at 30 s      100 MΩ\n"
         "R at 1 min     90.0 MΩ\n"
         "R at 10 min    135 MΩ\n"
         "DAR (R60/R30)  0.90      dangerous\n"
         "DAR (R60/R15)  0.90      dangerous\n"
         "PI (R600/R60)  1.50      questionable\n"
         "IEEE 43-2013   PI ≥ 2.0  not met\n",
         {{"dar_grade", "dangerous"},
          {"pi", 1.5},
          {"pi_grade", "questionable"},
          {"ieee43", "not met"}}},
        {"PiWaivedAbove5000MegohmsAtOneMinute",
         FixtureRun(4e9, 5e9, 6e9, 7.2e9).Figures(),
         "R at 15 s      4.00 GΩ\n"
         "R at 30 s      5.00 GΩ\n"
         "R at 1 min     6.00 GΩ\n"
         "R at 10 min    7.20 GΩ\n"
         "DAR (R60/R30)  1.20      questionable\n"
         "DAR (R60/R15)  1.50      good\n"
         "PI (R600/R60)  1.20      questionable\n"
         "IEEE 43-2013   PI ≥ 2.0  not required: R at 1 min > 5,000 MΩ\n",
         {{"pi_grade", "questionable"}, {"ieee43", "not required"}}},
        {"NoReadings",
         RunFigures{},
         "R at 15 s      —\n"
         "R at 30 s      —\n"
         "R at 1 min     —\n"
         "R at 10 min    —\n"
         "DAR (R60/R30)  —         —\n"
         "DAR (R60/R15)  —         —\n"
         "PI (R600/R60)  —         —\n"
         "IEEE 43-2013   PI ≥ 2.0  —\n",
         {{"r15_ohms", null},
          {"r30_ohms", null},
          {"r60_ohms", null},
          {"r600_ohms", null},
          {"dar", null},
          {"dar_grade", null},
          {"dar15", null},
          {"dar15_grade", null},
          {"pi", null},
          {"pi_grade", null},
          {"ieee43", null}}},
    };
}

class Figures : public ::testing::TestWithParam<FiguresCase> {};

TEST_P(Figures, TextIsTheTrendWindowsTableAligned) {
    EXPECT_EQ(FiguresText(GetParam().figures), GetParam().text);
}

TEST_P(Figures, JsonIsOneObjectOnOneLine) {
    const std::string json = FiguresJson(GetParam().figures);
    // An empty string would pass this line, both sides being npos, but ParsedLine then fails on
    // it.
    EXPECT_EQ(json.find('\n'), json.size() - 1) << json;
    const QJsonObject object = ParsedLine(json);
    // The count is the same for every case: figures that could not be computed stay in the object
    // as null instead of being dropped.
    EXPECT_EQ(object.size(), 12);
    for (const auto& [name, value] : GetParam().json) {
        // Numbers get a relative tolerance, as the ratios come from division: for 3.3e9 it is
        // 0.0033. It works only for expected values above zero. Strings and nulls must match
        // exactly, and a missing field, being undefined, does not equal null.
        if (value.isDouble())
            EXPECT_NEAR(object[name].toDouble(), value.toDouble(), value.toDouble() * 1e-12)
                << name;
        else
            EXPECT_EQ(object[name], value) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, Figures, ::testing::ValuesIn(FiguresCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- ports

const std::vector<ListedPort> kFixturePorts = {
    {"/tmp/ttyKESTO0", false, "", "", "", ""},
    {"/dev/ttyUSB0", true, "USB-Serial Controller", "Prolific Technology Inc.", "A1B2",
     "/dev/serial/by-id/usb-Prolific_USB-Serial_Controller_A1B2-if00-port0"},
    {"/dev/ttyS0", true, "", "", "", ""},
};

TEST(Ports, TextIsAHeaderAndARowPerPortAligned) {
    // Each column is as wide as its widest cell plus two blanks: /tmp/ttyKESTO0 has 14 characters,
    // so KIND starts at the 17th. The last column is not padded, and an empty detail shows as a
    // dash.
    EXPECT_EQ(PortsText(kFixturePorts),
              "PORT            KIND      DESCRIPTION            MANUFACTURER              "
              "SERIAL  BY-ID\n"
              "/tmp/ttyKESTO0  virtual   -                      -                         "
              "-       -\n"
              "/dev/ttyUSB0    hardware  USB-Serial Controller  Prolific Technology Inc.  "
              "A1B2    /dev/serial/by-id/usb-Prolific_USB-Serial_Controller_A1B2-if00-port0\n"
              "/dev/ttyS0      hardware  -                      -                         "
              "-       -\n");
    // Without ports not even the header is written, whereas the JSON form still gives an empty
    // array.
    EXPECT_EQ(PortsText({}), "");
}

TEST(Ports, JsonIsAnArrayInTheListsOrder) {
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(PortsJson(kFixturePorts)), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    ASSERT_TRUE(document.isArray());
    const QJsonArray array = document.array();
    ASSERT_EQ(array.size(), 3);
    for (qsizetype index = 0; index < array.size(); ++index) {
        const ListedPort& port = kFixturePorts[static_cast<std::size_t>(index)];
        const QJsonObject object = array[index].toObject();
        EXPECT_EQ(object.size(), 6);
        EXPECT_EQ(object["path"].toString().toStdString(), port.path);
        EXPECT_EQ(object["hardware"].toBool(), port.hardware);
        // The pairs refer to the port's own strings without copying them, which holds because
        // kFixturePorts outlives the loop. An empty string must come out as null, not as "".
        const std::pair<const char*, const std::string&> fields[] = {
            {"description", port.description},
            {"manufacturer", port.manufacturer},
            {"serial_number", port.serialNumber},
            {"by_id", port.byIdLink}};
        for (const auto& [name, value] : fields) {
            if (value.empty())
                EXPECT_TRUE(object[name].isNull()) << name;
            else
                EXPECT_EQ(object[name].toString().toStdString(), value) << name;
        }
    }
    EXPECT_EQ(PortsJson({}), "[]\n");
}

// ---------------------------------------------------------------- progress

// What a ProgressLine wrote, through a memory stream.
class ProgressOutput {
public:
    // The stream keeps the addresses of m_buffer and m_size and updates both whenever it is
    // flushed or closed.
    ProgressOutput() : m_file(open_memstream(&m_buffer, &m_size)) {}
    ~ProgressOutput() {
        // Closing comes first, because it may still write to the buffer and move it. Only
        // afterwards is the pointer final, and freeing it is left to the caller of open_memstream.
        std::fclose(m_file);
        std::free(m_buffer);
    }
    // A copy would close the same stream and free the same buffer a second time, and the stream
    // would still point at the members of the first object.
    ProgressOutput(const ProgressOutput&) = delete;
    ProgressOutput& operator=(const ProgressOutput&) = delete;
    std::FILE* file() { return m_file; }
    std::string text() {
        // Without the flush the pointer and size may be out of date. The text returned is
        // everything written since the start, not just what is new.
        std::fflush(m_file);
        return std::string(m_buffer, m_size);
    }

private:
    // These two must be declared before m_file. Members are initialised in order of declaration,
    // so placed after it they would overwrite what open_memstream had just stored in them.
    char* m_buffer = nullptr;
    std::size_t m_size = 0;
    std::FILE* m_file;
};

struct ProgressCase {
    const char* name;
    double elapsed;
    std::optional<RunRecord> last;
    int records;
    const char* text;
};

void PrintTo(const ProgressCase& c, std::ostream* os) {
    *os << c.name;
}

// Elapsed time is cut to whole seconds, not rounded: 65.9 shows as 0:01:05. 3725 s is one hour,
// two minutes and five seconds. Without a number the line falls back to the reply's text, and for
// a lost record, which has none, to "lost".
const ProgressCase kProgressCases[] = {
    {"BeforeTheFirstRecord", 0.4, std::nullopt, 0, "elapsed 0:00:00  last —  records 0"},
    {"AReading", 65.9, RunRecord{65, 65, 0, 1.2e9, "1.20E+09", 500, RecordGap::None}, 65,
     "elapsed 0:01:05  last 1.20 GΩ  records 65"},
    {"AReplyThatIsNoNumber", 3725,
     RunRecord{9, 9, 0, std::nullopt, "OVER", 500, RecordGap::Unreadable}, 9,
     "elapsed 1:02:05  last OVER  records 9"},
    {"ALostRecord", 12, RunRecord{3, 12, 0, std::nullopt, "", std::nullopt, RecordGap::Lost}, 3,
     "elapsed 0:00:12  last lost  records 3"},
};

class Progress : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(Progress, LineShowsElapsedLastReadingAndRecords) {
    const ProgressCase& c = GetParam();
    EXPECT_EQ(ProgressText(c.elapsed, c.last ? &*c.last : nullptr, c.records), c.text);
}

INSTANTIATE_TEST_SUITE_P(States, Progress, ::testing::ValuesIn(kProgressCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProgressLine, OnATerminalTheLineIsWrittenAnewInPlace) {
    ProgressOutput out;
    {
        // The inner scope ends the ProgressLine while its stream is still open, so that what its
        // destructor writes can be checked after it.
        ProgressLine line(out.file(), true);
        const RunRecord reading{65, 65, 0, 1.2e9, "1.20E+09", 500, RecordGap::None};
        line.Show(65, &reading, 65);
        EXPECT_EQ(out.text(), "\relapsed 0:01:05  last 1.20 GΩ  records 65");
        const RunRecord over{66, 66, 0, std::nullopt, "OVER", 500, RecordGap::Unreadable};
        // The first line has 41 characters and this one 38, hence three blanks. The width is
        // counted in characters: in UTF-8 the Ω takes two bytes, and a count of bytes would give
        // four.
        line.Show(66, &over, 66);
        // The shorter line covers the longer one's end with blanks.
        EXPECT_EQ(out.text(), "\relapsed 0:01:05  last 1.20 GΩ  records 65"
                              "\relapsed 0:01:06  last OVER  records 66   ");
        // A warning first blanks the 38 characters of the current line, then takes the line for
        // itself and draws the progress again below. The redrawn line needs no carriage return, as
        // the newline has already put the cursor at the start.
        line.Warn("journal cannot be written");
        EXPECT_EQ(out.text(), "\relapsed 0:01:05  last 1.20 GΩ  records 65"
                              "\relapsed 0:01:06  last OVER  records 66   "
                              "\r" +
                                  std::string(38, ' ') +
                                  "\r"
                                  "kesto-cli: warning: journal cannot be written\n"
                                  "elapsed 0:01:06  last OVER  records 66");
    }
    // Ended, the line stays and the terminal goes on below it.
    EXPECT_EQ(out.text().back(), '\n');
}

TEST(ProgressLine, ElsewhereOnlyWarningsAreWritten) {
    ProgressOutput out;
    {
        // With false, Show writes nothing, so Warn has no line to blank or redraw, and the end of
        // the scope adds no newline.
        ProgressLine line(out.file(), false);
        line.Show(1, nullptr, 0);
        line.Warn("journal cannot be written");
        line.Show(2, nullptr, 0);
    }
    EXPECT_EQ(out.text(), "kesto-cli: warning: journal cannot be written\n");
}

} // namespace
