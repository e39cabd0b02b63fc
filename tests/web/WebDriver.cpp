/*
 * Starts chromedriver on a free local port, opens one browser session through it and turns each
 * browser action into an HTTP request with a JSON body. The constructor has to go in order: start
 * the process, wait until it answers, then ask for the session. Once `m_session` is set, `Command`
 * puts it before every path, and the other methods go through `Command` to reach the page. A reply
 * other than 200 becomes an exception that carries the driver's own text. The destructor ends the
 * session before it stops the driver.
 */
#include "WebDriver.h"

#include "HttpClient.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QThread>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr int kStartLimitMs = 30000;
constexpr int kWaitLimitMs = 15000;
// The key under which the WebDriver standard returns a reference to an element; `Element` reads
// the ID from it.
constexpr char kElementKey[] = "element-6066-11e4-a52e-4f735466cecf";

// Port 0 lets the system choose. The probe stops listening when it goes out of scope, which leaves
// the port for chromedriver to bind.
quint16 FreePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("no free port for chromedriver");
    return probe.serverPort();
}

std::string JsonText(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace

Browser::Browser(const std::string& profileFolder) {
    m_port = FreePort();
    // At a lower priority, and Chromium with it: tests run beside it whose simulator must answer
    // within a few tenths of a second, as an instrument does. Chromium sets its processes'
    // priorities itself, its browser's above the others' where it may: as root, it is started
    // without the right to.
    QStringList command = {"nice", "-n", "10", "chromedriver",
                           QStringLiteral("--port=%1").arg(m_port)};
    // setpriv and nice each replace themselves with the program they start, so the process that
    // `m_driver` holds, and later terminates, is chromedriver itself.
    if (::geteuid() == 0)
        command = QStringList{"setpriv", "--bounding-set", "-sys_nice", "--inh-caps", "-sys_nice"} +
                  command;
    m_driver.start(command.front(), command.mid(1));
    if (!m_driver.waitForStarted())
        throw std::runtime_error("chromedriver cannot be started: install chromium-driver");
    // Ready once its status says so.
    const QDeadlineTimer deadline(kStartLimitMs);
    // While nothing listens yet, `Get` gives status 0 and the loop goes on. If the time runs out,
    // the loop merely ends, and the session request below fails if the driver still does not
    // answer.
    while (!deadline.hasExpired() && Get(m_port, "/status").status != 200) {
        if (m_driver.state() == QProcess::NotRunning)
            throw std::runtime_error("chromedriver ended at once: install chromium-driver; " +
                                     m_driver.readAll().toStdString());
        QThread::msleep(50);
    }
    // As root (a container, CI) Chromium runs only without its sandbox. The tests' certificate
    // is their own, trusted by no one.
    const QJsonArray arguments = {
        "--headless=new",
        "--no-sandbox",
        "--disable-gpu",
        "--disable-dev-shm-usage",
        "--window-size=1280,1000",
        "--lang=en-GB",
        QStringLiteral("--user-data-dir=%1").arg(QString::fromStdString(profileFolder))};
    const QJsonObject chrome = {{"binary", "/usr/bin/chromium"}, {"args", arguments}};
    const QJsonObject wanted = {{"acceptInsecureCerts", true}, {"goog:chromeOptions", chrome}};
    const QJsonObject capabilities = {{"capabilities", QJsonObject{{"alwaysMatch", wanted}}}};
    // `m_session` is still empty here, so the path is sent without a session before it.
    const QJsonValue session = Command("POST", "/session", JsonText(capabilities));
    m_session = session.toObject().value("sessionId").toString().toStdString();
    if (m_session.empty())
        throw std::runtime_error("Chromium did not start: " +
                                 QJsonDocument(session.toObject()).toJson().toStdString());
}

Browser::~Browser() {
    // Sent with `Ask` and not `Command`, which throws on any status but 200: an exception leaving
    // a destructor would end the test program.
    if (!m_session.empty())
        Ask(m_port, HttpRequest{"DELETE", "/session/" + m_session, {}, {}, false});
    m_driver.terminate();
    if (!m_driver.waitForFinished(5000))
        m_driver.kill();
}

QJsonValue Browser::Command(const std::string& method, const std::string& path,
                            const std::string& body) {
    // With the session abc, "/url" becomes "/session/abc/url".
    const std::string target = m_session.empty() ? path : "/session/" + m_session + path;
    const HttpAnswer answer =
        Ask(m_port, HttpRequest{method, target, {"Content-Type: application/json"}, body, false});
    const QJsonObject reply =
        QJsonDocument::fromJson(QByteArray::fromStdString(answer.body)).object();
    // Status 0, when no answer came, ends here too.
    if (answer.status != 200)
        throw std::runtime_error("WebDriver " + method + " " + path + ": " + answer.body);
    return reply.value("value");
}

void Browser::Open(const std::string& url) {
    Command("POST", "/url", JsonText({{"url", QString::fromStdString(url)}}));
}

std::string Browser::CurrentUrl() {
    return Command("GET", "/url").toString().toStdString();
}

QJsonValue Browser::Run(const std::string& script) {
    return Command("POST", "/execute/sync",
                   JsonText({{"script", QString::fromStdString(script)}, {"args", QJsonArray()}}));
}

bool Browser::WaitFor(const std::string& script) {
    const QDeadlineTimer deadline(kWaitLimitMs);
    while (!deadline.hasExpired()) {
        // Only a JSON true counts: a script that returns a number or an element is polled until
        // the limit. A script that throws is not retried, as `Run` passes its error on as an
        // exception.
        if (Run(script).toBool())
            return true;
        QThread::msleep(100);
    }
    return false;
}

// Gives the first match. When nothing matches, the driver answers with an error and `Command`
// throws, so callers need not test for an empty ID.
std::string Browser::Element(const std::string& cssSelector) {
    const QJsonValue found = Command(
        "POST", "/element",
        JsonText({{"using", "css selector"}, {"value", QString::fromStdString(cssSelector)}}));
    return found.toObject().value(kElementKey).toString().toStdString();
}

void Browser::Type(const std::string& cssSelector, const std::string& text) {
    // The text is typed after whatever the field already holds; nothing is cleared first.
    Command("POST", "/element/" + Element(cssSelector) + "/value",
            JsonText({{"text", QString::fromStdString(text)}}));
}

void Browser::Click(const std::string& cssSelector) {
    Command("POST", "/element/" + Element(cssSelector) + "/click");
}

void Browser::Screenshot(const std::string& path) {
    // The driver returns the PNG as base64 text.
    const QByteArray png =
        QByteArray::fromBase64(Command("GET", "/screenshot").toString().toLatin1());
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size())
        throw std::runtime_error("cannot write " + path);
}
