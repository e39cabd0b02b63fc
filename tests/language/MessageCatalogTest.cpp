// The program's texts against their English: every text the code marks for translation is in
// translations/kesto_en.ts with a finished English text that keeps its placeholders and numbers,
// and the program carries exactly that English.
#include "app/Language.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Message {
    std::string context;
    std::string source;
    std::string translation;
    // False until a translation element without a type attribute is read, so a message that has no
    // translation element counts as unfinished.
    bool finished = false;
};

using Catalog = std::map<std::pair<std::string, std::string>, Message>;

// The messages of a .ts file by context and source text.
Catalog ReadCatalog(const QString& path) {
    Catalog catalog;
    QFile file(path);
    // A file that cannot be opened gives an empty catalog and no failure here; the tests guard
    // against that by checking the catalog's size first.
    if (!file.open(QIODevice::ReadOnly))
        return catalog;
    QXmlStreamReader xml(&file);
    std::string context;
    Message message;
    while (!xml.atEnd()) {
        xml.readNext();
        // A message is stored at its end tag, once its source and translation have been read. A
        // second message with the same context and source replaces the first.
        if (xml.isEndElement() && xml.name() == QLatin1String("message"))
            catalog[{message.context, message.source}] = message;
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText().toStdString();
        } else if (xml.name() == QLatin1String("message")) {
            // The context name stands once, ahead of its messages, so it is copied into each new
            // message. Starting afresh also keeps the texts of the message before from leaking
            // into this one.
            message = Message{context, {}, {}, false};
        } else if (xml.name() == QLatin1String("source")) {
            message.source = xml.readElementText().toStdString();
        } else if (xml.name() == QLatin1String("translation")) {
            // The type attribute must be read before the text, because readElementText moves the
            // reader on to the end tag. lupdate writes a type such as "unfinished" there and
            // leaves it out once a text is done.
            message.finished = xml.attributes().value(QLatin1String("type")).isEmpty();
            message.translation = xml.readElementText().toStdString();
        }
    }
    // A syntax error also ends the loop above, so without this check a broken file would pass for
    // a short one.
    EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
    return catalog;
}

// The texts the code marks for translation now, read by lupdate as the update step reads them.
Catalog MessagesInCode() {
    // Holds the .ts file that lupdate writes. It has to outlive the ReadCatalog call below, which
    // reads everything into memory before returning.
    TempDir dir;
    const QString ts = QString::fromStdString((dir.path() / "code.ts").string());
    QProcess lupdate;
    // The argument with @ names a file that lists the sources to scan. Since the .ts file is a new
    // one, it holds only what the code marks now, with no translations carried over.
    lupdate.start(QStringLiteral(KESTO_LUPDATE),
                  {QStringLiteral("-I"), QStringLiteral(KESTO_SOURCE_DIR),
                   QStringLiteral("-locations"), QStringLiteral("none"),
                   QStringLiteral("-no-obsolete"), QStringLiteral("@" KESTO_TRANSLATED_SOURCES),
                   QStringLiteral("-ts"), ts});
    // A timeout or a bad exit code is reported without stopping, so the caller may still get an
    // empty catalog; its check on the number of texts then ends the test.
    EXPECT_TRUE(lupdate.waitForFinished(60000));
    EXPECT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();
    return ReadCatalog(ts);
}

// Read once, on first use, and shared by the tests of this file.
const Catalog& Committed() {
    static const Catalog catalog = ReadCatalog(QStringLiteral(KESTO_TS_FILE));
    return catalog;
}

// What must survive translation: argument markers (%1, %L2) and the numbers of the text.
std::vector<std::string> Placeholders(const std::string& text) {
    // The marker alternative comes first, so "%1" is found whole and not as the bare number 1. "%1
    // of 10 V, %L2" gives "%1", "%L2" and "10".
    static const std::regex marker(R"(%L?\d+|\d+)");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), marker);
         it != std::sregex_iterator(); ++it)
        found.push_back(it->str());
    // Sorted because a translation may put its arguments in another order. Repeats are kept, so a
    // marker used twice must appear twice in the English as well.
    std::sort(found.begin(), found.end());
    return found;
}

// Compares both ways: each text in the code must be in the committed file with a finished English
// text, and the committed file may hold no text that the code has dropped.
TEST(MessageCatalog, EveryTextOfTheCodeHasAFinishedEnglishText) {
    const Catalog code = MessagesInCode();
    ASSERT_GE(code.size(), 10u) << "lupdate found too few texts: is the source list right?";
    for (const auto& [key, message] : code) {
        const auto found = Committed().find(key);
        // Has to end the test when the text is missing, since the next check dereferences the
        // iterator.
        ASSERT_NE(found, Committed().end())
            << message.context << " \"" << message.source
            << "\" is not in the .ts file: run the update_translations target";
        EXPECT_TRUE(found->second.finished && !found->second.translation.empty())
            << message.context << " \"" << message.source << "\" has no English text yet";
    }
    for (const auto& [key, message] : Committed())
        EXPECT_TRUE(code.count(key))
            << message.context << " \"" << message.source
            << "\" is no longer in the code: run the update_translations target";
}

TEST(MessageCatalog, EnglishKeepsEveryPlaceholderAndNumber) {
    ASSERT_FALSE(Committed().empty());
    for (const auto& [key, message] : Committed())
        EXPECT_EQ(Placeholders(message.translation), Placeholders(message.source))
            << message.context << " \"" << message.source << "\" -> \"" << message.translation
            << "\"";
}

TEST(MessageCatalog, TheProgramCarriesExactlyThisEnglish) {
    ASSERT_FALSE(Committed().empty());
    ASSERT_TRUE(UseLanguage(Language::English));
    for (const auto& [key, message] : Committed())
        EXPECT_EQ(QCoreApplication::translate(key.first.c_str(), key.second.c_str()).toStdString(),
                  message.translation)
            << message.context;
    // Going back to Source checks that the English is really taken out again, as translate returns
    // the source text when it finds no translation. It also leaves the process in the source
    // language for later tests.
    ASSERT_TRUE(UseLanguage(Language::Source));
    for (const auto& [key, message] : Committed())
        EXPECT_EQ(QCoreApplication::translate(key.first.c_str(), key.second.c_str()).toStdString(),
                  message.source)
            << message.context;
}

// A message box or question given a bare string literal would never be translated.
TEST(MessageCatalog, NoMessageBoxTakesAnUntranslatedLiteral) {
    // Matches a call whose argument after a comma opens with a quote, as in MessageBox(this,
    // "text"). With tr("text") in that place, the comma is followed by tr and not by a quote, so
    // nothing matches.
    static const std::regex bare(R"((MessageBox|AskYesNo)\s*\([^;()]*,\s*")");
    std::ifstream list(KESTO_TRANSLATED_SOURCES);
    std::string path;
    int files = 0;
    while (std::getline(list, path)) {
        if (path.empty())
            continue;
        std::ifstream file(path);
        ASSERT_TRUE(file) << path;
        std::stringstream text;
        text << file.rdbuf();
        ++files;
        const std::string code = text.str();
        std::smatch match;
        EXPECT_FALSE(std::regex_search(code, match, bare))
            << path << ": " << match.str() << "... wrap the text in tr()";
    }
    // A list that cannot be opened reads as having no lines, and the loop would then pass without
    // looking at any source.
    EXPECT_GT(files, 10);
}

} // namespace
