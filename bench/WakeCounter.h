#pragma once
#include <QObject>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Counts, while it exists, how often the window thread's event loop woke up and every event it
// handed out, by kind and receiver ("Timer to QTimer of CKestoDlg"), so that what keeps a
// program awake can be named.
class WakeCounter : public QObject {
public:
    WakeCounter();
    ~WakeCounter() override;

    long Wakeups() const { return m_wakeups; }
    // The events handed out most often, most first.
    std::vector<std::pair<std::string, long>> MostFrequent(size_t count) const;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    long m_wakeups = 0;
    std::map<std::pair<int, const QObject*>, long> m_byKindAndReceiver;
    std::map<const QObject*, std::string> m_receiverNames;
};

} // namespace bench
