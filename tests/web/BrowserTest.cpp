// kesto-web in a real browser (headless Chromium): the fleet's order and verdicts as shown, the
// charts drawn by the pages' own scripts under their Content-Security-Policy, and logging in and
// out over TLS. Screenshots of each page go to the build folder's screenshots/ for a look by eye.
#include "WebDriver.h"
#include "WebFixture.h"
#include "web/UsersFile.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "support/Screenshots.h"

namespace {

std::string ScreenshotPath(const char* name) {
    return (ScreenshotDir() + "/" + name).toStdString();
}

// A chart is drawn once Chart.js has taken its canvas and painted some of it.
constexpr char kChartsDrawn[] = R"(
    const canvases = document.querySelectorAll("figure.chart canvas");
    if (canvases.length === 0 || typeof Chart === "undefined")
        return false;
    for (const canvas of canvases) {
        const chart = Chart.getChart(canvas);
        if (!chart || chart.data.datasets.length === 0)
            return false;
        const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
        if (!pixels.some((value, n) => n % 4 === 3 && value !== 0))
            return false;
    }
    return true;)";

// Each test gets a temporary folder, a history filled anew and a browser with an empty profile of
// its own, so no cookie or login is carried from one test to the next. A fatal failure while the
// history is stored keeps gtest from running the test's body.
class InABrowser : public testing::Test {
protected:
    void SetUp() override {
        m_history = (m_temp.path() / "history.sqlite").string();
        StoreWebHistory(m_history, QDateTime::currentMSecsSinceEpoch());
        m_browser = std::make_unique<Browser>((m_temp.path() / "profile").string());
    }

    // Declared first, so destroyed last: the browser's profile and the history lie in this folder,
    // and the browser has to be gone before the folder is.
    TempDir m_temp;
    std::string m_history;
    std::unique_ptr<Browser> m_browser;
};

// Reads the table out of the live page, finding the Verdict column by its heading rather than by a
// fixed position, and compares the top rows with the needs the fixture stored.
TEST_F(InABrowser, TheFleetListsWhatNeedsActionFirstWithItsVerdicts) {
    const WebProcess web(m_history, m_temp.path().string());
    ASSERT_NE(web.port(), 0) << web.started();
    m_browser->Open("http://127.0.0.1:" + std::to_string(web.port()) + "/");
    // The rows as the browser shows them: the asset's text and the Verdict column's.
    const QJsonArray rows = m_browser
                                ->Run(R"(
        const headings = [...document.querySelectorAll("table.fleet thead th")];
        const verdict = headings.findIndex((th) => th.textContent === "Verdict");
        return [...document.querySelectorAll("table.fleet tbody tr")].map((tr) =>
            [tr.cells[0].innerText, tr.cells[verdict].innerText]);)")
                                .toArray();
    // The order is not that of the verdicts: the overdue asset comes first although its last test
    // passed, and the asset below its baseline is listed as needing action with a pass too.
    const std::vector<std::pair<std::string, std::string>> first = {
        {kOverdueAsset, "pass"}, {kFailedAsset, "fail"}, {kBelowBaselineAsset, "pass"}};
    // Rows 0 to 4 are read by index below, so fewer than five end the test here.
    ASSERT_GE(rows.size(), 5) << "rows shown";
    for (std::size_t n = 0; n < first.size(); ++n) {
        const QJsonArray row = rows[static_cast<qsizetype>(n)].toArray();
        EXPECT_EQ(row[0].toString().toStdString(), first[n].first) << n;
        EXPECT_EQ(row[1].toString().toStdString(), first[n].second) << first[n].first;
    }
    EXPECT_EQ(rows[3].toArray()[0].toString().toStdString(), kPhasesAsset);
    EXPECT_EQ(rows[4].toArray()[0].toString().toStdString(), kDueSoonAsset);
    // Markup in an ID is shown as typed and never run.
    bool trickyShown = false;
    // The ID may stand in any row. innerText gives the text as displayed, so it equals the raw ID
    // only if the page's escaping was undone into text and not into an element.
    for (const QJsonValue row : rows)
        trickyShown |= row.toArray()[0].toString() == QStringLiteral("<script>alert(1)</script>");
    EXPECT_TRUE(trickyShown);
    // Had the ID been parsed as markup, it would have left a script element in the table body.
    EXPECT_EQ(m_browser->Run("return document.querySelectorAll('tbody script').length;").toInt(),
              0);
    m_browser->Screenshot(ScreenshotPath("web-fleet.png"));
}

