#pragma once
#include "bench/BenchFigures.h"
#include "support/FakeServices.h"

#include <QApplication>
#include <QTemporaryDir>

namespace bench {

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
