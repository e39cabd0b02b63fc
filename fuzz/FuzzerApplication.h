#pragma once

// The Qt application the engine's fuzz targets need (no window: Qt Core only), with numbers read
// with a decimal point whatever the locale, as the program runs them. Made once, before the first
// input.
void StartFuzzerApplication();
