// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The program as a command: the options it answers without a display, the
// arguments it refuses, Qt's options that it takes, the hostile states it
// may be started in (standard streams closed or broken, settings that Qt
// cannot draw, a signal while the display does not answer), and every way a
// start can fail before the window shows, which must end with status 1 and
// a few true lines rather than an abort.
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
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
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int RunTimeoutMs = 20000;
constexpr int ServerStartTimeoutMs = 20000;
constexpr char Program[] = "mandelbrot-vorbel: ";
constexpr char CannotStart[] = "mandelbrot-vorbel: cannot start: ";
constexpr char QtSays[] = "mandelbrot-vorbel: Qt: ";
// The program's own line, two of Qt's, and the server's reason that the X
// library writes itself, with an empty line, when the server refuses the
// connection.
constexpr qsizetype MostQtLines = 2;
constexpr qsizetype MostForeignLines = 2;
constexpr qsizetype MostFailureLines = 1 + MostQtLines + MostForeignLines;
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

// Whether `pid` has a handler of its own for SIGTERM yet.
bool catchesTerminate(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

// What a descriptor of `pid` is open on.
QString openOn(qint64 pid, int fd)
{
    return QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/%2").arg(pid).arg(fd));
}

// The state of the standard streams, and the limit on descriptors, that the
// program is started with.
enum class Streams {
    AsGiven,
    OutAndErrClosed,
    AllClosed,
    ErrBrokenPipe,      // a pipe whose reader has gone
    FewDescriptors,     // at most 8 open (ulimit -n 8)
    FewDescriptorsSoft, // the same as a soft limit, under a higher hard one
};

constexpr rlim_t FewDescriptorsLimit = 8;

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
              "QT_LOGGING_RULES", "QT_MESSAGE_PATTERN", "QT_FATAL_WARNINGS", "QT_DEBUG_PLUGINS"})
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
    // as the system gives it, not as the test has it.
    void start(QProcess &program, const QStringList &arguments, const QStringList &changes, Streams streams)
    {
        program.setProcessEnvironment(environment(changes));
        program.setStandardInputFile(QProcess::nullDevice());
        int broken[2] = {-1, -1};
        if (streams == Streams::ErrBrokenPipe)
            QVERIFY(::pipe2(broken, O_CLOEXEC) == 0);
        program.setChildProcessModifier([streams, writeEnd = broken[1]] {
            std::signal(SIGPIPE, SIG_DFL);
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
            case Streams::FewDescriptors:
            case Streams::FewDescriptorsSoft: {
                rlimit limit{};
                ::getrlimit(RLIMIT_NOFILE, &limit);
                limit.rlim_cur = FewDescriptorsLimit;
                if (streams == Streams::FewDescriptors)
                    limit.rlim_max = FewDescriptorsLimit;
                ::setrlimit(RLIMIT_NOFILE, &limit);
                break;
            }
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

    // Until the program acts on termination signals itself, which it does
    // once its window is shown, or until it has ended.
    static bool waitForTheWindow(const QProcess &program)
    {
        // QTest::qWaitFor rather than QTRY_VERIFY_WITH_TIMEOUT, whose
        // expansion narrows a count of milliseconds on Qt 6.8 (-Wconversion).
        return QTest::qWaitFor(
            [&] { return catchesTerminate(program.processId()) || program.state() == QProcess::NotRunning; },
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

        const Run answer = run(arguments, {"DISPLAY=:999"});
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

    // Whatever Qt does not take is refused in one line, with status 2. A Qt
    // option counts only where the platform takes it: -display is X11's.
    void refusesOtherArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("named");
        QTest::newRow("unknown option") << QStringList{"--nosuch"} << QStringLiteral("--nosuch");
        QTest::newRow("word") << QStringList{"stray"} << QStringLiteral("stray");
        QTest::newRow("after Qt's options")
            << QStringList{"-reverse", "-style", "Fusion", "x"} << QStringLiteral("x");
        QTest::newRow("X11 option on another platform")
            << QStringList{"-display", ":0"} << QStringLiteral("-display");
        QTest::newRow("after --") << QStringList{"--", "-h"} << QStringLiteral("--");
        QTest::newRow("control characters")
            << QStringList{QStringLiteral("a\x1b[2Jb\nc")} << QStringLiteral("a\\x1b[2Jb\\nc");
        QTest::newRow("128 KiB, cut")
            << QStringList{QString(128 * 1024 - 1, u'x')} << QString(64, u'x') + "...";
    }
    void refusesOtherArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, named);

        const Run refused = run(arguments, {"QT_QPA_PLATFORM=offscreen"});
        QCOMPARE(refused.exitStatus, QProcess::NormalExit);
        QCOMPARE(refused.status, 2);
        QCOMPARE(refused.out, QString());
        QCOMPARE(refused.err,
                 QStringLiteral("mandelbrot-vorbel: unknown argument \"%1\"; see mandelbrot-vorbel --help\n")
                     .arg(named));
    }

    // Qt's own options start the program, with one dash or two; a SIGTERM
    // then ends it as a close does.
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
        program.terminate();
        QVERIFY(program.waitForFinished(RunTimeoutMs));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()), QString());
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardOutput()), QString());
    }

    // Started in a hostile state, the program runs as it should: its window
    // shows, standard error says what `err` says and no more, and a SIGTERM
    // ends it with status 0. Nothing it opens takes the place of a closed
    // standard stream, and a write to a broken one does not end it.
    void runsWhateverItIsStartedIn_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<Streams>("streams");
        QTest::addColumn<QString>("err");
        const QStringList onX{"DISPLAY=$DISPLAY", "XAUTHORITY=$AUTH"};
        const QStringList warns{"-style", "nosuch"}; // Qt warns once the window shows
        QTest::newRow("stdout and stderr closed, a warning")
            << warns << onX << Streams::OutAndErrClosed << "";
        QTest::newRow("all three closed, a warning") << warns << onX << Streams::AllClosed << "";
        QTest::newRow("stderr a broken pipe, a warning") << warns << onX << Streams::ErrBrokenPipe << "";
        QTest::newRow("stderr a broken pipe, a notice")
            << QStringList{} << onX + QStringList{"QT_SCALE_FACTOR=0"} << Streams::ErrBrokenPipe << "";
        // Qt 6.8 has four lines to say about a locale whose characters are
        // not UTF-8; the program says nothing.
        QTest::newRow("no locale set")
            << QStringList{} << onX + QStringList{"LANG", "LC_ALL", "LC_CTYPE"} << Streams::AsGiven << "";
        QTest::newRow("LC_ALL=POSIX")
            << QStringList{} << onX + QStringList{"LC_ALL=POSIX"} << Streams::AsGiven << "";
        QTest::newRow("few descriptors, a soft limit")
            << QStringList{} << onX << Streams::FewDescriptorsSoft << "";
        const QString setAside =
            QStringLiteral("mandelbrot-vorbel: QT_SCALE_FACTOR=%1 is set aside: the display "
                           "scale must be a number from 0.25 to 8\n");
        for (const char *factor : {"0", "-1", "0.1", "9", "1e9", "inf", "nan", "half"})
            QTest::addRow("QT_SCALE_FACTOR=%s", factor)
                << QStringList{} << onX + QStringList{QStringLiteral("QT_SCALE_FACTOR=%1").arg(factor)}
                << Streams::AsGiven << setAside.arg(QLatin1String(factor));
        QTest::newRow("QT_SCALE_FACTOR with control characters, long")
            << QStringList{} << onX + QStringList{"QT_SCALE_FACTOR=\x1b[2J" + QString(1000, u'9')}
            << Streams::AsGiven << setAside.arg("\\x1b[2J" + QString(57, u'9') + "...");
    }
    void runsWhateverItIsStartedIn()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, changes);
        QFETCH(Streams, streams);
        QFETCH(QString, err);

        QProcess program;
        start(program, arguments, changes, streams);
        QVERIFY(program.waitForStarted(RunTimeoutMs));
        QVERIFY(waitForTheWindow(program));
        QCOMPARE(program.state(), QProcess::Running);
        // At scale 1, whatever the setting was; the window is whole.
        std::optional<QSize> shown;
        QVERIFY(QTest::qWaitFor([&] { return (shown = windowOnTheServer()).has_value(); }, RunTimeoutMs));
        QCOMPARE(*shown, QSize(801, 532));
        const qint64 pid = program.processId();
        if (streams == Streams::OutAndErrClosed || streams == Streams::AllClosed)
            for (int fd = streams == Streams::AllClosed ? STDIN_FILENO : STDOUT_FILENO; fd <= STDERR_FILENO;
                 ++fd)
                QCOMPARE(openOn(pid, fd), QStringLiteral("/dev/null"));
        program.terminate();
        QVERIFY(program.waitForFinished(RunTimeoutMs));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()), err);
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardOutput()), QString());
    }

    // A SIGTERM, SIGINT or SIGHUP that comes before the event loop runs ends
    // the program at once, as it ends any program: here while its display,
    // which takes the connection and never answers, keeps it waiting.
    void signalBeforeTheLoopEndsIt_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void signalBeforeTheLoopEndsIt()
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

    // `changes` to the environment (see environment()), and what the report
    // must name: its first line, in the program's own words, says what failed
    // and what to check, and at most two of Qt's lines follow.
    void failureBeforeTheWindowIsToldTruly_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<Streams>("streams");
        QTest::addColumn<QStringList>("named");
        const QString noDisplay = QStringLiteral("no display to show the window on: neither DISPLAY nor "
                                                 "WAYLAND_DISPLAY is set");
        const QString xDisplay =
            QStringLiteral("cannot connect to the X display \"%1\": check that its X server "
                           "is running and lets this user in");
        const QString noPlugin = QStringLiteral("there is no Qt platform plugin \"%1\" (see -platform and "
                                                "QT_QPA_PLATFORM); available: ");
        const auto given = Streams::AsGiven;
        QTest::newRow("no DISPLAY") << QStringList{} << QStringList{} << given
                                    << QStringList{noDisplay, "Qt: qt.qpa.xcb: could not connect to display"};
        QTest::newRow("DISPLAY not there")
            << QStringList{} << QStringList{"DISPLAY=:999"} << given << QStringList{xDisplay.arg(":999")};
        QTest::newRow("display refused")
            << QStringList{} << QStringList{"DISPLAY=$DISPLAY", "XAUTHORITY=/nonexistent"} << given
            << QStringList{xDisplay.arg("$DISPLAY")};
        QTest::newRow("-display not there, DISPLAY fine")
            << QStringList{"-display", ":999"} << QStringList{"DISPLAY=$DISPLAY", "XAUTHORITY=$AUTH"} << given
            << QStringList{xDisplay.arg(":999")};
        QTest::newRow("DISPLAY 128 KiB long")
            << QStringList{} << QStringList{"DISPLAY=:" + QString(128 * 1024 - 16, u'9')} << given
            << QStringList{"cannot connect to the X display \":" + QString(63, u'9') + "...\""};
        QTest::newRow("QT_QPA_PLATFORM unknown")
            << QStringList{} << QStringList{"DISPLAY=:0", "QT_QPA_PLATFORM=nosuch"} << given
            << QStringList{noPlugin.arg("nosuch"), "xcb", "offscreen"};
        QTest::newRow("-platform unknown, DISPLAY fine")
            << QStringList{"-platform", "nosuch"} << QStringList{"DISPLAY=$DISPLAY", "XAUTHORITY=$AUTH"}
            << given << QStringList{noPlugin.arg("nosuch")};
        // Qt's Wayland plugin is a package of its own, which may be missing.
        const bool wayland = QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                                           QLatin1String("/platforms/libqwayland-generic.so"));
        const QString noWayland = QStringLiteral("Qt's platform plugin \"wayland\" is missing");
        QTest::newRow("-platform wayland, no compositor")
            << QStringList{"-platform", "wayland"} << QStringList{"DISPLAY=:0"} << given
            << QStringList{wayland ? "cannot connect to the Wayland display \"wayland-0\": check that its "
                                     "compositor is running"
                                   : noWayland};
        QTest::newRow("-platform wayland, no display set")
            << QStringList{"-platform", "wayland"} << QStringList{} << given
            << QStringList{wayland ? noDisplay : noWayland};
        QTest::newRow("linuxfb, no framebuffer")
            << QStringList{} << QStringList{"QT_QPA_PLATFORM=linuxfb:fb=/nonexistent/fb0"} << given
            << QStringList{"no framebuffer device to show the window on: check that /dev/fb0",
                           "Qt: Failed to open framebuffer /nonexistent/fb0"};
        QTest::newRow("eglfs, no device") << QStringList{} << QStringList{"QT_QPA_PLATFORM=eglfs"} << given
                                          << QStringList{"no DRM device to show the window on"};
        QTest::newRow("control characters in DISPLAY")
            << QStringList{} << QStringList{"DISPLAY=:9\n9\x1b[31m"} << given
            << QStringList{xDisplay.arg(":9\\n9\\x1b[31m")};
        QTest::newRow("control characters in the platform")
            << QStringList{"-platform", "no\x1b[7msuch\x07"} << QStringList{} << given
            << QStringList{noPlugin.arg("no\\x1b[7msuch\\x07")};
        QTest::newRow("platform name 100 KiB long")
            << QStringList{"-platform", QString(100 * 1024, u'p')} << QStringList{} << given
            << QStringList{noPlugin.arg(QString(64, u'p') + "...")};
        QTest::newRow("QT_FATAL_WARNINGS, a warning")
            << QStringList{"-style", "nosuch"}
            << QStringList{"QT_QPA_PLATFORM=offscreen", "QT_FATAL_WARNINGS=1"} << given
            << QStringList{"Qt ended the program at this message, as QT_FATAL_WARNINGS asks:",
                           "Qt: QApplication: invalid style override 'nosuch' passed"};
        QTest::newRow("stderr a broken pipe")
            << QStringList{} << QStringList{} << Streams::ErrBrokenPipe << QStringList{};
        QTest::newRow("8 descriptors")
            << QStringList{} << QStringList{"QT_QPA_PLATFORM=offscreen"} << Streams::FewDescriptors
            << QStringList{"too few file descriptors", "ulimit -n"};
    }
    void failureBeforeTheWindowIsToldTruly()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, changes);
        QFETCH(Streams, streams);
        QFETCH(QStringList, named);

        const Run failed = run(arguments, changes, {}, streams);
        QCOMPARE(failed.exitStatus, QProcess::NormalExit); // no abort, no core file, no SIGPIPE
        QCOMPARE(failed.status, 1);
        QCOMPARE(failed.out, QString());
        if (streams == Streams::ErrBrokenPipe)
            return;

        const QString &err = failed.err;
        QVERIFY2(err.endsWith(u'\n'), qPrintable(err));
        QStringList lines = err.chopped(1).split(u'\n');
        // Ahead of the program's lines, what the X library writes itself.
        const auto own = std::find_if(lines.cbegin(), lines.cend(), [](const QString &line) {
            return line.startsWith(QLatin1String(Program));
        });
        QVERIFY2(own - lines.cbegin() <= MostForeignLines, qPrintable(err));
        lines.erase(lines.cbegin(), own);
        QVERIFY2(!lines.isEmpty() && lines.constFirst().startsWith(QLatin1String(CannotStart)),
                 qPrintable(err));
        QVERIFY2(lines.size() <= 1 + MostQtLines, qPrintable(err));
        for (const QString &line : lines.mid(1))
            QVERIFY2(line.startsWith(QLatin1String(QtSays)), qPrintable(err));
        for (const QString &line : lines)
            QVERIFY2(line.size() <= MostLineLength, qPrintable(line.left(MostLineLength) + "..."));
        for (const QChar c : err)
            QVERIFY2(c == u'\n' || c.category() != QChar::Other_Control, qPrintable(err));
        QVERIFY2(!err.contains(QStringLiteral("Reinstalling")), qPrintable(err));
        if (err.contains(QStringLiteral("could not connect to display")))
            QVERIFY2(!err.contains(QStringLiteral("xcb-cursor")), qPrintable(err));
        for (QString name : named) {
            name.replace(QStringLiteral("$DISPLAY"), m_display);
            QVERIFY2(err.contains(name), qPrintable(QStringLiteral("no \"%1\" in:\n%2").arg(name, err)));
        }
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
