// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The program as a command: the options it answers and the arguments it
// refuses, with a display and without; Qt's options that it takes; the
// states a user may start it in (standard streams closed or broken, a
// locale that is not UTF-8, a signal ignored by nohup or the shell); the
// signals that end it; and the ways a start can fail before the window
// shows, each of which ends with status 1 and one line rather than an abort.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int RunTimeoutMs = 20000;
constexpr int ServerStartTimeoutMs = 20000;
constexpr char Program[] = "mandelbrot-vorbel: ";
constexpr char CannotStart[] = "mandelbrot-vorbel: cannot start: ";
constexpr char NoDisplay[] =
    "mandelbrot-vorbel: cannot start: no display: neither DISPLAY nor WAYLAND_DISPLAY "
    "is set; start it in a desktop session, or over ssh with X forwarding (ssh -X)\n";
// What the X library may write itself ahead of the program's line when the
// server refuses the connection: the server's reason and an empty line.
constexpr qsizetype MostForeignLines = 2;
// A line that a terminal shows on two or three rows, and no more.
constexpr qsizetype MostLineLength = 300;
// The request that opens an X connection, which a client sends before it
// waits for the server's answer.
constexpr std::size_t XSetupRequestBytes = 12;

// One record of an X authority file that matches every display: the server
// reads it with -auth, and a client that names it in XAUTHORITY gets in.
QByteArray authorityRecord(const QByteArray &cookie)
{
    QByteArray record("\xff\xff", 2); // FamilyWild
    for (const QByteArray &field : {QByteArray(), QByteArray(), QByteArray("MIT-MAGIC-COOKIE-1"), cookie}) {
        record += static_cast<char>(field.size() >> 8);
        record += static_cast<char>(field.size() & 0xff);
        record += field;
    }
    return record;
}

// Whether `signal` is in the mask of `pid` that /proc/PID/status shows on
// the line starting with `mask` ("SigCgt:" caught, "SigIgn:" ignored).
bool inSignalMask(qint64 pid, const char *mask, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(mask))
            return (line.mid(qstrlen(mask)).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

// What a descriptor of `pid` is open on.
QString openOn(qint64 pid, int fd)
{
    return QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/%2").arg(pid).arg(fd));
}

// The state of the standard streams that the program is started with.
enum class Streams {
    AsGiven,
    OutAndErrClosed,
    AllClosed,
    ErrBrokenPipe, // a pipe whose reader has gone
};

// An X display that takes a connection and never answers, as a stopped X
// server does: display n listens on TCP port 6000 + n of this machine.
class SilentDisplay
{
public:
    SilentDisplay()
    {
        constexpr int XPortBase = 6000;
        for (int display = 150; display < 200 && m_display < 0; ++display) {
            m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<std::uint16_t>(XPortBase + display));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::bind(m_listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
                ::listen(m_listener, 1) == 0)
                m_display = display;
            else
                ::close(std::exchange(m_listener, -1));
        }
    }
    ~SilentDisplay()
    {
        for (const int fd : {m_client, m_listener})
            if (fd >= 0)
                ::close(fd);
    }
    SilentDisplay(const SilentDisplay &) = delete;
    SilentDisplay &operator=(const SilentDisplay &) = delete;

    // DISPLAY for it, or nothing where no display number was free.
    QString name() const { return m_display < 0 ? QString() : QStringLiteral("127.0.0.1:%1").arg(m_display); }

    // Takes the connection and reads the client's first request, after
    // which the client waits for an answer; false if none came in time.
    bool takeClient(int timeoutMs)
    {
        pollfd waiting{m_listener, POLLIN, 0};
        if (::poll(&waiting, 1, timeoutMs) != 1)
            return false;
        m_client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        std::array<char, XSetupRequestBytes> request{};
        std::size_t got = 0;
        waiting = {m_client, POLLIN, 0};
        while (got < request.size() && ::poll(&waiting, 1, timeoutMs) == 1) {
            const ssize_t read = ::recv(m_client, request.data() + got, request.size() - got, 0);
            if (read <= 0)
                return false;
            got += static_cast<std::size_t>(read);
        }
        return got == request.size();
    }

private:
    int m_listener = -1;
    int m_client = -1;
    int m_display = -1;
};

} // namespace

