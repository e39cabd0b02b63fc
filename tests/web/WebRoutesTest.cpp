// kesto-web over the tests' history, on SQLite and on PostgreSQL alike: every route's status,
// type and headers; IDs shown escaped and linked encoded; the fleet's order and filters; the
// API equal to kesto-cli's JSON; path tricks and other methods refused; the history never
// written.
#include "HttpClient.h"
#include "SampleTests.h"
#include "WebFixture.h"

#include "history/HistoryStore.h"
#include "history/StoreLocation.h"
#include "support/PostgresServer.h"

#include <QByteArray>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace {

// Binary mode keeps the bytes as they are on disk, which the comparisons of whole files below
// need. A file that cannot be opened gives an empty string.
std::string FileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The IDs of a test of each asset named, read from the history beside kesto-web.
std::int64_t FirstTestOf(const std::string& location, const std::string& assetId) {
    // Opened read-only, as this also runs in the tests that check that the history is not written.
    HistoryStore store;
    if (!store.OpenReadOnly(location))
        return 0;
    const std::vector<StoredTest> tests = store.Tests(assetId);
    // 0 stands for no test: the history did not open or the asset has none.
    return tests.empty() ? 0 : tests.front().id;
}

// The assets of the fleet table's rows, in order.
std::vector<std::string> FleetOrder(const std::string& page) {
    std::vector<std::string> ids;
    // The rows of assets are told by their class attribute; a plain "<tr>" is passed over.
    const std::string link = "<tr class=\"";
    for (std::size_t at = page.find(link); at != std::string::npos; at = page.find(link, at + 1)) {
        // The first asset link after the row's start is taken, up to its closing quote, and
        // decoded: "/asset/A%20B" gives "A B". The result can then be compared with the IDs as
        // they are stored.
        const std::size_t href = page.find("href=\"/asset/", at);
        const std::size_t start = href + std::string("href=\"/asset/").size();
        ids.push_back(QByteArray::fromPercentEncoding(QByteArray::fromStdString(page.substr(
                                                          start, page.find('"', start) - start)))
                          .toStdString());
    }
    return ids;
}

void ExpectCommonHeaders(const HttpAnswer& answer, const std::string& what) {
    // The values are compared whole, so a directive added to the policy or moved within it has to
    // be changed here too.
    const std::pair<const char*, const char*> headers[] = {
        {"content-security-policy",
         "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
         "object-src 'none'; base-uri 'none'; frame-ancestors 'none'; form-action 'self'"},
        {"x-content-type-options", "nosniff"},
        {"referrer-policy", "no-referrer"},
    };
    for (const auto& [name, value] : headers) {
        // Counting first tells a header that is missing from one that is there with another value.
        EXPECT_EQ(answer.headers.count(name), 1u) << what << ": " << name;
        EXPECT_EQ(answer.Header(name), value) << what;
    }
}

// Each TEST_P on this class runs twice, on SQLite and on PostgreSQL, by the instantiation further
// down. What differs between the two is asked of GetParam().
class WebRoutes : public WebOnBackend {};

struct RouteCase {
    std::string target;
    std::string contentType;
    std::string bodyStart; // what the body begins with
};

