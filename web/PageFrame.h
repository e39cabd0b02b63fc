#pragma once
#include "web/WebContext.h"

#include <QString>

// The frame of every page: the head with the program's style sheet (and the chart scripts for a
// page that draws), the navigation, and at the foot the time the page was made and the history
// it was read from, by its title; with logins, the user and a Log out button.
struct PageContent {
    QString title; // plain text: escaped here
    QString body;  // HTML, every value in it escaped by its maker
    bool charts = false;
};

QString FramedPage(const PageContent& page, const WebContext& context);
