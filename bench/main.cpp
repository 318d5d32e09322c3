// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Benchmarks of the program against its floors. Every figure is a ratio of
// two things measured side by side in one run, or a time held against the
// pace the program is meant to keep, since the machine is shared and noisy;
// the absolute times stand beside them.
//
// The program is measured from outside: started on a virtual X display of
// the benchmark's own, driven by XTest pointer events, watched through the
// pixels of the screen and through /proc. The figures are taken once on every
// processor this process may use and once on two of them, where the program,
// its X server and the reference window are held to two processors as a
// two-core machine would hold them.
#include "bench/display.h"
#include "bench/measure.h"
#include "bench/picturespeed.h"
#include "bench/process.h"
#include "bench/reference.h"
#include "bench/stats.h"
#include "pictures/setpictures.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace bench;

constexpr char ProgramTitle[] = "Mandelbrot Vorbel - dal sito " SITE_ADDRESS;

struct Options {
    std::string output;
    std::string program = PROGRAM_PATH;
    std::string reference = REFERENCE_PATH;
    int starts = 12;  // of each program
    int presses = 30; // presses during pauses
    int rounds = 30;  // of each way to make the pictures
    bool allCpus = true;
    bool twoCpus = true;
};

void usage()
{
    std::cerr << "usage: mandel-bench [--output FILE] [--program PATH] [--reference PATH]\n"
                 "                    [--starts N] [--presses N] [--rounds N] [--cpus all|two|both]\n"
                 "  --starts   starts of the program and of each reference window (12)\n"
                 "  --presses  presses during the pauses of the second walk (30)\n"
                 "  --rounds   rounds of making the set pictures both ways (30)\n"
                 "  --cpus     every allowed processor, the first two of them, or both (both)\n";
}

Options parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage();
            std::exit(0);
        }
        if (i + 1 >= argc) {
            usage();
            std::exit(2);
        }
        const std::string value = argv[++i];
        if (arg == "--output")
            o.output = value;
        else if (arg == "--program")
            o.program = value;
        else if (arg == "--reference")
            o.reference = value;
        else if (arg == "--starts")
            o.starts = std::stoi(value);
        else if (arg == "--presses")
            o.presses = std::stoi(value);
        else if (arg == "--rounds")
            o.rounds = std::stoi(value);
        else if (arg == "--cpus" && (value == "all" || value == "two" || value == "both")) {
            o.allCpus = value != "two";
            o.twoCpus = value != "all";
        } else {
            usage();
            std::exit(2);
        }
    }
    return o;
}

// The subjects of the start-up runs, in this order.
enum StartupSubject { Program, Bare, BareWithText };

struct Figures {
    std::string label;
    std::vector<StartupFigures> startup; // by StartupSubject
    WalkFigures walk;
    PictureSpeed pictures;
    std::uintmax_t programPrinted = 0; // bytes the program wrote to its terminal
};

QImage rgb32(const QImage &image) { return image.convertToFormat(QImage::Format_RGB32); }

std::string format(const char *pattern, auto... values)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern, values...);
    return buffer;
}

