// A procedure that ends after the first of its three points, run by kesto-cli against the
// simulator: its test is incomplete, never a pass, and names the two points it did not measure,
// in what the run prints, in the history, in the report and on kesto-web's pages.
#include "CliProcess.h"
#include "HttpClient.h"
#include "WebProcess.h"
#include "support/PdfReading.h"
#include "support/ProcedureText.h"
#include "support/SimulatorProcess.h"
#include "support/TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Confirms the prompt of U-E, and no other: the procedure is aborted before V-E.
constexpr char kFirstPointOnly[] = "test \"$KESTO_POINT\" = U-E";
// The wording expected in the run's text, the history and the test's page. The steps and volts
// follow from the order and values in SetUp.
constexpr char kNotMeasured[] = "V-E at 500 V (step 2), W-E at 500 V (step 3)";

// Text that is not a JSON object gives an empty one, whose values read as "", 0 or false, so the
// checks that follow fail instead of crashing.
QJsonObject JsonOf(const std::string& text) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

// The steps of a `not_measured` array.
std::vector<std::tuple<int, std::string, int>> StepsOf(const QJsonArray& notMeasured) {
    std::vector<std::tuple<int, std::string, int>> steps;
    // A missing field becomes 0 or "", and a missing array gives no steps at all; neither equals
    // kNotMeasuredSteps.
    for (const QJsonValue step : notMeasured)
        steps.emplace_back(step["step"].toInt(), step["point"].toString().toStdString(),
                           step["volts"].toInt());
    return steps;
}

const std::vector<std::tuple<int, std::string, int>> kNotMeasuredSteps = {{2, "V-E", 500},
                                                                          {3, "W-E", 500}};

// googletest makes a new fixture for each test, so each has its own folder and history. Within one
// test, the runs and commands share the database.
class IncompleteProcedure : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(m_procedure, std::ios::binary)
            << ProcedureText("phases", {{"U-E", 500, "2s", "Line lead to U."},
                                        {"V-E", 500, "2s", "Line lead to V."},
                                        {"W-E", 500, "2s", "Line lead to W."}});
    }

    // `procedure run` for `asset`, aborted at the second prompt; its standard output.
    std::string RunAborted(const std::string& asset, bool json) {
        // Each call has its own simulator but the same log path. The single :START expected below
        // therefore relies on the log starting anew with each simulator, as the first test calls
        // this twice.
        SimulatorProcess instrument({"--log", m_log});
        std::vector<std::string> arguments = {
            "procedure", "run",        m_procedure, "--port",         instrument.Link(), "--asset",
            asset,       "--database", m_database,  "--confirm-with", kFirstPointOnly};
        if (json)
            arguments.push_back("--json");
        CliProcess cli(arguments, Folder("run-" + asset));
        // An aborted run has its own exit status, unlike the 0 that Cli() expects of its commands.
        EXPECT_EQ(cli.Wait(60000), 11) << cli.Err();
        EXPECT_EQ(CountOf(ReceivedLines(m_log), ":START"), 1) << "V-E and W-E never started";
        return cli.Out();
    }

    std::string Folder(const std::string& name) const {
        const fs::path folder = m_dir.path() / name;
        fs::create_directories(folder);
        return folder.string();
    }

    // For commands that must succeed. `name` gives each one a working folder of its own.
    std::string Cli(const std::vector<std::string>& arguments, const std::string& name) {
        CliProcess cli(arguments, Folder(name));
        EXPECT_EQ(cli.Wait(60000), 0) << cli.Err();
        return cli.Out();
    }

    // Declared first, because the paths below are built from it as the members are initialised in
    // order.
    TempDir m_dir;
    std::string m_procedure = (m_dir.path() / "phases.toml").string();
    std::string m_database = (m_dir.path() / "history.sqlite").string();
    std::string m_log = (m_dir.path() / "received.log").string();
};

