// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The program as a command: the two options it answers without a display,
// and a start where no display can be opened, which must end with one line
// and status 1 rather than an abort.
#include <QProcess>
#include <QTest>

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void answersWithoutAWindow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("display");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("--version") << QStringList{"--version"} << QString() << 0
                                   << QStringLiteral("mandelbrot-vorbel " PROGRAM_VERSION "\n") << QString();
        QTest::newRow("--help") << QStringList{"--help"} << QString() << 0
                                << QStringLiteral("Usage: mandelbrot-vorbel [--help | --version]\n")
                                << QString();
        QTest::newRow("--help among ignored arguments")
            << QStringList{"stray", "--help"} << ":999" << 0
            << QStringLiteral("Usage: mandelbrot-vorbel [--help | --version]\n") << QString();
        QTest::newRow("a display that is not there")
            << QStringList{} << ":999" << 1 << QString()
            << QStringLiteral("mandelbrot-vorbel: cannot open the display \":999\"\n");
        QTest::newRow("no display at all")
            << QStringList{"ignored"} << QString() << 1 << QString()
            << QStringLiteral("mandelbrot-vorbel: no display to open: DISPLAY is not set\n");
    }
    void answersWithoutAWindow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, display);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        if (!display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), display);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(PROGRAM_PATH), arguments);
        QVERIFY(program.waitForFinished(20000));

        QCOMPARE(program.exitStatus(), QProcess::NormalExit); // no abort
        QCOMPARE(program.exitCode(), status);
        const QString stdOut = QString::fromLocal8Bit(program.readAllStandardOutput());
        QVERIFY2(stdOut.startsWith(out), qPrintable(stdOut));
        QVERIFY(out.isEmpty() || !stdOut.isEmpty());
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()), err);
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