class TempDir
{
public:
    TempDir()
    {
        char pattern[] = "/tmp/mandel-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            throw std::runtime_error("cannot make a temporary directory");
        m_path = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::string &path() const { return m_path; }

private:
    std::string m_path;
};

std::vector<int> complement(const std::vector<int> &all, const std::vector<int> &taken)
{
    std::vector<int> rest;
    for (const int cpu : all)
        if (std::find(taken.begin(), taken.end(), cpu) == taken.end())
            rest.push_back(cpu);
    return rest;
}

Figures measure(const Options &o, const std::string &label, const std::vector<int> &cpus,
                const std::vector<int> &allCpus, const std::vector<const Subject *> &subjects,
                const std::string &workDir)
{
    Figures f;
    f.label = label;
    std::cerr << "measuring on " << label << " ..." << std::endl;
    // The benchmark's own polling keeps off the processors it measures on,
    // where there are others.
    const std::vector<int> rest = complement(allCpus, cpus);
    if (!cpus.empty() && !rest.empty())
        setCpus(rest);

    const std::string logDir = workDir + "/logs-" + std::to_string(cpus.size());
    std::filesystem::create_directory(logDir);
    VirtualDisplay display(cpus, workDir + "/xvfb.log");
    Session session{display, cpus, workDir + "/runtime", logDir};

    std::cerr << "  start-up, " << o.starts << " starts of each of " << subjects.size() << " programs ..."
              << std::endl;
    f.startup = measureStartup(session, subjects, o.starts);
    std::cerr << "  two walks of about 20 s ..." << std::endl;
    f.walk = measureWalks(session, *subjects[Program], o.presses);
    setCpus(allCpus);
    std::cerr << "  set pictures, " << o.rounds << " rounds ..." << std::endl;
    f.pictures = measurePictureSpeed(o.rounds, cpus);
    f.programPrinted = std::filesystem::file_size(logFileOf(session, *subjects[Program]));
    return f;
}

struct Cell {
    std::string text;
    bool holds = false;
};

std::string verdict(const Cell &c) { return c.text + (c.holds ? "  [ok]" : "  [MISSED]"); }

double startSeconds(const Figures &f, StartupSubject s) { return median(f.startup[s].seconds); }
double startPeakMiB(const Figures &f, StartupSubject s) { return median(f.startup[s].peakMiB); }

// The median of the rounds' ratios: a round starts every subject once, close
// together, so a slow spell of the machine weighs on both sides of a ratio.
double startRatio(const Figures &f, StartupSubject s, StartupSubject reference)
{
    std::vector<double> ratios;
    const auto &a = f.startup[s].seconds;
    const auto &b = f.startup[reference].seconds;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        ratios.push_back(a[i] / b[i]);
    return median(ratios);
}

Cell startupCell(const Figures &f)
{
    const double ratio = startRatio(f, Program, Bare);
    return {format("%.2f x (%.0f ms vs %.0f ms)", ratio, startSeconds(f, Program) * 1e3,
                   startSeconds(f, Bare) * 1e3),
            ratio <= 1.10};
}

Cell picturesCell(const Figures &f)
{
    const PictureSpeed &s = f.pictures;
    return {format("%.1f x faster (%.2f ms vs %.2f ms), %s", s.speedUp, s.programSeconds * 1e3,
                   s.scalarSeconds * 1e3, s.identical ? "bit-identical" : "OUTPUT DIFFERS"),
            s.speedUp >= 4.0 && s.identical};
}

Cell cpuCell(const Figures &f)
{
    const double share = f.walk.cpuSeconds / f.walk.wallSeconds;
    return {format("%.2f %% (%.3f s CPU in %.1f s)", share * 100.0, f.walk.cpuSeconds, f.walk.wallSeconds),
            share < 0.01};
}

Cell periodCell(const Figures &f)
{
    const double m = median(f.walk.periods), worst = maximum(f.walk.periods);
    const bool complete = f.walk.periods.size() == 99 && f.walk.outcomeShown;
    std::string text =
        format("median %.1f ms, max %.1f ms, %zu steps", m * 1e3, worst * 1e3, f.walk.periods.size());
    if (!f.walk.outcomeShown)
        text += ", NO OUTCOME SHOWN";
    return {text, complete && std::abs(m - 0.2) <= 0.002 && worst <= 0.25};
}

Cell latencyCell(const Figures &f)
{
    const auto &l = f.walk.pressLatencies;
    const std::size_t total = l.size() + static_cast<std::size_t>(f.walk.pressesWithoutMark);
    const double m = median(l);
    return {
        format("median %.2f ms, max %.2f ms, %zu of %zu marked", m * 1e3, maximum(l) * 1e3, l.size(), total),
        !l.empty() && m < 0.005 && f.walk.pressesWithoutMark == 0};
}

Cell memoryCell(const Figures &f)
{
    const double r = startPeakMiB(f, Bare);
    const double ratio = f.walk.peakMiB / r;
    return {format("%.2f x (%.1f MiB vs %.1f MiB)", ratio, f.walk.peakMiB, r), ratio <= 1.15};
}

std::string table(const Options &o, const std::vector<Figures> &all, int cpuCount)
{
    struct Row {
        std::string figure, comparedWith, target;
        Cell (*cell)(const Figures &);
    };
    const std::vector<Row> rows = {
        {"start-up: process start to the first frame with both pictures (Xvfb)",
         format("bare Qt Widgets window with two images of the same sizes, started by turns, %d starts each; "
                "median of the rounds' ratios, median times",
                o.starts),
         "at most 1.10 x", startupCell},
        {"the two set pictures produced from the rules",
         format("plain loop of escapeCount per sample on one thread, same run, %d rounds, medians", o.rounds),
         "at least 4 x faster, bit-identical", picturesCell},
        {"CPU used during a 99-step walk", "the walk's wall time", "under 1 % of one core", cpuCell},
        {"step period of the walk", "0.2 s", "median within 2 ms, no step over 0.25 s while idle",
         periodCell},
        {"latency of a press during a pause (event to mark on the canvas)",
         format("%d presses, one a pause", o.presses), "median under 5 ms", latencyCell},
        {"peak memory (VmHWM) of the program after a walk", "the bare window once shown (median)",
         "at most 1.15 x", memoryCell},
    };

    std::ostringstream out;
    char when[64];
    const std::time_t t = std::time(nullptr);
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M UTC", std::gmtime(&t));
    out << "Mandelbrot Vorbel benchmarks, " << when << ", " << cpuCount << " processors available\n\n";
    out << "| figure | compared with | target |";
    for (const Figures &f : all)
        out << ' ' << f.label << " |";
    out << "\n|---|---|---|";
    for (std::size_t i = 0; i < all.size(); ++i)
        out << "---|";
    out << '\n';
    for (const Row &row : rows) {
        out << "| " << row.figure << " | " << row.comparedWith << " | " << row.target << " |";
        for (const Figures &f : all)
            out << ' ' << verdict(row.cell(f)) << " |";
        out << '\n';
    }
    out << '\n';
    out << "What showing text costs by itself: the bare window with one line of text (QLabel, default "
           "font),\n"
           "started by turns with the two above.\n";
    for (const Figures &f : all) {
        out << "  " << f.label << ": "
            << format("starts in %.0f ms, program %.2f x of it; peaks at %.1f MiB, program after a walk %.2f "
                      "x of it, "
                      "program once shown %.1f MiB",
                      startSeconds(f, BareWithText) * 1e3, startRatio(f, Program, BareWithText),
                      startPeakMiB(f, BareWithText), f.walk.peakMiB / startPeakMiB(f, BareWithText),
                      startPeakMiB(f, Program))
            << '\n';
    }
    for (const Figures &f : all) {
        out << "  " << f.label << ": walk outcome " << (f.walk.outcomeShown ? "shown" : "NOT shown")
            << "; the program printed " << f.programPrinted << " bytes to its terminal\n";
    }
    return out.str();
}

} // namespace

