#pragma once

// Counts the receive ticks since the instrument last sent a byte while it is asked its state
// every second (during a run, and while its stop state is awaited): two such seconds without a
// byte mean it no longer answers, slow replies (held back under a second) and all.
class SilenceWatch {
public:
    static constexpr int kSilentTicks = 20;

    // On a tick while the state is asked; true once more than kSilentTicks ticks went by
    // without a byte.
    bool Silent(int receivedBytes) {
        if (receivedBytes != m_bytes) {
            m_bytes = receivedBytes;
            m_ticks = 0;
            return false;
        }
        return ++m_ticks > kSilentTicks;
    }
    // The count begins anew (a run begins, the stop state is awaited).
    void Restart(int receivedBytes) {
        m_bytes = receivedBytes;
        m_ticks = 0;
    }

private:
    int m_bytes = 0;
    int m_ticks = 0;
};
