// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Which display scales the program raises to 1 because the Qt it runs on
// cannot draw them, and which it leaves to Qt.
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
        QTest::newRow("0.999 on Qt 6.4") << QByteArray("0.999") << "6.4.2" << 1.0;
        QTest::newRow("0 on Qt 6.4") << QByteArray("0") << "6.4.2" << 1.0;
        QTest::newRow("0.5 on Qt 6.8") << QByteArray("0.5") << "6.8.2" << 0.0;
        QTest::newRow("0.25 on Qt 6.11") << QByteArray("0.25") << "6.11.0" << 0.0;
        QTest::newRow("1 on Qt 6.4") << QByteArray("1") << "6.4.2" << 0.0;
        QTest::newRow("1.5 on Qt 6.4") << QByteArray("1.5") << "6.4.2" << 0.0;
        QTest::newRow("unset") << QByteArray() << "6.4.2" << 0.0;
        QTest::newRow("empty") << QByteArray("  ") << "6.4.2" << 0.0;
        // Not a number: Qt's to take or ignore.
        QTest::newRow("a word on Qt 6.4") << QByteArray("half") << "6.4.2" << 0.0;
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