int main(int argc, char **argv)
{
    const Options o = parse(argc, argv);
    try {
        TempDir work;
        mkdir((work.path() + "/runtime").c_str(), 0700);

        const mandel::SampleCounts samples;
        const Subject program{{o.program},
                              ProgramTitle,
                              rgb32(mandel::colourSetPicture(samples)),
                              rgb32(mandel::greySetPicture(samples))};
        const Subject bare{
            {o.reference}, ReferenceTitle, rgb32(referenceColourPicture()), rgb32(referenceGreyPicture())};
        Subject bareWithText = bare;
        bareWithText.command.push_back("--text");
        const std::vector<const Subject *> subjects = {&program, &bare, &bareWithText};

        const std::vector<int> cpus = allowedCpus();
        std::vector<Figures> figures;
        if (o.allCpus)
            figures.push_back(
                measure(o, format("all %zu cpus", cpus.size()), {}, cpus, subjects, work.path()));
        if (o.twoCpus && cpus.size() > 2) {
            const std::vector<int> two = {cpus[0], cpus[1]};
            figures.push_back(measure(o, format("2 cpus (taskset -c %d,%d)", two[0], two[1]), two, cpus,
                                      subjects, work.path()));
        }
        const std::string result = table(o, figures, static_cast<int>(cpus.size()));
        std::cout << result << std::flush;
        if (!o.output.empty()) {
            std::ofstream file(o.output);
            file << result;
            if (!file)
                throw std::runtime_error("cannot write " + o.output);
        }
    } catch (const std::exception &e) {
        std::cerr << "mandel-bench: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
