// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "programrun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

namespace e2e {

namespace {

// Starts the program under test as a child process, drives its window through the shared desktop
// and checks how it ends. A run has to be started before it is driven: start() launches the
// process and searches the managed windows for its window, and the pointer and picture calls then
// turn client positions into screen positions through clientRect(). Standard error goes to a file
// numbered by this counter, which endProgram() reads back once the process is gone.
int runCount = 0;

} // namespace

QString sessionFolder()
{
    const QString folder = qEnvironmentVariable("E2E_SESSION");
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

QStringList openedAddresses()
{
    QFile file(qEnvironmentVariable("E2E_OPENED"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // A newline after the last address makes split() add an empty entry, so "a\nb\n" would
    // otherwise count as three.
    lines.removeAll(QString());
    return lines;
}

void endProgram(Desktop &desktop, std::unique_ptr<ProgramRun> &program)
{
    // The picture has to be taken first, while the window is still up; the close request below
    // takes it away.
    if (QTest::currentTestFailed() && program && program->isRunning())
        qInfo("failure screenshot: %s",
              qPrintable(program->saveScreenshot(QStringLiteral("%1-%2").arg(
                  QLatin1String(QTest::currentTestFunction()), QLatin1String(QTest::currentDataTag())))));
    desktop.releaseAll();
    // Taking the run over empties the caller's pointer on every path. A failed check below returns
    // from this function at once, and the run's destructor then kills a process that did not end.
    const std::unique_ptr<ProgramRun> run = std::move(program);
    if (!run)
        return;
    if (run->isRunning()) {
        const ExitResult exit = run->close(ExitTimeout);
        QVERIFY2(exit.ended, "the program did not end after a close request");
        QVERIFY2(!exit.crashed, "the program crashed on closing");
        QCOMPARE(exit.status, 0);
    }
    const QByteArray printed = run->errorOutput();
    QVERIFY2(printed.isEmpty(), printed.constData());
}

ProgramRun::ProgramRun(Desktop &desktop) : m_desktop(desktop) {}

ProgramRun::~ProgramRun()
{
    // Last resort for a run that nobody closed: no close request, just a kill and up to five
    // seconds for the process to go.
    if (isRunning()) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

qint64 ProgramRun::pid() const { return m_process ? m_process->processId() : 0; }

bool ProgramRun::isRunning() const { return m_process && m_process->state() != QProcess::NotRunning; }

bool ProgramRun::start(const QStringList &environment, double timeout)
{
    const QString program = qEnvironmentVariable("E2E_PROGRAM");
    if (program.isEmpty()) {
        m_problem = QStringLiteral("E2E_PROGRAM does not name the program");
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set before the caller's entries, so that an entry of the same name replaces it.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (const QString &entry : environment) {
        // Splits at the first equals sign only: "A=b=c" sets A to "b=c".
        const qsizetype split = entry.indexOf(u'=');
        env.insert(entry.left(split), entry.mid(split + 1));
    }
    const QString base = sessionFolder() + QStringLiteral("/program-%1").arg(++runCount);
    m_errorFile = base + QStringLiteral(".err");
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(env);
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setStandardOutputFile(base + QStringLiteral(".out"));
    m_process->setStandardErrorFile(m_errorFile);
    m_process->start(program, {});
    if (!m_process->waitForStarted(10000)) {
        m_problem = QStringLiteral("cannot start %1: %2").arg(program, m_process->errorString());
        return false;
    }
    // Recorded before the wait for the window, so that a program that never shows one is listed
    // too.
    QFile pids(sessionFolder() + QStringLiteral("/pids"));
    if (pids.open(QIODevice::Append | QIODevice::Text))
        pids.write(QByteArray::number(m_process->processId()) + '\n');

    const auto found = [this] {
        for (const XWindow w : m_desktop.managedWindows()) {
            const auto windowPid = m_desktop.cardinal(w, "_NET_WM_PID");
            // One process may own several windows; the one taken must be viewable and in WM_STATE
            // 1, the normal state, neither withdrawn nor iconic.
            if (windowPid && static_cast<qint64>(*windowPid) == m_process->processId() &&
                m_desktop.isViewable(w) && m_desktop.wmState(w) == 1) {
                m_window = w;
                return true;
            }
        }
        // A program that has ended stops the wait early. m_window is still 0 then, which is how
        // the check below tells this from success.
        return !isRunning();
    };
    if (!waitUntil(found, timeout, 10) || !m_window) {
        m_problem = isRunning() ? QStringLiteral("no viewable window within %1 s").arg(timeout)
                                : QStringLiteral("the program ended before showing its window: %1")
                                      .arg(QString::fromLocal8Bit(errorOutput()));
        return false;
    }
    return true;
}

// Asked afresh at each call, so positions stay right after the window moves or changes size.
QRect ProgramRun::clientRect() { return m_desktop.rootRect(m_window).value_or(QRect()); }

QImage ProgramRun::grab(const QRect &area)
{
    const QRect client = clientRect();
    if (client.isNull())
        return {};
    // Shifted to root coordinates, then cut to the client area: in a client 100 pixels wide, an
    // area from x = 90 with width 20 yields 10 columns.
    return m_desktop.grab(area.translated(client.topLeft()) & client);
}

QImage ProgramRun::grabClient() { return grab(QRect(QPoint(0, 0), clientRect().size())); }

QRgb ProgramRun::pixel(QPoint at)
{
    const QImage one = grab(QRect(at, QSize(1, 1)));
    return one.isNull() ? 0 : one.pixel(0, 0);
}

void ProgramRun::moveTo(QPoint at) { m_desktop.movePointer(clientRect().topLeft() + at); }

void ProgramRun::press(QPoint at, int button)
{
    // setButton() takes no position, so the pointer must arrive before the button goes down.
    moveTo(at);
    m_desktop.setButton(button, true);
    m_desktop.sync();
}

void ProgramRun::release(int button)
{
    m_desktop.setButton(button, false);
    m_desktop.sync();
}

void ProgramRun::click(QPoint at, int button)
{
    press(at, button);
    release(button);
}

ExitResult ProgramRun::close(double timeout)
{
    m_desktop.askToClose(m_window);
    return waitForExit(timeout);
}

ExitResult ProgramRun::waitForExit(double timeout)
{
    ExitResult result;
    if (!m_process)
        return result;
    const double start = now();
    // Polled rather than waited on, so that the time it took is measured to
    // a few milliseconds however the process ends.
    waitUntil([this] { return m_process->state() == QProcess::NotRunning || m_process->waitForFinished(1); },
              timeout, 1);
    result.seconds = now() - start;
    // On a timeout the result carries the time waited, with ended still false and status still -1.
    if (m_process->state() != QProcess::NotRunning)
        return result;
    result.ended = true;
    result.crashed = m_process->exitStatus() == QProcess::CrashExit;
    // Means something only when crashed is false; QProcess gives no valid exit code after a crash.
    result.status = m_process->exitCode();
    return result;
}

QString ProgramRun::saveScreenshot(const QString &name)
{
    QString safe = QStringLiteral("failed-%1-%2").arg(QCoreApplication::applicationName(), name);
    // Each run of other characters becomes one hyphen, so a data tag such as "walk at (3, 4)"
    // turns into "walk-at-3-4-" and cannot add a folder to the path.
    safe.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("-"));
    const QString file =
        QDir(qEnvironmentVariable("E2E_OUTPUT", QDir::tempPath())).filePath(safe + QStringLiteral(".png"));
    return grabClient().save(file) ? file : QString();
}

QByteArray ProgramRun::errorOutput() const
{
    // Before start() there is no file name, the open fails and the output counts as empty.
    QFile file(m_errorFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace e2e
