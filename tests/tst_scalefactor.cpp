// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Which display scales the program leaves to Qt, which it raises to 1
// because the Qt it runs on cannot draw them, and which it sets aside.
#include "app/scalefactor.h"

#include <QTest>

using namespace mandel;

class TestScaleFactor : public QObject
{
    Q_OBJECT

private slots:
    void drawableScaleFactor_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("qt");
        QTest::addColumn<double>("used"); // 0: left as it is
        QTest::newRow("0.5 on Qt 6.4") << QByteArray("0.5") << "6.4.2" << 1.0;
        QTest::newRow("0.75 on Qt 6.7") << QByteArray(" 0.75 ") << "6.7.3" << 1.0;
        QTest::newRow("0.5 on Qt 6.8") << QByteArray("0.5") << "6.8.2" << 0.0;
        QTest::newRow("0.999 on Qt 6.4") << QByteArray("0.999") << "6.4.2" << 1.0;
        QTest::newRow("1 on Qt 6.4") << QByteArray("1") << "6.4.2" << 0.0;
        QTest::newRow("1.5 on Qt 6.4") << QByteArray("1.5") << "6.4.2" << 0.0;
        QTest::newRow("unset") << QByteArray() << "6.4.2" << 0.0;
        QTest::newRow("empty") << QByteArray("  ") << "6.8.2" << 0.0;
        // The ends of the range, and just beyond them.
        QTest::newRow("0.25 on Qt 6.8") << QByteArray("0.25") << "6.8.2" << 0.0;
        QTest::newRow("0.2499 on Qt 6.8") << QByteArray("0.2499") << "6.8.2" << 1.0;
        QTest::newRow("0.2499 on Qt 6.4") << QByteArray("0.2499") << "6.4.2" << 1.0;
        QTest::newRow("8") << QByteArray("8") << "6.4.2" << 0.0;
        QTest::newRow("8.001") << QByteArray("8.001") << "6.8.2" << 1.0;
        // What Qt would take and draw nothing of, or ignore.
        QTest::newRow("not a number") << QByteArray("half") << "6.4.2" << 1.0;
        QTest::newRow("zero") << QByteArray("0") << "6.4.2" << 1.0;
        QTest::newRow("negative") << QByteArray("-1") << "6.8.2" << 1.0;
        QTest::newRow("huge") << QByteArray("1e9") << "6.4.2" << 1.0;
        QTest::newRow("inf") << QByteArray("inf") << "6.8.2" << 1.0;
        QTest::newRow("nan") << QByteArray("nan") << "6.4.2" << 1.0;
    }
    void drawableScaleFactor()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, qt);
        QFETCH(double, used);
        const std::optional<double> factor =
            mandel::drawableScaleFactor(value, QVersionNumber::fromString(qt));
        QCOMPARE(factor.value_or(0.0), used);
    }
};

QTEST_GUILESS_MAIN(TestScaleFactor)
#include "tst_scalefactor.moc"