Q_DECLARE_METATYPE(Streams)

class TestStartup : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    QProcess m_server; // an X server that only takes clients with its cookie
    QString m_display;

    QString path(const QString &name) const { return m_folder.filePath(name); }

    // The environment of a run: none of ours that chooses a display, a
    // platform or what Qt prints, a runtime folder of its own, and then
    // `changes`: "NAME=value" sets, "NAME" removes. $DISPLAY and $AUTH in a
    // value stand for the test's X server and the file that lets one in.
    QProcessEnvironment environment(const QStringList &changes) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name :
             {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM", "QT_QPA_PLATFORM_PLUGIN_PATH",
              "QT_LOGGING_RULES", "QT_MESSAGE_PATTERN", "QT_FATAL_WARNINGS", "QT_FATAL_CRITICALS",
              "QT_DEBUG_PLUGINS", "QT_SCALE_FACTOR"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
        for (QString change : changes) {
            change.replace(QStringLiteral("$DISPLAY"), m_display);
            change.replace(QStringLiteral("$AUTH"), path(QStringLiteral("authority")));
            const qsizetype split = change.indexOf(u'=');
            if (split < 0)
                env.remove(change);
            else
                env.insert(change.left(split), change.mid(split + 1));
        }
        return env;
    }

    struct Run {
        QProcess::ExitStatus exitStatus = QProcess::CrashExit;
        int status = -1;
        QString out;
        QString err;
    };

    // Starts the program with `streams`, as a shell would start it: SIGPIPE
    // and the ending signals as the system gives them, not as the test has
    // them, except `ignored`, which is ignored as nohup or a shell's
    // background job ignores it.
    void start(QProcess &program, const QStringList &arguments, const QStringList &changes, Streams streams,
               int ignored = 0)
    {
        program.setProcessEnvironment(environment(changes));
        program.setStandardInputFile(QProcess::nullDevice());
        int broken[2] = {-1, -1};
        if (streams == Streams::ErrBrokenPipe)
            QVERIFY(::pipe2(broken, O_CLOEXEC) == 0);
        program.setChildProcessModifier([streams, ignored, writeEnd = broken[1]] {
            for (const int signal : {SIGPIPE, SIGTERM, SIGINT, SIGHUP})
                std::signal(signal, signal == ignored ? SIG_IGN : SIG_DFL);
            switch (streams) {
            case Streams::AsGiven:
                break;
            case Streams::AllClosed:
                ::close(STDIN_FILENO);
                [[fallthrough]];
            case Streams::OutAndErrClosed:
                ::close(STDOUT_FILENO);
                ::close(STDERR_FILENO);
                break;
            case Streams::ErrBrokenPipe:
                ::dup2(writeEnd, STDERR_FILENO);
                break;
            }
        });
        if (broken[0] >= 0)
            ::close(broken[0]);
        program.start(QStringLiteral(PROGRAM_PATH), arguments);
        if (broken[1] >= 0)
            ::close(broken[1]);
    }

    Run run(const QStringList &arguments, const QStringList &changes, const QString &outputFile = {},
            Streams streams = Streams::AsGiven)
    {
        QProcess program;
        if (!outputFile.isEmpty())
            program.setStandardOutputFile(outputFile);
        start(program, arguments, changes, streams);
        if (!program.waitForFinished(RunTimeoutMs))
            program.kill();
        program.waitForFinished();
        return {program.exitStatus(), program.exitCode(),
                QString::fromLocal8Bit(program.readAllStandardOutput()),
                QString::fromLocal8Bit(program.readAllStandardError())};
    }

    // Until the program acts on SIGTERM itself, which it does once its
    // window is shown, or until it has ended.
    static bool waitForTheWindow(const QProcess &program)
    {
        // QTest::qWaitFor rather than QTRY_VERIFY_WITH_TIMEOUT, whose
        // expansion narrows a count of milliseconds on Qt 6.8 (-Wconversion).
        return QTest::qWaitFor(
            [&] {
                return inSignalMask(program.processId(), "SigCgt:", SIGTERM) ||
                       program.state() == QProcess::NotRunning;
            },
            RunTimeoutMs);
    }

    // A window of the program on the test's X server, as xwininfo shows it:
    // its width and height, or nothing while there is none.
    std::optional<QSize> windowOnTheServer() const
    {
        QProcess info;
        QProcessEnvironment env = environment({"DISPLAY=$DISPLAY", "XAUTHORITY=$AUTH"});
        info.setProcessEnvironment(env);
        info.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
        if (!info.waitForFinished(RunTimeoutMs))
            return std::nullopt;
        static const QRegularExpression line(
            QStringLiteral("\"Mandelbrot Vorbel[^\"]*\":.*\\s(\\d+)x(\\d+)\\+"));
        const auto match = line.match(QString::fromLocal8Bit(info.readAllStandardOutput()));
        if (!match.hasMatch())
            return std::nullopt;
        return QSize(match.captured(1).toInt(), match.captured(2).toInt());
    }

    // Ends a program whose window is up as a logout does: status 0, and
    // nothing written beyond `err`.
    static void endWithTerminate(QProcess &program, const QString &err = {})
    {
        program.terminate();
        QVERIFY(program.waitForFinished(RunTimeoutMs));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()), err);
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardOutput()), QString());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        QVERIFY(QDir(m_folder.path()).mkdir(QStringLiteral("runtime")));
        QVERIFY(QFile::setPermissions(path(QStringLiteral("runtime")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QByteArray cookie(16, '\0');
        for (char &byte : cookie)
            byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
        QFile authority(path(QStringLiteral("authority")));
        QVERIFY(authority.open(QIODevice::WriteOnly));
        QVERIFY(authority.write(authorityRecord(cookie)) > 0);
        authority.close();

        // The server picks a free display number itself and writes it once
        // it takes clients.
        m_server.setStandardErrorFile(QProcess::nullDevice());
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-auth"),
                        authority.fileName(), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                        QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("640x480x24")});
        QVERIFY2(m_server.waitForStarted(ServerStartTimeoutMs),
                 "cannot run Xvfb (is the xvfb package installed?)");
        while (!m_server.canReadLine() && m_server.waitForReadyRead(ServerStartTimeoutMs)) {}
        m_display = QLatin1Char(':') + QString::fromLatin1(m_server.readLine().trimmed());
        QVERIFY2(m_display.size() > 1, "Xvfb did not say its display");
    }

    void cleanupTestCase()
    {
        m_server.terminate();
        m_server.waitForFinished();
    }

    // With no display at all.
    void answersWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("out");
        const QString version = QStringLiteral("mandelbrot-vorbel " PROGRAM_VERSION "\n");
        const QString usage = QStringLiteral("Usage: mandelbrot-vorbel [options]\n");
        QTest::newRow("--version") << QStringList{"--version"} << version;
        QTest::newRow("-v") << QStringList{"-v"} << version;
        QTest::newRow("--help") << QStringList{"--help"} << usage;
        QTest::newRow("-h") << QStringList{"-h"} << usage;
        QTest::newRow("--help-all") << QStringList{"--help-all"} << usage;
        QTest::newRow("help before version") << QStringList{"-v", "-h"} << usage;
        QTest::newRow("among Qt's options and others")
            << QStringList{"-platform", "nosuch", "stray", "--nosuch", "--help"} << usage;
    }
    void answersWithoutADisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, out);

        const Run answer = run(arguments, {});
        QCOMPARE(answer.exitStatus, QProcess::NormalExit);
        QCOMPARE(answer.status, 0);
        QVERIFY2(answer.out.startsWith(out), qPrintable(answer.out));
        QCOMPARE(answer.err, QString());
        if (out.startsWith(QStringLiteral("Usage")))
            for (const char *option : {"-h, --help", "-v, --version", "-platform", "-display", "-stylesheet",
                                       "-reverse", "status 2"})
                QVERIFY2(answer.out.contains(QLatin1String(option)), option);
    }

    // Text that cannot be written is a failure, not an answer.
    void answerThatCannotBeWrittenFails_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("--help") << QStringLiteral("--help");
        QTest::newRow("-v") << QStringLiteral("-v");
    }
    void answerThatCannotBeWrittenFails()
    {
        QFETCH(QString, option);
        const Run answer = run({option}, {}, QStringLiteral("/dev/full"));
        QCOMPARE(answer.exitStatus, QProcess::NormalExit);
        QCOMPARE(answer.status, 1);
        QVERIFY2(
            answer.err.startsWith(QStringLiteral("mandelbrot-vorbel: cannot write to the standard output: ")),
            qPrintable(answer.err));
        QCOMPARE(answer.err.count(u'\n'), 1);
    }

    // Whatever is neither the program's option nor Qt's is refused in one
    // line, with status 2, where there is a display and where there is none.
    // A Qt option counts only where the platform takes it: -display is X11's.
    void refusesOtherArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QString>("named");
        const struct {
            const char *name;
            QStringList changes;
        } places[] = {{"offscreen", {"QT_QPA_PLATFORM=offscreen"}}, {"no display", {}}};
        for (const auto &place : places) {
            const auto row = [&](const char *name, const QStringList &arguments, const QString &named) {
                QTest::addRow("%s, %s", name, place.name) << arguments << place.changes << named;
            };
            row("unknown option", {"--nosuch"}, "--nosuch");
            row("unknown single-dash word", {"-nosuch=1"}, "-nosuch=1");
            row("word", {"stray"}, "stray");
            row("after Qt's options", {"-reverse", "-style", "Fusion", "x"}, "x");
            row("after --", {"--", "-h"}, "-h");
            row("a value after = that Qt takes only apart", {"-platform=offscreen"}, "-platform=offscreen");
            row("a value missing", {"-reverse", "-style"}, "-style");
            row("control characters", {QStringLiteral("a\x1b[2Jb\nc")}, "a\\x1b[2Jb\\x0ac");
            row("128 KiB, cut", {QString(128 * 1024 - 1, u'x')}, QString(200, u'x') + "...");
        }
        QTest::newRow("X11 option on another platform")
            << QStringList{"-display", ":0"} << QStringList{"QT_QPA_PLATFORM=offscreen"}
            << QStringLiteral("-display");
    }
    void refusesOtherArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, changes);
        QFETCH(QString, named);

        const Run refused = run(arguments, changes);
        QCOMPARE(refused.exitStatus, QProcess::NormalExit);
        QCOMPARE(refused.status, 2);
        QCOMPARE(refused.out, QString());
        QCOMPARE(refused.err,
                 QStringLiteral("mandelbrot-vorbel: unknown argument \"%1\"; see mandelbrot-vorbel --help\n")
                     .arg(named));
    }

    // Qt's own options start the program, with one dash or two.
    void takesQtOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("none") << QStringList{};
        QTest::newRow("platform, style, direction")
            << QStringList{"-platform", "offscreen", "-style", "Fusion", "-reverse"};
        QTest::newRow("two dashes and =")
            << QStringList{"--platform", "offscreen", "-style=Fusion", "--reverse"};
        QTest::newRow("window geometry and title")
            << QStringList{"-qwindowgeometry", "300x200+10+10", "-qwindowtitle", "Prova"};
    }
    void takesQtOptions()
    {
        QFETCH(QStringList, arguments);

        QProcess program;
        start(program, arguments, {"QT_QPA_PLATFORM=offscreen"}, Streams::AsGiven);
        QVERIFY(program.waitForStarted(RunTimeoutMs));
        QVERIFY(waitForTheWindow(program));
        QCOMPARE(program.state(), QProcess::Running);
        endWithTerminate(program);
    }

    // Neither DISPLAY nor WAYLAND_DISPLAY, and no platform chosen: the
    // program says so itself, before Qt is started.
    void noDisplayIsSaidInOneLine_data()
    {
        QTest::addColumn<QStringList>("changes");
        QTest::newRow("neither set") << QStringList{};
        QTest::newRow("both empty") << QStringList{"DISPLAY=", "WAYLAND_DISPLAY="};
        QTest::newRow("QT_QPA_PLATFORM empty") << QStringList{"QT_QPA_PLATFORM="};
    }
    void noDisplayIsSaidInOneLine()
    {
        QFETCH(QStringList, changes);
        const Run failed = run({}, changes);
        QCOMPARE(failed.exitStatus, QProcess::NormalExit);
        QCOMPARE(failed.status, 1);
        QCOMPARE(failed.out, QString());
        QCOMPARE(failed.err, QLatin1String(NoDisplay));
    }

    // Started as a user may start it, the program runs as it should: its
    // window shows, at its size, standard error says nothing of its own, and
    // a SIGTERM ends it with status 0. Nothing it opens takes the place of a
    // closed standard stream, and a write to a broken one does not end it.
    void runsWhateverItIsStartedIn_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<Streams>("streams");
        const QStringList onX{"DISPLAY=$DISPLAY", "XAUTHORITY=$AUTH"};
        const QStringList warns{"-style", "nosuch"}; // Qt warns as the window is made
        QTest::newRow("stdout and stderr closed, a warning") << warns << onX << Streams::OutAndErrClosed;
        QTest::newRow("all three closed, a warning") << warns << onX << Streams::AllClosed;
        QTest::newRow("stderr a broken pipe, a warning") << warns << onX << Streams::ErrBrokenPipe;
        // Qt 6.8 has four lines to say about a locale whose characters are
        // not UTF-8; the program drops them.
        QTest::newRow("no locale set")
            << QStringList{} << onX + QStringList{"LANG", "LC_ALL", "LC_CTYPE"} << Streams::AsGiven;
        QTest::newRow("LC_ALL=POSIX")
            << QStringList{} << onX + QStringList{"LC_ALL=POSIX"} << Streams::AsGiven;
    }
    void runsWhateverItIsStartedIn()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, changes);
        QFETCH(Streams, streams);

        QProcess program;
        start(program, arguments, changes, streams);
        QVERIFY(program.waitForStarted(RunTimeoutMs));
        QVERIFY(waitForTheWindow(program));
        QCOMPARE(program.state(), QProcess::Running);
        std::optional<QSize> shown;
        QVERIFY(QTest::qWaitFor([&] { return (shown = windowOnTheServer()).has_value(); }, RunTimeoutMs));
        QCOMPARE(*shown, QSize(801, 532));
        const qint64 pid = program.processId();
        if (streams == Streams::OutAndErrClosed || streams == Streams::AllClosed)
            for (int fd = streams == Streams::AllClosed ? STDIN_FILENO : STDOUT_FILENO; fd <= STDERR_FILENO;
                 ++fd)
                QCOMPARE(openOn(pid, fd), QStringLiteral("/dev/null"));
        endWithTerminate(program);
    }

    // What Qt says while the window is set up reaches standard error as Qt
    // writes it, once the window is up: a message of no category with no
    // prefix of the program's, nor an empty category's ": ".
    void qtsMessagesPassOnAsQtWritesThem()
    {
        QProcess program;
        start(program, {}, {"DISPLAY=$DISPLAY", "XAUTHORITY=$AUTH", "XDG_RUNTIME_DIR=/nonexistent/rt"},
              Streams::AsGiven);
        QVERIFY(program.waitForStarted(RunTimeoutMs));
        QVERIFY(waitForTheWindow(program));
        program.terminate();
        QVERIFY(program.waitForFinished(RunTimeoutMs));
        QCOMPARE(program.exitCode(), 0);
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        for (const QString &line : err.split(u'\n'))
            QVERIFY2(!line.startsWith(QLatin1String(": ")) && !line.startsWith(QLatin1String(Program)),
                     qPrintable(err));
    }

    // TERM, INT and HUP close the window once it is up, as its close button
    // does.
    void signalClosesTheWindow_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void signalClosesTheWindow()
    {
        QFETCH(int, signal);

        QProcess program;
        start(program, {}, {"QT_QPA_PLATFORM=offscreen"}, Streams::AsGiven);
        QVERIFY(program.waitForStarted(RunTimeoutMs));
        QVERIFY(waitForTheWindow(program));
        QCOMPARE(::kill(pid_t(program.processId()), signal), 0);
        QVERIFY(program.waitForFinished(RunTimeoutMs));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    // A signal that was ignored when the program started (nohup, the shell's
    // background job) stays ignored: the window stays up.
    void ignoredSignalStaysIgnored_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGHUP, as under nohup") << SIGHUP;
        QTest::newRow("SIGINT, as in a background job") << SIGINT;
    }
    void ignoredSignalStaysIgnored()
    {
        QFETCH(int, signal);

        QProcess program;
        start(program, {}, {"DISPLAY=$DISPLAY", "XAUTHORITY=$AUTH"}, Streams::AsGiven, signal);
        QVERIFY(program.waitForStarted(RunTimeoutMs));
        QVERIFY(waitForTheWindow(program));
        QVERIFY(QTest::qWaitFor([&] { return windowOnTheServer().has_value(); }, RunTimeoutMs));
        const qint64 pid = program.processId();
        QVERIFY(inSignalMask(pid, "SigIgn:", signal));
        QVERIFY(!inSignalMask(pid, "SigCgt:", signal));
        QCOMPARE(::kill(pid_t(pid), signal), 0);
        QVERIFY(windowOnTheServer().has_value());
        QCOMPARE(program.state(), QProcess::Running);
        endWithTerminate(program);
    }

    // A SIGTERM, SIGINT or SIGHUP that comes before the window is up ends
    // the program at once, as it ends any program: here while its display,
    // which takes the connection and never answers, keeps it waiting.
    void signalBeforeTheWindowEndsIt_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void signalBeforeTheWindowEndsIt()
    {
        QFETCH(int, signal);

        SilentDisplay silent;
        QVERIFY2(!silent.name().isEmpty(), "no free display number from 150 to 199");
        QProcess program;
        start(program, {}, {QLatin1String("DISPLAY=") + silent.name()}, Streams::AsGiven);
        QVERIFY(program.waitForStarted(RunTimeoutMs));
        QVERIFY(silent.takeClient(RunTimeoutMs)); // now the program waits for the answer

        QCOMPARE(::kill(pid_t(program.processId()), signal), 0);
        QVERIFY(program.waitForFinished(RunTimeoutMs));
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        QCOMPARE(program.exitCode(), signal);
    }

    // Qt cannot start: one line of the program's, "cannot start:" and Qt's
    // own first reason, escaped and cut, which names `named` (a value that
    // the user gave); status 1, no abort and no core. No row depends on
    // which of Qt's platform plugins are installed.
    void qtFailureIsOneLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<Streams>("streams");
        QTest::addColumn<QString>("named");
        const auto given = Streams::AsGiven;
        QTest::newRow("DISPLAY not there") << QStringList{} << QStringList{"DISPLAY=:999"} << given << ":999";
        QTest::newRow("display refused")
            << QStringList{} << QStringList{"DISPLAY=$DISPLAY", "XAUTHORITY=/nonexistent"} << given
            << "$DISPLAY";
        QTest::newRow("-display not there, DISPLAY fine")
            << QStringList{"-display", ":999"} << QStringList{"DISPLAY=$DISPLAY", "XAUTHORITY=$AUTH"} << given
            << ":999";
        QTest::newRow("-display not there, no DISPLAY")
            << QStringList{"-display", ":999"} << QStringList{} << given << ":999";
        QTest::newRow("DISPLAY 128 KiB long")
            << QStringList{} << QStringList{"DISPLAY=:" + QString(128 * 1024 - 16, u'9')} << given
            << ":" + QString(100, u'9');
        QTest::newRow("QT_QPA_PLATFORM unknown")
            << QStringList{} << QStringList{"DISPLAY=:0", "QT_QPA_PLATFORM=nosuch"} << given << "nosuch";
        QTest::newRow("-platform unknown, DISPLAY fine")
            << QStringList{"-platform", "nosuch"} << QStringList{"DISPLAY=$DISPLAY", "XAUTHORITY=$AUTH"}
            << given << "nosuch";
        QTest::newRow("-platform wayland, no compositor")
            << QStringList{"-platform", "wayland"} << QStringList{"DISPLAY=:0"} << given << "";
        QTest::newRow("-platform wayland, no display set")
            << QStringList{"-platform", "wayland"} << QStringList{} << given << "";
        QTest::newRow("linuxfb, no framebuffer")
            << QStringList{} << QStringList{"QT_QPA_PLATFORM=linuxfb:fb=/nonexistent/fb0"} << given
            << "/nonexistent/fb0";
        QTest::newRow("eglfs, no device")
            << QStringList{} << QStringList{"QT_QPA_PLATFORM=eglfs"} << given << "";
        QTest::newRow("control characters in DISPLAY")
            << QStringList{} << QStringList{"DISPLAY=:9\n9\x1b[31m"} << given << ":9 9\\x1b[31m";
        QTest::newRow("control characters in the platform")
            << QStringList{"-platform", "no\x1b[7msuch\x07"} << QStringList{} << given
            << "no\\x1b[7msuch\\x07";
        QTest::newRow("platform name 100 KiB long") << QStringList{"-platform", QString(100 * 1024, u'p')}
                                                    << QStringList{} << given << QString(100, u'p');
        QTest::newRow("stderr a broken pipe")
            << QStringList{} << QStringList{"DISPLAY=:999"} << Streams::ErrBrokenPipe << "";
    }
    void qtFailureIsOneLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, changes);
        QFETCH(Streams, streams);
        QFETCH(QString, named);

        const Run failed = run(arguments, changes, {}, streams);
        QCOMPARE(failed.exitStatus, QProcess::NormalExit); // no abort, no core file, no SIGPIPE
        QCOMPARE(failed.status, 1);
        QCOMPARE(failed.out, QString());
        if (streams == Streams::ErrBrokenPipe)
            return;

        const QString &err = failed.err;
        QVERIFY2(err.endsWith(u'\n'), qPrintable(err));
        QStringList lines = err.chopped(1).split(u'\n');
        // Ahead of the program's line, what the X library writes itself.
        QVERIFY2(lines.size() <= 1 + MostForeignLines, qPrintable(err));
        for (const QString &line : lines.first(lines.size() - 1))
            QVERIFY2(!line.startsWith(QLatin1String(Program)), qPrintable(err));
        const QString &line = lines.constLast();
        QVERIFY2(line.startsWith(QLatin1String(CannotStart)) &&
                     line.size() > QLatin1String(CannotStart).size(),
                 qPrintable(err));
        QVERIFY2(line.size() <= MostLineLength, qPrintable(line.left(MostLineLength) + "..."));
        for (const QChar c : line)
            QVERIFY2(c.category() != QChar::Other_Control, qPrintable(err));
        QVERIFY2(!err.contains(QStringLiteral("Reinstalling")), qPrintable(err));
        named.replace(QStringLiteral("$DISPLAY"), m_display);
        QVERIFY2(line.contains(named), qPrintable(QStringLiteral("no \"%1\" in:\n%2").arg(named, err)));
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
