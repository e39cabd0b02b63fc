/*
 * Hands a run's stored records and polling interval to the analysis.
 */
#include "engine/RunData.h"

RunFigures Run::Figures() const {
    return FiguresOfRecords(records, interval);
}
