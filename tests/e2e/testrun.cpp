// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "testrun.h"

#include "link/sitelink.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

namespace e2e {

namespace {

// The application name in the prefix lets startDesktop clear this driver's old screenshots while
// leaving those of differently named drivers in the same folder.
QString screenshotPrefix() { return QStringLiteral("failed-%1-").arg(QCoreApplication::applicationName()); }

} // namespace

QString programTitle() { return mandel::windowTitleFor(QStringLiteral(SITE_ADDRESS)); }

QString pageAddress() { return mandel::pageAddress(QStringLiteral(SITE_ADDRESS)); }

QString outputFolder() { return QStringLiteral(E2E_OUTPUT_DIR); }

bool startDesktop(VirtualDisplay &display, const DisplayOptions &options)
{
    QDir output(outputFolder());
    for (const QString &old : output.entryList({screenshotPrefix() + QStringLiteral("*.png")}, QDir::Files))
        output.remove(old);
    return display.start(options);
}

// The default applies only when E2E_PROGRAM is unset; set but empty, it yields an empty path.
QString testedProgram() { return qEnvironmentVariable("E2E_PROGRAM", QStringLiteral(PROGRAM_PATH)); }

std::unique_ptr<ProgramRun> programOn(VirtualDisplay &display)
{
    return std::make_unique<ProgramRun>(display, testedProgram());
}

QString saveScreenshot(ProgramRun &program, const QString &name)
{
    QString safe = screenshotPrefix() + name;
    // Each run of other characters becomes one dash: "stopped for 0.45 s" turns into
    // "stopped-for-0-45-s".
    safe.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("-"));
    const QString file = QDir(outputFolder()).filePath(safe + QStringLiteral(".png"));
    // An empty string tells the caller that no file was written.
    return program.grabClient().save(file) ? file : QString();
}

void endProgram(VirtualDisplay &display, std::unique_ptr<ProgramRun> &program,
                const QByteArray &expectedOutput)
{
    // The QtTest macros below return early on failure, so a guard covers every exit. Declared
    // before `run`, it fires after the program object is destroyed.
    const auto reportFailure = qScopeGuard([&display] {
        if (QTest::currentTestFailed())
            display.reportLogsAtEnd();
    });
    // The picture must be taken before the close request, while there is still a window to show.
    if (QTest::currentTestFailed()) {
        if (program && program->isRunning())
            qInfo("failure screenshot: %s",
                  qPrintable(saveScreenshot(
                      *program, QStringLiteral("%1-%2").arg(QLatin1String(QTest::currentTestFunction()),
                                                            QLatin1String(QTest::currentDataTag())))));
    }
    if (display.desktop().isOpen()) // not when the desktop did not start
        display.desktop().releaseAll();
    // Taking ownership leaves the caller's pointer null whichever check returns early, so the next
    // test cannot meet this run again.
    const std::unique_ptr<ProgramRun> run = std::move(program);
    if (!run)
        return;
    if (run->isRunning()) {
        const ExitResult exit = run->close(ExitTimeout);
        QVERIFY2(exit.ended, "the program did not end after a close request");
        QVERIFY2(!exit.crashed, "the program crashed on closing");
        QCOMPARE(exit.status, 0);
    }
    // Read after the close, so that anything printed while shutting down counts too.
    const QByteArray printed = run->printed();
    QVERIFY2(printed == expectedOutput, printed.constData());
}

} // namespace e2e