TEST_P(WebRoutes, EveryRouteAnswersWithItsTypeAndTheHeaders) {
    std::string location;
    // A fatal failure inside a helper ends that helper and not the test. The macro ends the test
    // as well, so that no server is started over a history that was not stored. The variable is
    // declared before it because the macro runs the statement in a block of its own.
    ASSERT_NO_FATAL_FAILURE(location = NewHistory());
    const WebProcess web(location, Folder("web"));
    // Port 0 means that no address was read from the program's first line, and no request could be
    // sent.
    ASSERT_NE(web.port(), 0) << web.started();
    // The number is read from the history itself, so the test does not depend on how the database
    // hands out IDs.
    const std::string test = std::to_string(FirstTestOf(location, kFailedAsset));
    const std::string html = "text/html; charset=utf-8";
    const std::string json = "application/json; charset=utf-8";
    const std::string script = "text/javascript; charset=utf-8";
    // The beginning of a body is enough to tell that the right thing was served: a page, a JSON
    // object with its first key, the script itself or a PDF. The query strings must not change the
    // type.
    const RouteCase cases[] = {
        {"/", html, "<!DOCTYPE html>"},
        {"/?show=overdue", html, "<!DOCTYPE html>"},
        {"/?show=due&within=5", html, "<!DOCTYPE html>"},
        {"/asset/" + Encoded(kFailedAsset), html, "<!DOCTYPE html>"},
        {"/test/" + test, html, "<!DOCTYPE html>"},
        {"/api/assets", json, "{\"assets\":["},
        {"/api/assets/" + Encoded(kFailedAsset) + "/tests", json, "{\"asset\":"},
        {"/api/tests/" + test, json, "{\"asset\":"},
        {"/api/due?within=30", json, "{\"assets\":"},
        {"/static/chart.js", script, FileText(KESTO_CHARTJS_FILE).substr(0, 40)},
        {"/static/kesto-web.js", script, "// Draws each chart"},
        {"/static/kesto-web.css", "text/css; charset=utf-8", "/* kesto-web"},
        {"/report/" + test + ".pdf", "application/pdf", "%PDF-"},
    };
    for (const RouteCase& c : cases) {
        const HttpAnswer answer = Get(web.port(), c.target);
        EXPECT_EQ(answer.status, 200) << c.target << ": " << answer.body;
        EXPECT_EQ(answer.Header("content-type"), c.contentType) << c.target;
        EXPECT_TRUE(answer.body.starts_with(c.bodyStart)) << c.target;
        ExpectCommonHeaders(answer, c.target);
    }
    // The table compared 40 bytes of the library; here the whole of it must arrive unchanged.
    EXPECT_EQ(Get(web.port(), "/static/chart.js").body, FileText(KESTO_CHARTJS_FILE));
}

// Pages name the history by what the operator calls it (--title), else by its database's or
// file's name; no reply tells a visitor where it is on the server.
TEST_P(WebRoutes, PagesSayWhenAndFromWhichHistoryTheyWereMadeWithoutItsPath) {
    std::string location;
    ASSERT_NO_FATAL_FAILURE(location = NewHistory());
    const WebProcess named(location, Folder("named"));
    ASSERT_NE(named.port(), 0) << named.started();
    // The title holds each of the characters <, >, & and ", so the footer shows whether all of
    // them are escaped.
    const WebProcess titled(location, Folder("titled"), {"--title", "<b>Plant & \"Co\"</b>"});
    ASSERT_NE(titled.port(), 0) << titled.started();
    const StoreLocation parsed = ParseStoreLocation(location);
    // For SQLite the expected name is the file's name without its folders, for PostgreSQL the
    // database's name without the rest of the URI.
    const std::string name = GetParam() == WebBackend::Sqlite
                                 ? std::filesystem::path(location).filename().string()
                                 : parsed.database.toStdString();
    // This store is opened for its ShownLocation(), the text that no reply may contain.
    HistoryStore shown;
    ASSERT_TRUE(shown.OpenReadOnly(location));
    const std::string test = std::to_string(FirstTestOf(location, kFailedAsset));
    const std::string pages[] = {"/", "/?show=failed", "/asset/" + Encoded(kQuietAsset),
                                 "/test/" + test};
    // These have no footer to check. They are here for the search below, since a 404 or a JSON
    // reply could give the path away as well as a page.
    const std::string others[] = {
        "/test/999999",       "/asset/NO-SUCH",
        "/api/assets",        "/api/assets/" + Encoded(kFailedAsset) + "/tests",
        "/api/tests/" + test, "/api/due?within=30",
        "/no/such/route"};
    // The group stops at the first "<", so a title written unescaped would break the match instead
    // of being captured in part.
    const QRegularExpression made(
        QStringLiteral("Made <time>\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d</time> from "
                       "the history <span class=\"history\">([^<]*)</span>; read only."));
    const auto footerOf = [&](quint16 port, const std::string& target) {
        const HttpAnswer answer = Get(port, target);
        EXPECT_EQ(answer.status, 200) << target;
        const QRegularExpressionMatch footer = made.match(QString::fromStdString(answer.body));
        EXPECT_TRUE(footer.hasMatch()) << target << ": " << answer.body;
        // Without a match the captured text is empty, so the comparison in the loop fails too. The
        // lambda returns a value, and ASSERT macros can be used only where nothing is returned,
        // hence the EXPECT ones above.
        return footer.captured(1).toStdString();
    };
    for (const std::string& target : pages) {
        EXPECT_EQ(footerOf(named.port(), target), name) << target;
        EXPECT_EQ(footerOf(titled.port(), target), "&lt;b&gt;Plant &amp; &quot;Co&quot;&lt;/b&gt;")
            << target;
    }
    // The two arrays differ in length and therefore in type; as vectors they can go through one
    // loop.
    for (const std::vector<std::string>& targets :
         {std::vector(std::begin(pages), std::end(pages)),
          std::vector(std::begin(others), std::end(others))}) {
        for (const std::string& target : targets) {
            const std::string body = Get(named.port(), target).body;
            EXPECT_EQ(body.find(shown.ShownLocation()), std::string::npos) << target;
            // The test's folder is looked for as well as the shown location, so a path to some
            // other file in it would also be found.
            EXPECT_EQ(body.find(m_temp.path().string()), std::string::npos) << target;
        }
    }
}

