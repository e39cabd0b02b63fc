#pragma once
#include <QByteArray>

// What the Trend window remembers between sessions (QSettings, organisation and application
// "Kesto": ~/.config/Kesto/Kesto.conf on Linux). Keys:
//   trend/showAtStart   bool   open the Trend window by itself when a run starts
//   trend/darFrom15s    bool   show DAR as R60/R15 besides R60/R30
//   trend/geometry      bytes  the window's size and place
namespace trend_settings {

bool ShowAtStart();
void SetShowAtStart(bool show);
bool DarFrom15s();
void SetDarFrom15s(bool show);
QByteArray Geometry();
void SetGeometry(const QByteArray& geometry);

} // namespace trend_settings
