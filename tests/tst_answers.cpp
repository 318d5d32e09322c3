// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The start-up's answers as a Windows user meets them. Started as Explorer
// or a shortcut starts it (no console, no standard streams), the program
// shows its help, its version, a refused argument and a failure to start in
// a message box: the box is found among the windows, its text read, its OK
// button pressed, and the status read. Given standard streams (as QProcess
// gives them), it writes the same text there and shows no box.
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <windows.h>

namespace {

constexpr int BoxTimeoutMs = 60000; // wine's first start of a program
constexpr DWORD EndTimeoutMs = 30000;

QString programPath()
{
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath() +
                                    QStringLiteral("/mandelbrot-vorbel.exe"));
}

QString windowText(HWND window)
{
    wchar_t text[4096] = {};
    GetWindowTextW(window, text, int{sizeof text / sizeof text[0]});
    return QString::fromWCharArray(text);
}

QString className(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, int{sizeof name / sizeof name[0]});
    return QString::fromWCharArray(name);
}

struct Search {
    DWORD process;
    HWND found;
};

// The dialog (a message box's class) that the process shows, if it does.
HWND boxOf(DWORD process)
{
    Search search{process, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto *s = reinterpret_cast<Search *>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == s->process && IsWindowVisible(window) &&
                className(window) == QLatin1String("#32770")) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

struct Box {
    QString title, text;
    HICON icon = nullptr;
    HWND ok = nullptr;
};

Box readBox(HWND box)
{
    Box read;
    read.title = windowText(box);
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        const QString kind = className(child);
        if (kind == QLatin1String("Button"))
            read.ok = child;
        else if (kind == QLatin1String("Static")) {
            if (const auto icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0)))
                read.icon = icon;
            else if (windowText(child).size() > read.text.size())
                read.text = windowText(child);
        }
    }
    return read;
}

} // namespace

class Answers : public QObject
{
    Q_OBJECT

private slots:
    void inBox_data();
    void inBox();
    void onGivenStreams();
};

void Answers::inBox_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("textStart");
    QTest::addColumn<int>("status");

    QTest::newRow("--help") << QStringLiteral("--help")
                            << QStringLiteral("Usage: mandelbrot-vorbel [options]\n") << 0;
    QTest::newRow("--version") << QStringLiteral("-v") << QStringLiteral("mandelbrot-vorbel " PROGRAM_VERSION)
                               << 0;
    QTest::newRow("unknown argument")
        << QStringLiteral("--nosuch")
        << QStringLiteral("mandelbrot-vorbel: unknown argument \"--nosuch\"; see mandelbrot-vorbel --help")
        << 2;
    QTest::newRow("failure to start")
        << QStringLiteral("-platform nosuch") << QStringLiteral("mandelbrot-vorbel: cannot start: ") << 1;
}

void Answers::inBox()
{
    QFETCH(QString, arguments);
    QFETCH(QString, textStart);
    QFETCH(int, status);

    std::wstring command = (u'"' + programPath() + QStringLiteral("\" ") + arguments).toStdWString();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    QVERIFY2(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                            nullptr, &startup, &started),
             qPrintable(qt_error_string(int(GetLastError()))));
    const auto finish = qScopeGuard([&] {
        if (WaitForSingleObject(started.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(started.hProcess, 99);
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
    });

    // Qt tells a platform that it cannot start in a box of its own first,
    // without the reason; the program's own box gives the reason.
    Box read;
    QElapsedTimer waited;
    waited.start();
    while (read.title != QLatin1String("Mandelbrot Vorbel") && waited.elapsed() < BoxTimeoutMs &&
           WaitForSingleObject(started.hProcess, 100) == WAIT_TIMEOUT) {
        if (HWND box = boxOf(started.dwProcessId)) {
            QTest::qWait(200); // the box's controls are filled in as it is shown
            read = readBox(box);
            if (read.title != QLatin1String("Mandelbrot Vorbel") && read.ok != nullptr)
                SendMessageW(read.ok, BM_CLICK, 0, 0);
        }
    }
    QVERIFY2(read.title == QLatin1String("Mandelbrot Vorbel"),
             "the program showed no message box of its own");
    QVERIFY2(read.text.startsWith(textStart.trimmed()), qPrintable(read.text));
    QVERIFY(read.icon != nullptr);
    if (arguments == QLatin1String("--help")) {
        // Only what exists on Windows: no X11 option, no manual page.
        QVERIFY2(read.text.contains(QLatin1String("-qwindowtitle TITLE")), qPrintable(read.text));
        QVERIFY2(!read.text.contains(QLatin1String("-display")), qPrintable(read.text));
        QVERIFY2(!read.text.contains(QLatin1String("(1)")), qPrintable(read.text));
    }

    QVERIFY(read.ok != nullptr);
    SendMessageW(read.ok, BM_CLICK, 0, 0);
    QCOMPARE(WaitForSingleObject(started.hProcess, EndTimeoutMs), DWORD{WAIT_OBJECT_0});
    DWORD ended = 0;
    QVERIFY(GetExitCodeProcess(started.hProcess, &ended));
    QCOMPARE(int(ended), status);
}

void Answers::onGivenStreams()
{
    QProcess program;
    program.start(programPath(), {QStringLiteral("--version")});
    QVERIFY(program.waitForFinished(BoxTimeoutMs));
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(program.readAllStandardOutput().replace('\r', ""),
             QByteArray("mandelbrot-vorbel " PROGRAM_VERSION "\n"));

    program.start(programPath(), {QStringLiteral("--nosuch")});
    QVERIFY(program.waitForFinished(BoxTimeoutMs));
    QCOMPARE(program.exitCode(), 2);
    QCOMPARE(program.readAllStandardError().replace('\r', ""),
             QByteArray("mandelbrot-vorbel: unknown argument \"--nosuch\"; see mandelbrot-vorbel --help\n"));
}

QTEST_GUILESS_MAIN(Answers)
#include "tst_answers.moc"