TEST_P(WebRoutes, IdsAreShownEscapedAndLinkedEncoded) {
    std::string location;
    ASSERT_NO_FATAL_FAILURE(location = NewHistory());
    const WebProcess web(location, Folder("web"));
    ASSERT_NE(web.port(), 0) << web.started();
    // Fetched once before the loop, as this one page has to list all of the tricky IDs.
    const std::string fleet = Get(web.port(), "/").body;
    for (const TrickyId& tricky : TrickyIds()) {
        const HttpAnswer asset = Get(web.port(), "/asset/" + Encoded(tricky.id));
        ASSERT_EQ(asset.status, 200) << tricky.id;
        for (const std::string& page : {fleet, asset.body}) {
            // The brackets around the ID make it the whole text of an element, which its
            // appearance in a link's address would not satisfy.
            EXPECT_NE(page.find(">" + tricky.escaped + "<"), std::string::npos) << tricky.id;
            // An ID that escaping leaves alone is rightly on the page as it is, so its raw form
            // can be expected to be absent only when the two differ.
            if (tricky.escaped != tricky.id) {
                EXPECT_EQ(page.find(tricky.id), std::string::npos) << tricky.id;
            }
        }
        EXPECT_NE(fleet.find("href=\"/asset/" + Encoded(tricky.id) + "\""), std::string::npos)
            << tricky.id;
        const HttpAnswer api = Get(web.port(), "/api/assets/" + Encoded(tricky.id) + "/tests");
        ASSERT_EQ(api.status, 200) << tricky.id;
        const QJsonObject object =
            QJsonDocument::fromJson(QByteArray::fromStdString(api.body)).object();
        // Parsing undoes JSON's own escapes, so what comes out must be the ID exactly as stored.
        EXPECT_EQ(object["asset"].toObject()["id"].toString().toStdString(), tricky.id);
    }
    // A point's name in a chart's data cannot end its element.
    const std::string page = Get(web.port(), "/asset/" + Encoded(TrickyIds()[1].id)).body;
    // The page is that of the second entry of TrickyIds(), so the order of that list matters here.
    EXPECT_EQ(page.find(kTrickyPoint), std::string::npos);
    EXPECT_NE(page.find("\\u003c/script\\u003e\\u003cb\\u003eU-E"), std::string::npos);
    // The same name in the page's text is escaped with entities instead, because there HTML is
    // what reads it.
    EXPECT_NE(page.find("&lt;/script&gt;&lt;b&gt;U-E"), std::string::npos);
    EXPECT_EQ(page.find("<script>"), std::string::npos) << "no script but the data's";
}

