// Entry point of vexa_bench: Google Benchmark's console output, followed by a Markdown summary
// (cost per sample, real-time factor, memory) ready for the README.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#if __has_include(<JuceHeader.h>)
 #include <JuceHeader.h>
 // VEXA_BENCH_WITH_PLUGIN is defined only when JuceHeader.h can be included; main then gives the
 // run a temporary HOME and a framework instance, and the processor benchmark files take part.
 #define VEXA_BENCH_WITH_PLUGIN 1
#endif

namespace
{
// Returns whatever follows the first "model name" line's colon and the single space after it
// (colon + 2), so "model name\t: X" yields "X". A missing file or no such line gives "unknown
// CPU".
std::string cpuModel()
{
    std::ifstream cpuinfo ("/proc/cpuinfo");
    std::string line;
    while (std::getline (cpuinfo, line))
        if (line.rfind ("model name", 0) == 0)
            if (const auto colon = line.find (':'); colon != std::string::npos)
                return line.substr (colon + 2);
    return "unknown CPU";
}

// Keeps Google Benchmark's normal console output and, for each benchmark, saves one row that
// Finalize prints as Markdown tables.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    // Called once per benchmark with all its runs; the RT_Iteration test drops the aggregate rows
    // (mean, median and so on) that repetitions add.
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        // With repetitions, the fastest one: other work on the machine only ever adds time.
        const Run* best = nullptr;
        for (const auto& run : runs)
            if (! run.error_occurred && run.run_type == Run::RT_Iteration
                && (best == nullptr || counter (run, "ns_per_sample") < counter (*best, "ns_per_sample")))
                best = &run;

        // The display hand-off: the repetition with the shortest longest block.
        const Run* calmest = nullptr;
        // A run counts as a display hand-off run only if it reports max_wait_us: counter() returns
        // -1.0 for an absent counter, so the >= 0.0 test separates these benchmarks from the rest.
        for (const auto& run : runs)
            if (! run.error_occurred && run.run_type == Run::RT_Iteration && counter (run, "max_wait_us") >= 0.0
                && (calmest == nullptr || counter (run, "block_max_us") < counter (*calmest, "block_max_us")))
                calmest = &run;

        // A hand-off benchmark fills only the second table.
        if (calmest != nullptr)
            waitRows.push_back ({ calmest->run_name.function_name, counter (*calmest, "max_wait_us"),
                                  counter (*calmest, "deferred"), (double) calmest->iterations,
                                  counter (*calmest, "copy_mean_us"), counter (*calmest, "copy_max_us"),
                                  counter (*calmest, "block_p999_us"), counter (*calmest, "block_max_us") });

        // Every other benchmark fills the main table. Its name gets "/" plus the arguments when
        // there are any.
        if (best != nullptr && calmest == nullptr)
            rows.push_back ({ best->run_name.function_name + (best->run_name.args.empty() ? "" : "/" + best->run_name.args),
                              counter (*best, "ns_per_sample"), counter (*best, "x_realtime"), counter (*best, "MiB"),
                              counter (*best, "last_over_first"), counter (*best, "slowest_of_alone") });
    }

    // Runs once after every benchmark has finished, so the tables hold all collected rows.
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto& out = GetOutputStream();
        // The compiler and build text is fixed here, apart from the __VERSION__ string the
        // compiler supplies.
        out << "\nMachine: " << cpuModel() << ", " << benchmark::CPUInfo::Get().num_cpus
            << " cores; one core per instance; GCC " << __VERSION__ << ", Release build\n\n";
        out << "| benchmark | ns / sample | x real time | MiB | last min / first min | slowest / alone |\n"
               "|---|---:|---:|---:|---:|---:|\n";

        // A counter a benchmark does not report arrives as -1.0 and prints as an empty cell, so
        // memory rows leave the speed columns blank and speed rows leave MiB blank.
        for (const auto& row : rows)
            out << "| " << row.name << " | " << number (row.nsPerSample, 1) << " | " << number (row.realTime, 0)
                << " | " << number (row.mebibytes, 1) << " | " << number (row.ratio, 2) << " | "
                << number (row.ofAlone, 2) << " |\n";

        // The second table appears only if at least one hand-off benchmark ran.
        if (! waitRows.empty())
        {
            out << "\n| display hand-off | audio thread's longest wait us | blocks that left it to a later block"
                   " | window's copy per tick, mean us | longest us | block 99.9th percentile us | longest us |\n"
                   "|---|---:|---:|---:|---:|---:|---:|\n";
            for (const auto& row : waitRows)
                out << "| " << row.name << " | " << number (row.longestWait, 1) << " | " << number (row.deferred, 0) << " of "
                    << number (row.blocks, 0) << " | " << number (row.copyMean, 1) << " | " << number (row.copyMax, 1)
                    << " | " << number (row.blockP999, 1) << " | " << number (row.blockMax, 1) << " |\n";
        }
        out.flush();
    }

private:
    struct Row
    {
        std::string name;
        double nsPerSample, realTime, mebibytes, ratio, ofAlone;
    };

    // -1.0 marks a missing counter; number() relies on that sign to print nothing.
    static double counter (const Run& run, const char* name)
    {
        const auto found = run.counters.find (name);
        return found == run.counters.end() ? -1.0 : found->second.value;
    }

    // Fixed-point with the given decimals: number(12.345, 1) gives "12.3". Any negative value
    // gives an empty string.
    static std::string number (double value, int decimals)
    {
        if (value < 0.0)
            return "";
        std::ostringstream text;
        text << std::fixed << std::setprecision (decimals) << value;
        return text.str();
    }

    struct WaitRow
    {
        std::string name;
        double longestWait, deferred, blocks, copyMean, copyMax, blockP999, blockMax;
    };

    std::vector<Row> rows;
    std::vector<WaitRow> waitRows;
};
} // namespace

int main (int argc, char** argv)
{
#if VEXA_BENCH_WITH_PLUGIN
    // The processor creates its preset folders under HOME: keep the user's folders untouched.
    auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile ("vexa-bench-home", "", false);
    // The directory is new (getNonexistentChildFile), so nothing of the user's is reused or
    // overwritten.
    home.createDirectory();
    // The final 1 overwrites an existing HOME.
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    // Removed so configuration paths derived from it cannot point back at the user's folders.
    unsetenv ("XDG_CONFIG_HOME");
    // Lives until main returns, covering every benchmark run.
    juce::ScopedJuceInitialiser_GUI framework;
#endif

    benchmark::Initialize (&argc, argv);
    // Initialize has already removed the flags it understands; anything left over ends the program
    // with status 1 before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();

#if VEXA_BENCH_WITH_PLUGIN
    // Removes the temporary home with whatever the processor created inside it.
    home.deleteRecursively();
#endif
    return 0;
}
