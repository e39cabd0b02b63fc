#pragma once
#include <QString>
#include <string>

// A PDF read back with poppler's tools, as a reader of the file would see it.

// The text of every page (pdftotext -layout), pages separated by form feeds.
QString PdfText(const std::string& pdf);
// The page count pdfinfo gives; 0 when it gives none.
int PdfPageCount(const std::string& pdf);
// Each page as a PNG, `<folder>/<name>-<page>.png`, for a look by eye.
void PdfPagesAsPng(const std::string& pdf, const QString& folder, const QString& name);
