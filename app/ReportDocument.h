#pragma once
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QCustomPlot;

// A report on A4 pages: blocks of rich text and plots laid from top to bottom, each kept whole on
// one page. Every page carries the title, the report's ID, "page x of y" and the program that
// made it. Plots are drawn as vector graphics.
class ReportDocument {
public:
    ReportDocument(QString title, QString reportId);

    void AddHtml(const QString& html);
    // The plot as it is now, drawn across the text's width at `heightShare` of that width.
    void AddPlot(QCustomPlot& plot, double heightShare);
    // What follows begins a new page, unless the page is still empty.
    void StartPage();

    // Writes the PDF whole or not at all; false when it could not be written.
    bool Write(const std::string& path) const;

private:
    struct Block {
        QString html;
        QCustomPlot* plot = nullptr;
        double heightShare = 0;
        bool startsPage = false;
    };

    QString m_title;
    QString m_reportId;
    std::vector<Block> m_blocks;
};
