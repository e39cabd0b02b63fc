#pragma once

// The QApplication every fuzz target needs, offscreen and with numbers read with a decimal
// point whatever the locale, as the program runs them. Made once, before the first input.
void StartFuzzerApplication();
