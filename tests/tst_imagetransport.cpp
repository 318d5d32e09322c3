// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's choice of image transport: made only where the user has made
// none, and gone from the environment again once the application has
// connected, whatever the user had set.
#include "app/imagetransport.h"

#include <QTest>

#include <optional>

using mandel::ImageTransport;

namespace {

constexpr char Variable[] = "QT_XCB_NO_MITSHM";

std::optional<QByteArray> value()
{
    if (!qEnvironmentVariableIsSet(Variable))
        return std::nullopt;
    return qgetenv(Variable);
}

} // namespace

Q_DECLARE_METATYPE(std::optional<QByteArray>)

class TestImageTransport : public QObject
{
    Q_OBJECT

private slots:
    void choiceAndRestore_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("user");
        QTest::addColumn<std::optional<QByteArray>>("whileConnecting");
        const std::optional<QByteArray> unset;
        QTest::newRow("not set: shared memory off") << unset << std::optional<QByteArray>("1");
        QTest::newRow("set to 1") << std::optional<QByteArray>("1") << std::optional<QByteArray>("1");
        // Qt reads any value as set; the program does not read it otherwise.
        QTest::newRow("set to 0") << std::optional<QByteArray>("0") << std::optional<QByteArray>("0");
        QTest::newRow("set empty") << std::optional<QByteArray>("") << std::optional<QByteArray>("");
    }
    void choiceAndRestore()
    {
        QFETCH(std::optional<QByteArray>, user);
        QFETCH(std::optional<QByteArray>, whileConnecting);
        if (user)
            qputenv(Variable, *user);
        else
            qunsetenv(Variable);

        {
            ImageTransport transport;
            QCOMPARE(value(), whileConnecting);
            transport.restoreEnvironment();
            QCOMPARE(value(), user);
        }
        QCOMPARE(value(), user); // and the end of the object changes nothing more

        {
            const ImageTransport transport;
            QCOMPARE(value(), whileConnecting);
        }
        QCOMPARE(value(), user); // restored when the object ends, too
    }

    void cleanup() { qunsetenv(Variable); }
};

QTEST_GUILESS_MAIN(TestImageTransport)
#include "tst_imagetransport.moc"
