// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The program as a command: the options it answers without a display, the
// arguments it refuses, Qt's options that it takes, and every way a start
// can fail before the window shows, which must end with status 1 and a few
// true lines rather than an abort.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>

namespace {

constexpr int RunTimeoutMs = 20000;
constexpr int ServerStartTimeoutMs = 20000;
constexpr char Program[] = "mandelbrot-vorbel: ";
constexpr char CannotStart[] = "mandelbrot-vorbel: cannot start: ";
// Qt's last three messages and its fatal one, and the server's reason that
// the X library writes itself, with an empty line, when the server refuses
// the connection. (How many messages Qt logs before it gives up differs
// between its versions: Qt 6.8 adds a hint about xcb-cursor.)
constexpr qsizetype MostReasonLines = 3;
constexpr qsizetype MostForeignLines = 2;
constexpr qsizetype MostFailureLines = MostReasonLines + 1 + MostForeignLines;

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

} // namespace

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

    Run run(const QStringList &arguments, const QStringList &changes, const QString &outputFile = {})
    {
        QProcess program;
        program.setProcessEnvironment(environment(changes));
        program.setStandardInputFile(QProcess::nullDevice());
        if (!outputFile.isEmpty())
            program.setStandardOutputFile(outputFile);
        program.start(QStringLiteral(PROGRAM_PATH), arguments);
        if (!program.waitForFinished(RunTimeoutMs))
            program.kill();
        program.waitForFinished();
        return {program.exitStatus(), program.exitCode(),
                QString::fromLocal8Bit(program.readAllStandardOutput()),
                QString::fromLocal8Bit(program.readAllStandardError())};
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
    // then ends it as a close does, even one that comes while it starts.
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
        program.setProcessEnvironment(environment({"QT_QPA_PLATFORM=offscreen"}));
        program.start(QStringLiteral(PROGRAM_PATH), arguments);
        QVERIFY(program.waitForStarted(RunTimeoutMs));
        // QTest::qWaitFor rather than QTRY_VERIFY_WITH_TIMEOUT, whose expansion
        // narrows a count of milliseconds on Qt 6.8 (-Wconversion).
        QVERIFY(QTest::qWaitFor(
            [&] { return catchesTerminate(program.processId()) || program.state() == QProcess::NotRunning; },
            RunTimeoutMs));
        program.terminate();
        QVERIFY(program.waitForFinished(RunTimeoutMs));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()), QString());
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardOutput()), QString());
    }

    // `changes` to the environment (see environment()), and what the message
    // must name.
    void failureBeforeTheWindowIsToldTruly_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QStringList>("named");
        QTest::newRow("no DISPLAY") << QStringList{} << QStringList{}
                                    << QStringList{"qt.qpa.xcb: could not connect to display", "\"xcb\""};
        QTest::newRow("DISPLAY not there") << QStringList{} << QStringList{"DISPLAY=:999"}
                                           << QStringList{"could not connect to display :999"};
        QTest::newRow("display refused")
            << QStringList{} << QStringList{"DISPLAY=$DISPLAY", "XAUTHORITY=/nonexistent"}
            << QStringList{"could not connect to display $DISPLAY"};
        QTest::newRow("-display not there, DISPLAY fine")
            << QStringList{"-display", ":999"} << QStringList{"DISPLAY=$DISPLAY", "XAUTHORITY=$AUTH"}
            << QStringList{"could not connect to display :999"};
        QTest::newRow("QT_QPA_PLATFORM unknown")
            << QStringList{} << QStringList{"DISPLAY=:0", "QT_QPA_PLATFORM=nosuch"}
            << QStringList{"platform plugin \"nosuch\""};
        QTest::newRow("-platform unknown, DISPLAY fine")
            << QStringList{"-platform", "nosuch"} << QStringList{"DISPLAY=$DISPLAY", "XAUTHORITY=$AUTH"}
            << QStringList{"platform plugin \"nosuch\""};
        QTest::newRow("-platform wayland, no compositor")
            << QStringList{"-platform", "wayland"} << QStringList{"DISPLAY=:0"}
            << QStringList{"platform plugin \"wayland\""};
        QTest::newRow("linuxfb, no framebuffer")
            << QStringList{} << QStringList{"QT_QPA_PLATFORM=linuxfb:fb=/nonexistent/fb0"}
            << QStringList{"/nonexistent/fb0", "cannot start: Cannot create window: no screens available"};
        QTest::newRow("eglfs, no device")
            << QStringList{} << QStringList{"QT_QPA_PLATFORM=eglfs"} << QStringList{"cannot start: "};
        QTest::newRow("control characters in DISPLAY")
            << QStringList{} << QStringList{"DISPLAY=:9\n9\x1b[31m"}
            << QStringList{"could not connect to display :9\\n9\\x1b[31m"};
        QTest::newRow("control characters in the platform")
            << QStringList{"-platform", "no\x1b[7msuch\x07"} << QStringList{}
            << QStringList{"platform plugin \"no\\x1b[7msuch\\x07\""};
    }
    void failureBeforeTheWindowIsToldTruly()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, changes);
        QFETCH(QStringList, named);

        const Run failed = run(arguments, changes);
        QCOMPARE(failed.exitStatus, QProcess::NormalExit); // no abort, no core file
        QCOMPARE(failed.status, 1);
        QCOMPARE(failed.out, QString());

        const QString &err = failed.err;
        QVERIFY2(err.endsWith(u'\n'), qPrintable(err));
        const QStringList lines = err.chopped(1).split(u'\n');
        QVERIFY2(lines.size() <= MostFailureLines, qPrintable(err));
        QVERIFY2(lines.constLast().startsWith(QLatin1String(CannotStart)), qPrintable(err));
        QVERIFY2(lines.constLast().size() > qsizetype(sizeof CannotStart), qPrintable(err));
        const auto foreign = std::count_if(lines.cbegin(), lines.cend(), [](const QString &line) {
            return !line.startsWith(QLatin1String(Program));
        });
        QVERIFY2(foreign <= MostForeignLines, qPrintable(err));
        for (const QChar c : err)
            QVERIFY2(c == u'\n' || c.category() != QChar::Other_Control, qPrintable(err));
        for (QString name : named) {
            name.replace(QStringLiteral("$DISPLAY"), m_display);
            QVERIFY2(err.contains(name), qPrintable(QStringLiteral("no \"%1\" in:\n%2").arg(name, err)));
        }
        QVERIFY2(!err.contains(QStringLiteral("cannot open the display")), qPrintable(err));
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
