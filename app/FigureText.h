#pragma once
#include "history/RatioText.h"

#include <QString>
#include <cstdint>
#include <optional>

// Figures of a test as the History window and the reports write them; "—" for a figure that is
// not known.
QString NoFigure();
QString OhmsFigure(const std::optional<double>& ohms);
// A PI or DAR (RatioText), or a ratio judged against one limit.
QString RatioFigure(const std::optional<double>& ratio, const RatioScale& scale);
QString RatioFigure(const std::optional<double>& ratio, double limit);
// "+12.3 %", "−40.0 %"
QString PercentFigure(const std::optional<double>& percent);
// The number and its unit, "21.5 °C", "1000 V".
QString UnitFigure(const std::optional<double>& value, const QString& unit);
// Local date and time, "2025-03-04 10:15", or the date alone.
QString DateTimeFigure(std::int64_t wallMs);
QString DateFigure(std::int64_t wallMs);