struct FleetCase {
    std::string query;
    std::vector<std::string> first; // the rows that come first, in order
    bool only;                      // and no other row
};

TEST_P(WebRoutes, TheFleetPutsWhatNeedsActionFirstAndFilters) {
    std::string location;
    ASSERT_NO_FATAL_FAILURE(location = NewHistory());
    const WebProcess web(location, Folder("web"));
    ASSERT_NE(web.port(), 0) << web.started();
    // "/" expects five assets in a fixed order and lets others follow. The filters expect exactly
    // their rows: "due" includes the overdue asset, and narrowing it with within=5 drops the one
    // due soon.
    const FleetCase cases[] = {
        {"/",
         {kOverdueAsset, kFailedAsset, kBelowBaselineAsset, kPhasesAsset, kDueSoonAsset},
         false},
        {"/?show=overdue", {kOverdueAsset}, true},
        {"/?show=failed", {kFailedAsset}, true},
        {"/?show=flagged", {kBelowBaselineAsset, kPhasesAsset}, true},
        {"/?show=due", {kOverdueAsset, kDueSoonAsset}, true},
        {"/?show=due&within=5", {kOverdueAsset}, true},
    };
    for (const FleetCase& c : cases) {
        const HttpAnswer answer = Get(web.port(), c.query);
        ASSERT_EQ(answer.status, 200) << c.query;
        const std::vector<std::string> rows = FleetOrder(answer.body);
        // Fatal, because the next line steps that many rows from the beginning and would run past
        // the end of a shorter list.
        ASSERT_GE(rows.size(), c.first.size()) << c.query;
        EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + c.first.size()), c.first)
            << c.query;
        if (c.only) {
            EXPECT_EQ(rows.size(), c.first.size()) << c.query;
        }
    }
    const std::vector<std::string> all = FleetOrder(Get(web.port(), "/").body);
    // Seven assets have names of their own in these tests: the five listed first for "/", the
    // quiet one and the one with points. The tricky ones come on top.
    EXPECT_EQ(all.size(), 7 + TrickyIds().size());
    // Skips the five that need action. What is left, the other two and the tricky IDs, must be in
    // ascending order of their bytes, as std::string compares them.
    EXPECT_TRUE(std::is_sorted(all.begin() + 5, all.end())) << "the rest by ID";
    // An unknown filter, a negative number of days and a word for a number are refused, not
    // ignored. The last is refused even though no filter uses it.
    for (const char* wrong : {"/?show=everything", "/?show=due&within=-1", "/?within=x"})
        EXPECT_EQ(Get(web.port(), wrong).status, 400) << wrong;
}

// A point is compared with its own baseline: U-V, a third of U-E, is 2 % up on the U-V of the
// first test, not two thirds below U-E; the asset is not below its baseline.
TEST_P(WebRoutes, EachPointIsComparedWithTheBaselineOfThatPoint) {
    std::string location;
    ASSERT_NO_FATAL_FAILURE(location = NewHistory());
    const WebProcess web(location, Folder("web"));
    ASSERT_NE(web.port(), 0) << web.started();
    const std::string fleet = Get(web.port(), "/").body;
    const std::size_t row = fleet.find(std::string("/asset/") + kPointsAsset);
    ASSERT_NE(row, std::string::npos);
    // Cut at the end of the row, so that another asset's percentage or flag further down cannot
    // decide the checks.
    const std::string cells = fleet.substr(row, fleet.find("</tr>", row) - row);
    EXPECT_NE(cells.find("+2 %"), std::string::npos) << cells;
    EXPECT_EQ(cells.find("below baseline"), std::string::npos) << cells;
    const std::string asset = Get(web.port(), std::string("/asset/") + kPointsAsset).body;
    // The closing tag limits the search to a label that ends in these words; the phrase may stand
    // elsewhere on the page.
    EXPECT_EQ(asset.find("below baseline</span>"), std::string::npos);
    // A third of the baseline is 1/3 - 1, about -67 %, which is what a comparison with the wrong
    // point would show.
    EXPECT_EQ(asset.find("-67 %"), std::string::npos) << "U-V against U-E";
    std::size_t compared = 0;
    for (std::size_t at = asset.find("<td>+2 %</td>"); at != std::string::npos;
         at = asset.find("<td>+2 %</td>", at + 1))
        ++compared;
    // The first test is the baseline and shows no change, so the cell is expected twice, once for
    // each point of the second test.
    EXPECT_EQ(compared, 2u) << "each point of the second test against its own";
}

