#include "fuzz/ReplyHarness.h"

#include "engine/ReplyKinds.h"
#include "engine/ReplyToken.h"
#include "engine/SendKinds.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

constexpr int kReadbackSteps = 25; // the read-back step counts 0 to 24
constexpr std::size_t kMostBytesPerTick = 200;

bool IsTokenCharacter(char c) {
    return c == '+' || c == '-' || c == ':' || c == '*' || c == '.' || c == ',' || c == ' ' ||
           (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

} // namespace

ReplyHarness::ReplyHarness(Line line) {
    if (line == Line::PseudoTerminal) {
        m_terminal = std::make_unique<PseudoTerminal>();
        m_state.m_strPort = m_terminal->slavePath();
    } else {
        auto memory = std::make_unique<MemoryLine>();
        m_memory = memory.get();
        m_state.m_pCom = std::make_unique<SAPICOM>(std::move(memory));
    }
    OpenPortIfClosed();
}

void ReplyHarness::OpenPortIfClosed() {
    if (!m_state.m_pCom->IsOpen() && !m_engine.OpenConnection())
        throw std::runtime_error("the engine cannot open its line");
}

std::string ReplyHarness::Run(std::span<const std::uint8_t> input) {
    m_host.ForgetReports();
    return Feed(input);
}

std::string ReplyHarness::Feed(std::span<const std::uint8_t> input) {
    if (input.size() < kHeaderSize)
        return {};
    // The identity check or the start-up watchdog of the previous input may have closed it.
    OpenPortIfClosed();
    const std::uint8_t flags = input[2];
    m_state.m_nExpect = static_cast<std::uint8_t>(input[0] % (kReplyKindCount + 1));
    m_state.m_nReadbackStep = input[1] % kReadbackSteps;
    m_state.m_bIntervalEnable = flags & 1;
    m_state.m_bMeasuring = (flags >> 1) & 1;
    m_state.m_bReceive = (flags >> 2) & 1;
    m_state.m_nSendKind = (flags & 8) ? SendKind::Operator : SendKind::Cycle;
    m_state.m_bReplyDone = (flags >> 4) & 1;
    m_state.m_nInterval = 1 + (flags >> 5);
    m_state.m_nTicks = input[4];
    // Every input starts from an empty line and empty panels, so that a finding replays alone.
    m_state.m_nRxLen = 0;
    m_state.m_strTestText.clear();
    m_state.m_strLog.clear();

    const std::size_t perTick = 1 + input[3] % kMostBytesPerTick;
    std::span<const std::uint8_t> bytes = input.subspan(kHeaderSize);
    do {
        const std::size_t count = std::min(perTick, bytes.size());
        Tick(bytes.first(count));
        bytes = bytes.subspan(count);
        if (std::string problem = BrokenInvariant(); !problem.empty())
            return problem;
    } while (!bytes.empty());
    // What the event loop would do between ticks, so that posted work does not pile up.
    QCoreApplication::sendPostedEvents();
    return {};
}

void ReplyHarness::Tick(std::span<const std::uint8_t> bytes) {
    OpenPortIfClosed();
    const std::string_view sent(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (m_terminal)
        m_terminal->deliver(sent);
    else
        m_memory->deliver(sent);
    m_engine.ReceiveTick();
    DrainCommands();
    if (m_state.m_strTestText.size() > kMostTextBytes)
        m_state.m_strTestText.clear();
    if (m_state.m_strLog.size() > kMostTextBytes)
        m_state.m_strLog.clear();
}

void ReplyHarness::DrainCommands() {
    if (!m_terminal) {
        m_memory->takeWritten();
        return;
    }
    while (m_terminal->hasInput())
        m_terminal->receive(1);
}

std::string ReplyHarness::BrokenInvariant() const {
    // Between ticks a line in assembly keeps one place free for its end.
    if (m_state.m_nRxLen < 0 || m_state.m_nRxLen >= static_cast<int>(sizeof m_state.m_rxLine))
        return "line length out of the line buffer: " + std::to_string(m_state.m_nRxLen);
    const char* tokenEnd =
        static_cast<const char*>(std::memchr(m_state.m_szToken, '\0', sizeof m_state.m_szToken));
    if (tokenEnd == nullptr)
        return "token not NUL-terminated within its buffer";
    if (!std::all_of(m_state.m_szToken, tokenEnd, IsTokenCharacter))
        return std::string("token holds a character a reply never leaves in it: ") +
               m_state.m_szToken;
    const std::uint8_t type = m_state.m_nTokType;
    if (type != kTokenText && type != kTokenInteger && type != kTokenDecimal &&
        type != kTokenExponent && type != kTokenEmpty)
        return "unknown token type " + std::to_string(type);
    if ((type == kTokenEmpty) != (tokenEnd == m_state.m_szToken))
        return "token type and emptiness disagree";
    if (m_state.m_nExpect > ReplyKind::None)
        return "reply kind out of range: " + std::to_string(m_state.m_nExpect);
    if (m_state.m_nReadbackStep < 0 || m_state.m_nReadbackStep >= kReadbackSteps)
        return "read-back step out of range: " + std::to_string(m_state.m_nReadbackStep);
    if (m_state.m_bMeasuring > 1 || m_state.m_bReplyDone > 1)
        return "a flag holds neither 0 nor 1";
    // A receive tick on a closed port would read nothing and send into nowhere; an open port
    // without them would never be read.
    if (m_host.TimerRunning(InstrumentEngine::kReceiveTimer) != m_state.m_pCom->IsOpen())
        return "the receive ticks do not run exactly while the port is open";
    // Every record line ends with CR LF, so the panel's text does too.
    const std::string& test = m_state.m_strTestText;
    if (!test.empty() && !test.ends_with("\r\n"))
        return "the Test panel's text does not end with a line end";
    return {};
}
