#pragma once
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What every benchmark measures with and prints, without any widget: the benchmarks of the
// engine alone link this and not the window.
namespace bench {

// CPU time used so far by the calling thread, and by the whole process, in nanoseconds.
std::int64_t ThreadCpuNanos();
std::int64_t ProcessCpuNanos();
// The most resident memory the process has had so far, and what it has now, in KiB.
long PeakResidentKib();
long ResidentKib();
// A field of /proc/PID/status in KiB (VmRSS:, VmHWM:), of this process for pid 0; 0 when it is
// not there.
long StatusKib(int pid, const std::string& key);
// The CPU time another process has used so far, user and system, in seconds; 0 when it is not
// there.
double ProcessCpuSecondsOf(int pid);
// The CPU time each thread of another process has used so far, in seconds, by thread id, with
// the thread's name; empty when the process is not there.
struct ThreadCpu {
    std::string name;
    double seconds = 0;
};
std::map<int, ThreadCpu> ThreadCpuOf(int pid);
// The thread that used the most CPU between two readings of ThreadCpuOf, with its seconds then.
ThreadCpu BusiestThread(const std::map<int, ThreadCpu>& before,
                        const std::map<int, ThreadCpu>& after);
// Voluntary context switches of all the process's threads so far, those that have ended
// included: each one is a thread going to sleep, so between two readings they count how often
// the process woke up.
long VoluntarySwitches();

// The CPU one tick took on the program's thread: the events that came before it (bytes from
// the line, for the window its painting), then the tick itself.
struct TickCost {
    std::int64_t tickNanos;
    std::int64_t eventNanos;
    bool addedRecord; // the tick took a result and added it as a record
};

// The middle value (the upper one of the two for an even count); 0 for none.
std::int64_t Median(std::vector<std::int64_t> values);
// The value at `fraction` (0 to 1) of the sorted values, by nearest rank; 0 for none.
double Quantile(std::vector<double> values, double fraction);

// The value of `--name N` among the arguments: the fallback when absent, nothing when the value
// is not a whole number from 1 to `most`.
std::optional<long> CountOption(int argc, char** argv, const std::string& name, long fallback,
                                long most);
// Whether the flag `--name` is among the arguments.
bool FlagOption(int argc, char** argv, const std::string& name);
// The text after `--name` among the arguments: the fallback when absent, nothing when the
// value is missing.
std::optional<std::string> TextOption(int argc, char** argv, const std::string& name,
                                      const std::string& fallback);

// An option a benchmark takes: `--name`, followed by a value or not.
struct OptionName {
    const char* name;
    bool takesValue;
};
// Whether the benchmark runs with these arguments: 0 after printing `help` on standard output
// for --help; 2 after saying which argument is not among `options` (or lacks its value), with
// the first paragraph of `help`, its usage, on standard error; nothing when it may run. The values
// themselves are read by the functions above.
std::optional<int> HelpOrUsageError(int argc, char** argv, const char* help,
                                    std::initializer_list<OptionName> options);
// 2, after saying `why` with the first paragraph of `help`, its usage, on standard error.
int UsageError(const char* help,
               const std::string& why = "a value is not a whole number in its range");

// What a benchmark prints: a table (Markdown, so that it can go into the README as it is), then
// one line of name=value pairs, the same names in the same order every run, so that two runs
// line up with `paste`.
class Report {
public:
    explicit Report(std::string benchmark);

    void Row(std::string figure, std::string value, std::string goal = {});
    void Value(const std::string& name, double value, int decimals);
    void Print() const;

private:
    struct Line {
        std::string figure, value, goal;
    };
    std::vector<Line> m_rows;
    std::string m_summary;
};

// A count with thousands separated by commas: 100,000.
std::string Grouped(long count);

} // namespace bench
