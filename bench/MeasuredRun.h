#pragma once
#include "app/KestoDlg.h"
#include "bench/BenchFigures.h"
#include "bench/SteppedInstrument.h"

#include <string>

namespace bench {

// One measurement run at interval 1 s with interval polling on and no measure time, replayed
// tick by tick: the real controller with its window shown, its serial port on a pseudo-terminal
// and the simulated instrument at the far end on a clock stepped 100 ms a tick. Every run has
// its own controller, line and clock, so several can be driven in turns.
class MeasuredRun {
public:
    static constexpr long kTicksPerRecord = 10; // interval 1 s at one tick per 100 ms

    MeasuredRun();

    // OPEN, the identification and read-back chain, then START; false with the reason when the
    // controller did not get there.
    bool Start(std::string& why);
    TickCost Tick();
    // Ticks until `records` records are in the Test panel.
    void GrowTo(long records);
    // Handles what the last tick left for the window (its bytes, its painting), so that none of
    // it is taken into the next tick of another run.
    void Settle();

    long Records() const { return m_ticksSinceStart / kTicksPerRecord; }
    // Whether the controller holds exactly the records ticked for, still measuring.
    bool Consistent(std::string& why) const;
    const CKestoDlg& Dlg() const { return m_dlg; }
    CKestoDlg& Dlg() { return m_dlg; }

private:
    void Exchange() { m_instrument.Exchange(m_now); }

    SteppedInstrument m_instrument;
    CKestoDlg m_dlg;
    sim::Millis m_now{0};
    long m_ticksSinceStart = 0;
};

} // namespace bench