// The fleet, the list of assets and the tests due are kept while the history does not change,
// and made anew on the first request after another program stored a test.
TEST_P(WebRoutes, WhatIsStoredShowsOnTheNextRequest) {
    std::string location;
    ASSERT_NO_FATAL_FAILURE(location = NewHistory());
    const WebProcess web(location, Folder("web"));
    ASSERT_NE(web.port(), 0) << web.started();
    const std::string fleet = Get(web.port(), "/").body;
    const std::string assets = Get(web.port(), "/api/assets").body;
    ASSERT_NE(fleet.find(kQuietAsset), std::string::npos) << fleet;
    // A second later, the page kept: it still says when it was first made.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    // The footer gives the time to the second, so after more than a second a page made anew would
    // differ from the first in at least that.
    EXPECT_EQ(Get(web.port(), "/").body, fleet);

    {
        // The store lives in a block of its own and is closed before the next request, as another
        // program would have finished with it.
        HistoryStore writer;
        ASSERT_TRUE(writer.Open(location)) << writer.Error().detail;
        ASSERT_TRUE(writer.StoreTest(
            FullRecord("N-NEW"), SampleRun("web-new", 70, QDateTime::currentMSecsSinceEpoch()), 20))
            << writer.Error().detail;
    }
    // There is no wait before this request: the new test must show at once and not after some
    // interval.
    const std::string fleetAfter = Get(web.port(), "/").body;
    EXPECT_NE(fleetAfter, fleet);
    EXPECT_EQ(fleet.find("N-NEW"), std::string::npos);
    EXPECT_NE(fleetAfter.find("N-NEW"), std::string::npos);
    EXPECT_NE(Get(web.port(), "/api/assets").body.find("\"N-NEW\""), std::string::npos);
    // Makes sure that the asset is new to the list, without which finding it afterwards would
    // prove nothing.
    EXPECT_EQ(assets.find("N-NEW"), std::string::npos);
}

TEST_P(WebRoutes, TheApiTellsWhatKestoCliTells) {
    std::string location;
    ASSERT_NO_FATAL_FAILURE(location = NewHistory());
    const WebProcess web(location, Folder("web"));
    ASSERT_NE(web.port(), 0) << web.started();
    std::vector<std::string> ids = {kOverdueAsset, kFailedAsset, kBelowBaselineAsset, kPhasesAsset,
                                    kDueSoonAsset, kQuietAsset,  kPointsAsset};
    for (const TrickyId& tricky : TrickyIds())
        ids.push_back(tricky.id);
    // The folders are numbered and not named after the asset, as the tricky IDs are not made to be
    // file names.
    int run = 0;
    for (const std::string& id : ids) {
        CliProcess cli({"history", "--database", location, "--json", id},
                       Folder("cli-" + std::to_string(++run)));
        ASSERT_EQ(cli.Wait(60000), 0) << id << ": " << cli.Err();
        // The two are compared as text, so spacing, the order of keys and a final line break must
        // agree too. A time of the run in either output would break this.
        EXPECT_EQ(Get(web.port(), "/api/assets/" + Encoded(id) + "/tests").body, cli.Out()) << id;
    }
    // The same 30 days are given to both programs; with different windows the lists could rightly
    // differ.
    CliProcess due({"due", "--database", location, "--within", "30", "--json"}, Folder("due"));
    ASSERT_EQ(due.Wait(60000), 0) << due.Err();
    EXPECT_EQ(Get(web.port(), "/api/due?within=30").body, due.Out());

    const QJsonObject assets =
        QJsonDocument::fromJson(QByteArray::fromStdString(Get(web.port(), "/api/assets").body))
            .object();
    // The list must hold as many assets as were asked for one by one above, so an asset missing
    // from it or added to it is noticed.
    EXPECT_EQ(assets["assets"].toArray().size(), static_cast<qsizetype>(ids.size()));

    const std::int64_t testId = FirstTestOf(location, kFailedAsset);
    const QJsonObject test =
        QJsonDocument::fromJson(
            QByteArray::fromStdString(Get(web.port(), "/api/tests/" + std::to_string(testId)).body))
            .object();
    const QJsonObject history =
        QJsonDocument::fromJson(
            QByteArray::fromStdString(
                Get(web.port(), "/api/assets/" + Encoded(kFailedAsset) + "/tests").body))
            .object();
    // FirstTestOf takes the first test the store returns and this the first in the JSON list, so
    // the two must keep the same order.
    EXPECT_EQ(test["test"].toObject(), history["tests"].toArray()[0].toObject());
    EXPECT_EQ(test["asset"].toObject(), history["asset"].toObject());
    // The count belongs to the sample test stored for this asset and changes with it.
    EXPECT_EQ(test["readings"].toArray().size(), 660);
}

