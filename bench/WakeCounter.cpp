/*
 * Tallies events through an application-wide filter and wake-ups through the event dispatcher's
 * signal. The filter counts by event type and receiver address and keeps a description of each
 * receiver, so the ranking can name receivers without touching them.
 */
#include "bench/WakeCounter.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QMetaEnum>
#include <algorithm>

namespace bench {

namespace {

std::string Describe(const QObject* object) {
    std::string name = object->metaObject()->className();
    if (!object->objectName().isEmpty())
        name += " \"" + object->objectName().toStdString() + "\"";
    if (const QObject* parent = object->parent())
        name += std::string(" of ") + parent->metaObject()->className();
    return name;
}

} // namespace

WakeCounter::WakeCounter() {
    // The application and its dispatcher must exist by now, and the application must outlive this
    // object, whose destructor uses it again.
    QCoreApplication::instance()->installEventFilter(this);
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, this,
            [this] { ++m_wakeups; });
}

WakeCounter::~WakeCounter() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool WakeCounter::eventFilter(QObject* receiver, QEvent* event) {
    // Receivers are named as they are seen: one may be gone by the time the counts are read.
    const auto key = std::make_pair(static_cast<int>(event->type()), receiver);
    // The old count is zero once per kind and receiver; the second test skips receivers already
    // described under another kind.
    if (m_byKindAndReceiver[key]++ == 0 && !m_receiverNames.count(receiver))
        m_receiverNames[receiver] = Describe(receiver);
    // False lets the event go on to its receiver.
    return false;
}

std::vector<std::pair<std::string, long>> WakeCounter::MostFrequent(size_t count) const {
    const QMetaEnum kinds = QMetaEnum::fromType<QEvent::Type>();
    std::vector<std::pair<std::string, long>> events;
    for (const auto& [key, times] : m_byKindAndReceiver) {
        // Null for a type without an enum name: 1001 is shown as "event 1001".
        const char* kind = kinds.valueToKey(key.first);
        events.emplace_back((kind ? std::string(kind) : "event " + std::to_string(key.first)) +
                                " to " + m_receiverNames.at(key.second),
                            times);
    }
    std::sort(events.begin(), events.end(),
              [](const auto& a, const auto& b) { return a.second > b.second; });
    // Asking for 10 of 3 entries gives 3, not 7 blank ones more.
    events.resize(std::min(count, events.size()));
    return events;
}

} // namespace bench
