#pragma once
#include "framework/DialogTemplate.h"

#include <string>

// The main window (template 102) and the About box (template 100).
const framework::DialogTemplate& MainWindowTemplate();
const framework::DialogTemplate& AboutBoxTemplate();

// String 101: the About item of the window menu.
std::string AboutItemText();