TEST_P(WebRoutes, UnknownRoutesAssetsAndTestsAre404) {
    std::string location;
    ASSERT_NO_FATAL_FAILURE(location = NewHistory());
    const WebProcess web(location, Folder("web"));
    ASSERT_NE(web.port(), 0) << web.started();
    // Four kinds of path: routes that do not exist, known routes with a part missing or too many,
    // IDs that are not in the history, and IDs that are not whole numbers. A malformed number such
    // as 1.5 gives 404 like an unknown one, unlike a wrong filter on the fleet, which gives 400.
    for (const char* target :
         {"/nope", "/asset/NOPE", "/asset/", "/asset", "/asset/M-FAIL/more", "/test/999999",
          "/test/abc", "/test/1.5", "/test/-1", "/report/999999.pdf", "/report/1", "/report/x.pdf",
          "/api/assets/NOPE/tests", "/api/tests/999999", "/api/nothing", "/api", "/static/",
          "/static/nope.js", "/index.html"}) {
        const HttpAnswer answer = Get(web.port(), target);
        EXPECT_EQ(answer.status, 404) << target;
        // An error must carry the protective headers just as a page does.
        ExpectCommonHeaders(answer, target);
        EXPECT_EQ(answer.Header("content-type"), "text/plain; charset=utf-8") << target;
    }
}

TEST_P(WebRoutes, PathTricksOnStaticRoutesFindNoFile) {
    std::string location;
    ASSERT_NO_FATAL_FAILURE(location = NewHistory());
    const WebProcess web(location, Folder("web"));
    ASSERT_NE(web.port(), 0) << web.started();
    // Long enough to be recognised in a reply, so a trick that does reach the library is seen by
    // its content too.
    const std::string chart = FileText(KESTO_CHARTJS_FILE).substr(0, 200);
    // The paths step up with "..", plain or encoded as %2e and %2f, add a zero byte with %00, or
    // vary a valid name with "/./", a trailing slash or capitals. Some of them would lead to a
    // file that is served if the path were tidied up first; they must be 404 nonetheless.
    for (const char* target :
         {"/static/../static/chart.js", "/static/%2e%2e/%2e%2e/etc/passwd",
          "/static/..%2f..%2fetc%2fpasswd", "/static/%2fetc%2fpasswd", "/static/chart.js%00",
          "/static/chart.js%00.css", "/static//etc/passwd", "/static/./chart.js",
          "/static/chart.js/", "/static/CHART.JS", "/static/%63hart.js/..",
          "/static/%2e%2e%2fkesto-web.css", "/../../etc/passwd", "/static/chart.min.js"}) {
        const HttpAnswer answer = Get(web.port(), target);
        EXPECT_EQ(answer.status, 404) << target;
        // Lines of /etc/passwd begin with a user's name and a colon, and root's is among them on a
        // Unix system.
        EXPECT_EQ(answer.body.find("root:"), std::string::npos) << target;
        EXPECT_EQ(answer.body.find(chart), std::string::npos) << target;
    }
}

