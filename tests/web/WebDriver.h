#pragma once
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QtGlobal>
#include <string>

// Headless Chromium driven through chromedriver's WebDriver protocol (Debian's chromium and
// chromium-driver), over the tests' own HTTP client: a real browser that runs the pages'
// scripts, keeps cookies and follows redirects. Throws std::runtime_error with the reason when
// the browser cannot be started.
class Browser {
public:
    explicit Browser(const std::string& profileFolder);
    ~Browser();
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    void Open(const std::string& url);
    std::string CurrentUrl();
    // The value a script returns (run as the body of a function).
    QJsonValue Run(const std::string& script);
    // Waits (bounded) until the script returns true; false when it never did.
    bool WaitFor(const std::string& script);
    void Type(const std::string& cssSelector, const std::string& text);
    void Click(const std::string& cssSelector);
    // A PNG of the window, written to `path`.
    void Screenshot(const std::string& path);

private:
    QJsonValue Command(const std::string& method, const std::string& path,
                       const std::string& body = "{}");
    std::string Element(const std::string& cssSelector);

    QProcess m_driver;
    quint16 m_port = 0;
    std::string m_session;
};
