#pragma once
#include "support/FakeServices.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// CPU time used so far by the calling thread, and by the whole process, in nanoseconds.
std::int64_t ThreadCpuNanos();
std::int64_t ProcessCpuNanos();
// The most resident memory the process has had so far, in KiB.
long PeakResidentKib();
// The middle value (the upper one of the two for an even count); 0 for none.
std::int64_t Median(std::vector<std::int64_t> values);

// The value of `--name N` among the arguments: the fallback when absent, nothing when the value
// is not a whole number from 1 to `most`.
std::optional<long> CountOption(int argc, char** argv, const std::string& name, long fallback,
                                long most);

// The toolkit on the offscreen platform unless the caller chose another one, with numbers read
// and written with a decimal point, as the program has them. Settings and run journals go to a
// folder of the benchmark's own, removed at the end.
class BenchApplication {
public:
    BenchApplication(int& argc, char** argv);

private:
    int& PrepareEnvironment(int& argc);
    QTemporaryDir m_home;
    QApplication m_application;
};

// No message box or file dialog ever waits for an answer (each is counted instead), while the
// clocks are the real ones: taking the time is part of every tick's work.
class BenchServices : public FakeServices {
public:
    BenchServices();
};

} // namespace bench