TEST_F(IncompleteProcedure, ItsRunSaysSoAsTextAndAsJson) {
    const std::string text = RunAborted("M-TEXT", false);
    EXPECT_NE(text.find(std::string("Not measured: ") + kNotMeasured), std::string::npos) << text;
    EXPECT_NE(text.find("Verdict: incomplete, not every point it planned was measured"),
              std::string::npos)
        << text;

    // A second asset gives this run its own folder, apart from the text run's.
    const QJsonObject json = JsonOf(RunAborted("M-JSON", true));
    EXPECT_EQ(json["verdict"].toString(), "incomplete");
    EXPECT_EQ(StepsOf(json["not_measured"].toArray()), kNotMeasuredSteps);
    EXPECT_TRUE(json["plan_known"].toBool());
    EXPECT_TRUE(json["attention"].toBool());
    // The point that was measured keeps its own state; only the test as a whole is incomplete.
    EXPECT_EQ(json["steps"][0]["state"].toString(), "done");
}

TEST_F(IncompleteProcedure, TheHistoryTheReportAndTheWebPagesSaySo) {
    const QJsonObject run = JsonOf(RunAborted("M-9", true));
    // The id of the one stored point leads to the report, the web page and the API below. A
    // missing id reads as 0 and stops the test here.
    const int testId = run["steps"][0]["test_id"].toInt();
    ASSERT_GT(testId, 0) << "the first point was stored";

    const std::string text = Cli({"history", "M-9", "--database", m_database}, "history-text");
    EXPECT_NE(text.find("incomplete, not every point it planned was measured; not measured: " +
                        std::string(kNotMeasured)),
              std::string::npos)
        << text;
    // Kept as text as well as parsed, since the web API's answer is compared with it byte for byte
    // further down.
    const std::string json =
        Cli({"history", "M-9", "--database", m_database, "--json"}, "history-json");
    const QJsonArray testsOfSeveral = JsonOf(json)["tests_of_several"].toArray();
    ASSERT_EQ(testsOfSeveral.size(), 1) << json;
    EXPECT_EQ(testsOfSeveral[0]["verdict"].toString(), "incomplete");
    EXPECT_EQ(StepsOf(testsOfSeveral[0]["not_measured"].toArray()), kNotMeasuredSteps);

    const std::string pdf = (m_dir.path() / "report.pdf").string();
    Cli({"report", "--test", std::to_string(testId), "--out", pdf, "--database", m_database},
        "report");
    // Runs of white space and line breaks become single spaces, so a sentence the report wraps
    // over two lines is still found.
    const QString words = PdfText(pdf).simplified();
    EXPECT_TRUE(words.contains("INCOMPLETE, not every point it planned was measured"))
        << words.toStdString();
    // The report separates the points with a semicolon, so kNotMeasured, which has a comma, cannot
    // be used here.
    EXPECT_TRUE(words.contains("Not measured V-E at 500 V (step 2); W-E at 500 V (step 3)"))
        << words.toStdString();
    // Case matters in this search. The word may stand nowhere in the report, not even for the
    // point that was measured.
    EXPECT_FALSE(words.contains("PASS")) << words.toStdString();

    // Started after the run has stored its test. Port 0 means that it did not come up.
    const WebProcess web(m_database, Folder("web"));
    ASSERT_NE(web.port(), 0) << web.started();
    const std::string page = Get(web.port(), "/test/" + std::to_string(testId)).body;
    EXPECT_NE(page.find("<dt>Verdict</dt><dd>incomplete, not every point it planned was "
                        "measured</dd><dt>Not measured</dt><dd>" +
                        std::string(kNotMeasured) + "</dd>"),
              std::string::npos)
        << page;
    const std::string fleet = Get(web.port(), "/").body;
    const std::size_t row = fleet.find("/asset/M-9");
    ASSERT_NE(row, std::string::npos) << fleet;
    // Cuts out the row from the asset's link to the next </tr>, so that a verdict elsewhere on the
    // page cannot satisfy the check.
    const std::string cells = fleet.substr(row, fleet.find("</tr>", row) - row);
    EXPECT_NE(cells.find("<td>incomplete</td>"), std::string::npos) << cells;
    EXPECT_EQ(Get(web.port(), "/api/assets/M-9/tests").body, json);
    const QJsonObject api = JsonOf(Get(web.port(), "/api/tests/" + std::to_string(testId)).body);
    // The API nests the same object that the history lists, so the two must agree in every field,
    // not just in the verdict.
    EXPECT_EQ(api["test_of_several"].toObject(), testsOfSeveral[0].toObject());
}

} // namespace
