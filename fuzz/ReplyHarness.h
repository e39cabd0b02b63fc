#pragma once
#include "engine/InstrumentEngine.h"
#include "engine/SessionState.h"
#include "fuzz/CountingHost.h"
#include "support/MemoryLine.h"
#include "support/PseudoTerminal.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

// Drives the engine's receive step with bytes as if the instrument had sent them, for the reply
// fuzzers and their regression test. The engine runs alone, as kesto-cli runs it: a session, its
// engine and a host that counts what it is told live as long as the harness, and no window is
// involved. The port's line is in memory (the receive step, line assembly and reply
// interpretation run at the speed of the code), or a pseudo-terminal whose far end the harness
// holds (the serial port class on a real terminal).
//
// An input is a header choosing the state the bytes meet, then the bytes of the line:
//   byte 0: the reply kind in force, modulo 91 (0..90)
//   byte 1: the read-back step, modulo 25 (0..24)
//   byte 2: bit 0 interval polling, bit 1 a run in progress, bit 2 the log's Receive option,
//           bit 3 a command-box command pending (its reply is logged), bit 4 the line idle,
//           bits 5-7 the polling interval less one (1..8 seconds)
//   byte 3: the bytes the instrument has sent by each tick, less one (1..200 per tick)
//   byte 4: the ticks the run has lasted, so that its polls fall within a short input
// An input shorter than the header is ignored.
class ReplyHarness {
public:
    static constexpr std::size_t kHeaderSize = 5;
    // Per-input text beyond this is dropped, so that a long run cannot exhaust memory.
    static constexpr std::size_t kMostTextBytes = 1 << 20;

    enum class Line { Memory, PseudoTerminal };

    explicit ReplyHarness(Line line = Line::Memory);

    // Runs one input; returns what went wrong, or an empty text when every invariant held.
    std::string Run(std::span<const std::uint8_t> input);

    const SessionState& State() const { return m_state; }
    // What the engine reported during the last input.
    const CountingHost& Host() const { return m_host; }

private:
    std::string Feed(std::span<const std::uint8_t> input);
    void OpenPortIfClosed();
    void Tick(std::span<const std::uint8_t> bytes);
    // Throws away what the engine has written to the line, so that the line never fills.
    void DrainCommands();
    std::string BrokenInvariant() const;

    // One of the two lines; the other is null. The far end outlives the port.
    std::unique_ptr<PseudoTerminal> m_terminal;
    MemoryLine* m_memory = nullptr; // owned by the session's port
    SessionState m_state;
    CountingHost m_host;
    InstrumentEngine m_engine{m_state, m_host};
};