TEST_P(WebRoutes, OnlyGetAndHeadAreServed) {
    std::string location;
    ASSERT_NO_FATAL_FAILURE(location = NewHistory());
    const WebProcess web(location, Folder("web"));
    ASSERT_NE(web.port(), 0) << web.started();
    for (const char* method : {"POST", "PUT", "DELETE", "PATCH", "OPTIONS"})
        for (const char* target : {"/", "/api/assets", "/static/chart.js"}) {
            const HttpAnswer answer = Ask(web.port(), method, target);
            EXPECT_EQ(answer.status, 405) << method << " " << target;
            // HTTP requires a 405 to name the methods that are allowed.
            EXPECT_EQ(answer.Header("allow"), "GET, HEAD") << method << " " << target;
            ExpectCommonHeaders(answer, std::string(method) + " " + target);
        }
    for (const char* target : {"/", "/api/assets", "/static/kesto-web.css"}) {
        const HttpAnswer head = Ask(web.port(), "HEAD", target);
        const HttpAnswer get = Get(web.port(), target);
        EXPECT_EQ(head.status, 200) << target;
        EXPECT_EQ(head.Header("content-type"), get.Header("content-type")) << target;
        // HEAD announces the length GET would send and sends no body, so the length is compared
        // with the size of GET's body.
        EXPECT_EQ(head.Header("content-length"), std::to_string(get.body.size())) << target;
        EXPECT_EQ(head.body, "") << target;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, WebRoutes,
                         testing::Values(WebBackend::Sqlite, WebBackend::Postgres), WebBackendName);

// Every route read, and the history file as it was: not a byte, not its time.
TEST(WebOverSqlite, TheHistoryFileIsNeverWritten) {
    TempDir temp;
    const std::string location = (temp.path() / "history.sqlite").string();
    ASSERT_NO_FATAL_FAILURE(StoreWebHistory(location, QDateTime::currentMSecsSinceEpoch()));
    // Bytes and time are taken before the server starts, so what merely opening the file might
    // change is covered as well.
    const std::string bytes = FileText(location);
    const QDateTime modified = QFileInfo(QString::fromStdString(location)).lastModified();
    std::filesystem::create_directories(temp.path() / "web");
    const WebProcess web(location, (temp.path() / "web").string());
    ASSERT_NE(web.port(), 0) << web.started();
    const std::string test = std::to_string(FirstTestOf(location, kPhasesAsset));
    // The report is made by a second program with its own access to the history, which this list
    // thereby covers too.
    const std::vector<std::string> targets = {"/",
                                              "/?show=flagged",
                                              "/asset/" + Encoded(kPhasesAsset),
                                              "/test/" + test,
                                              "/report/" + test + ".pdf",
                                              "/api/assets",
                                              "/api/assets/" + Encoded(kPhasesAsset) + "/tests",
                                              "/api/tests/" + test,
                                              "/api/due",
                                              "/asset/" + Encoded(TrickyIds()[2].id)};
    for (const std::string& target : targets) {
        EXPECT_EQ(Get(web.port(), target).status, 200) << target;
        // Compared after each request and not once at the end, so a failure names the route that
        // caused it.
        EXPECT_EQ(FileText(location), bytes) << target;
        // A file rewritten with the same content would pass the comparison of bytes but not this
        // one.
        EXPECT_EQ(QFileInfo(QString::fromStdString(location)).lastModified(), modified) << target;
    }
}

// A history at an older schema is refused, not upgraded: status 7, the file as it was.
TEST(WebOverSqlite, AnOlderHistoryIsRefusedAndLeftAsItWas) {
    TempDir temp;
    const std::string location = (temp.path() / "older.sqlite").string();
    {
        // The block closes the store before the bytes are read, so the copy to compare with is the
        // finished file.
        HistoryStore store;
        ASSERT_TRUE(store.OpenAtVersion(location, HistoryStore::kSchemaVersion - 1))
            << store.Error().detail;
    }
    const std::string bytes = FileText(location);
    // Started as a plain CliProcess, because the exit status and the error output are needed here
    // and WebProcess offers neither.
    CliProcess web(ProgramPath{KESTO_WEB_PROGRAM},
                   {"--database", location, "--listen", "127.0.0.1:0"}, temp.path().string());
    EXPECT_EQ(web.Wait(60000), 7);
    EXPECT_NE(web.Err().find("upgrades it"), std::string::npos) << web.Err();
    EXPECT_EQ(FileText(location), bytes);
}

// kesto-web's session, and the report program's, are read-only, and no statement of theirs
// writes: the server's log from kesto-web's start on.
TEST(WebOverPostgres, ItsSessionsAreReadOnlyAndWriteNothing) {
    const std::string location = LoggingPostgres().CreateDatabase("web_log");
    ASSERT_NO_FATAL_FAILURE(StoreWebHistory(location, QDateTime::currentMSecsSinceEpoch()));
    const std::string test = std::to_string(FirstTestOf(location, kPhasesAsset));
    // Storing the samples and looking up the test wrote to the same log. Its length at this point
    // marks where the part to be examined begins.
    const std::size_t logStart = FileText(LoggingPostgres().LogPath()).size();
    TempDir temp;
    {
        // The block ends the life of the WebProcess before the log is read.
        const WebProcess web(location, temp.path().string());
        ASSERT_NE(web.port(), 0) << web.started();
        const std::vector<std::string> targets = {"/",
                                                  "/asset/" + Encoded(kPhasesAsset),
                                                  "/test/" + test,
                                                  "/report/" + test + ".pdf",
                                                  "/api/assets",
                                                  "/api/tests/" + test,
                                                  "/api/due"};
        for (const std::string& target : targets)
            EXPECT_EQ(Get(web.port(), target).status, 200) << target;
    }
    const std::string log = FileText(LoggingPostgres().LogPath()).substr(logStart);
    // Every session, kesto-web's (one for each of its worker threads) and the report
    // program's, made read-only: each server process that ran a statement ran this one.
    const QRegularExpression statement(QStringLiteral("\\[(\\d+)\\] LOG:  statement: (.*)"));
    // Both sets hold the process numbers in the log's square brackets, one for each session. If 41
    // and 42 ran statements but only 41 ran the read-only one, the sets are {41, 42} and {41} and
    // the test fails.
    std::set<QString> sessions;
    std::set<QString> readOnlySessions;
    for (auto match = statement.globalMatch(QString::fromStdString(log)); match.hasNext();) {
        const QRegularExpressionMatch line = match.next();
        sessions.insert(line.captured(1));
        if (line.captured(2) ==
            QLatin1String("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"))
            readOnlySessions.insert(line.captured(1));
    }
    // Two empty sets would be equal, so without this a log that recorded nothing would pass. Two
    // is the least there can be: one session of kesto-web and one of the report program.
    EXPECT_GE(sessions.size(), 2u) << log;
    EXPECT_EQ(readOnlySessions, sessions) << log;
    // Nor a statement that writes, nor the transaction and lock a writing open takes. Only
    // what a statement begins with counts: the values it is run with (an asset ID such as
    // "'; DROP TABLE assets; --") are logged too.
    const QRegularExpression write(
        QStringLiteral("(statement: |PREPARE \\w+ AS |execute [^:]*: )(INSERT|UPDATE|DELETE|"
                       "CREATE|ALTER|DROP|TRUNCATE|BEGIN|SELECT pg_advisory)"),
        QRegularExpression::CaseInsensitiveOption);
    // The pattern wants the writing word right after one of three beginnings: a plain statement, a
    // PREPARE or the execution of a prepared one. "statement: SELECT ... DROP" does not match,
    // since DROP does not come first.
    const QRegularExpressionMatch found = write.match(QString::fromStdString(log));
    EXPECT_FALSE(found.hasMatch()) << found.captured(0).toStdString() << "\n" << log;
}

} // namespace