TEST_F(InABrowser, TheAssetAndTestPagesDrawTheirCharts) {
    const WebProcess web(m_history, m_temp.path().string());
    ASSERT_NE(web.port(), 0) << web.started();
    const std::string site = "http://127.0.0.1:" + std::to_string(web.port());
    m_browser->Open(site + "/asset/" + kPhasesAsset);
    // The charts are drawn by scripts that may still be at work when the page has loaded, hence
    // the polling.
    EXPECT_TRUE(m_browser->WaitFor(kChartsDrawn)) << "the asset's trend";
    // The fixture stores three phases for this asset, U-E, V-E and W-E, so at least three lines
    // are expected.
    EXPECT_GE(m_browser
                  ->Run("return Chart.getChart(document.querySelector('figure.chart "
                        "canvas')).data.datasets.length;")
                  .toInt(),
              3)
        << "a line per measuring point";
    m_browser->Screenshot(ScreenshotPath("web-asset.png"));

    // The test of several measurements: an R(t) curve for each.
    const std::string testLink =
        m_browser->Run("return document.querySelector('a[href^=\"/test/\"]').getAttribute('href');")
            .toString()
            .toStdString();
    // getAttribute gives the link as written, beginning with /test/, so the site can be put before
    // it.
    ASSERT_FALSE(testLink.empty());
    m_browser->Open(site + testLink);
    EXPECT_TRUE(m_browser->WaitFor(kChartsDrawn)) << "the test's R(t)";
    m_browser->Screenshot(ScreenshotPath("web-test.png"));
}

TEST_F(InABrowser, LoggingInLandsOnThePageAskedForAndLoggingOutEndsIt) {
    const std::string users = (m_temp.path() / "users").string();
    ASSERT_EQ(WriteUsersFile(users, {{"planner", HashPassword("motors on friday")}}), "");
    const WebProcess web(m_history, m_temp.path().string(),
                         {"--tls-cert", KESTO_WEB_FIXTURES "/test-cert.pem", "--tls-key",
                          KESTO_WEB_FIXTURES "/test-key.pem", "--users", users});
    ASSERT_NE(web.port(), 0) << web.started();
    const std::string site = "https://127.0.0.1:" + std::to_string(web.port());

    // There is no session yet, so the browser follows the redirect to the login form. The page
    // asked for travels in `next` with its slashes encoded: /asset/M-FAIL becomes
    // %2Fasset%2FM-FAIL.
    m_browser->Open(site + "/asset/" + kFailedAsset);
    EXPECT_EQ(m_browser->CurrentUrl(), site + "/login?next=%2Fasset%2F" + kFailedAsset);
    m_browser->Type("input[name=user]", "planner");
    // One wrong password has to stay within the throttle's free failures, or the right one below
    // would be made to wait.
    m_browser->Type("input[name=password]", "wrong");
    m_browser->Click("button[type=submit]");
    EXPECT_TRUE(m_browser->WaitFor("return document.querySelector('p.error') !== null;"));
    m_browser->Screenshot(ScreenshotPath("web-login.png"));

    m_browser->Type("input[name=user]", "planner");
    m_browser->Type("input[name=password]", "motors on friday");
    m_browser->Click("button[type=submit]");
    EXPECT_TRUE(m_browser->WaitFor("return location.pathname.startsWith('/asset/');"));
    // Landing here also shows that `next` outlived the failed attempt, as the second login was
    // sent from the page which that attempt returned.
    EXPECT_EQ(m_browser->CurrentUrl(), site + "/asset/" + kFailedAsset);
    EXPECT_EQ(m_browser->Run("return document.querySelector('span.user').textContent;")
                  .toString()
                  .toStdString(),
              "planner");
    m_browser->Screenshot(ScreenshotPath("web-logged-in.png"));
    // The session's cookie is out of the page's scripts' reach.
    EXPECT_EQ(m_browser->Run("return document.cookie;").toString().toStdString(), "");

    m_browser->Click("form.logout button");
    EXPECT_TRUE(m_browser->WaitFor("return location.pathname === '/login';"));
    // Arriving at the login form does not prove that the session has ended. Asking for a protected
    // page again does.
    m_browser->Open(site + "/");
    EXPECT_EQ(m_browser->CurrentUrl(), site + "/login?next=%2F");
}

} // namespace
