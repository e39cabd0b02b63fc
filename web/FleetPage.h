#pragma once
#include "web/FleetRows.h"
#include "web/WebContext.h"

#include <QString>
#include <vector>

// The fleet page (/): a row per asset, most urgent first, as FleetRows gives them.
QString FleetPage(const std::vector<FleetRow>& rows, const FleetFilter& filter,
                  const WebContext& context);
