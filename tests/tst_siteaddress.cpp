// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The site's address: the one rule that the configuration applies to it, the
// choice of the value that a configuration keeps, and the page address that
// the compiled-in value gives.
#include "app/config.h"
#include "link/sitelink.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <optional>

using namespace mandel;

namespace {

// Two minutes for each run of CMake, since a whole configuration can outlast the 30 seconds that
// QProcess waits by default.
constexpr int CMakeTimeoutMs = 120000;
// The address expected when none is given. It has to agree with the default in the CMake code, or
// the configuration test fails.
const QString DefaultAddress = QStringLiteral("https://www.example.org");

// A status of -1 means that CMake did not start, did not finish in time or crashed. The tests ask
// for exactly 0 or for more than 0, so such a run counts neither as accepted nor as rejected.
struct Run {
    int status = -1;
    QString output;
};

// How CMake's output reaches the reader: a plain pipe, or, as make tells its
// children when its own output is a terminal, a terminal, where CMake colours
// its messages.
enum class Output { Pipe, Terminal };

// Runs CMake with SITE_ADDRESS set to `address` in its environment, or
// absent from it. The output is read for its words: any colouring is left
// out.
Run runCMake(const QStringList &arguments, const std::optional<QString> &address,
             Output output = Output::Pipe)
{
    // The rest of the environment is kept so that CMake finds its tools. SITE_ADDRESS is removed
    // first, or a value set for the surrounding build would reach the runs that are meant to have
    // none. An absent variable and an empty one are different cases here.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("SITE_ADDRESS"));
    if (address)
        environment.insert(QStringLiteral("SITE_ADDRESS"), *address);
    // The plain-pipe case has to remove these variables, not just leave them alone: a test started
    // by make from a terminal may have inherited them.
    for (const QString &variable :
         {QStringLiteral("MAKE_TERMOUT"), QStringLiteral("MAKE_TERMERR"), QStringLiteral("CLICOLOR_FORCE")}) {
        if (output == Output::Terminal)
            environment.insert(variable, variable == QLatin1String("CLICOLOR_FORCE")
                                             ? QStringLiteral("1")
                                             : QStringLiteral("/dev/tty"));
        else
            environment.remove(variable);
    }
    QProcess cmake;
    cmake.setProcessEnvironment(environment);
    // CMake writes errors to standard error and progress to standard output. Merged, they form one
    // text in which a test can check what came first.
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    cmake.start(QStringLiteral(CMAKE_COMMAND), arguments);
    // Covers a failed start as well as a timeout. A process still running is killed when the
    // QProcess goes out of scope.
    if (!cmake.waitForFinished(CMakeTimeoutMs))
        return {};
    // Matches the escape sequences that set colours, such as ESC[31m. Left in, they would come
    // before or between the words that the tests look for.
    static const QRegularExpression colouring(QStringLiteral("\\x1b\\[[0-9;]*m"));
    // The exit code means something only after a normal exit, so a crash is reported as -1.
    return {cmake.exitStatus() == QProcess::NormalExit ? cmake.exitCode() : -1,
            QString::fromLocal8Bit(cmake.readAll()).remove(colouring)};
}

// The value of SITE_ADDRESS in a build folder's cache, if it has one.
std::optional<QString> cachedAddress(const QString &buildDir)
{
    // A missing cache file and a cache without the entry give the same result, nullopt. An entry
    // with an empty value gives an empty string instead.
    QFile cache(buildDir + QStringLiteral("/CMakeCache.txt"));
    if (!cache.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    const QString text = QString::fromUtf8(cache.readAll());
    // The multiline option lets ^ and $ match at each line of the cache, not just at the ends of
    // the whole text.
    const auto match =
        QRegularExpression(QStringLiteral("^SITE_ADDRESS:STRING=(.*)$"), QRegularExpression::MultilineOption)
            .match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

} // namespace

// Lets Output be used as a column type, since test data passes through Qt's meta-type system. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Output)

class TestSiteAddress : public QObject
{
    Q_OBJECT

private slots:
    // Checks the address that this build was configured with, whatever it is, so it asks for a
    // form and not for a certain host. The path is simply appended, which gives a single slash
    // because an accepted address never ends in one.
    void compiledAddressGivesAStrictPageUrl()
    {
        const QString site = QLatin1String(siteAddress);
        const QString page = pageAddress(site);
        QCOMPARE(page, site + QStringLiteral("/FRATTALI/Mand.htm"));
        const QUrl url(page, QUrl::StrictMode);
        QVERIFY2(url.isValid(), qPrintable(url.errorString()));
        QVERIFY(!url.host().isEmpty());
        QCOMPARE(url.path(), QStringLiteral("/FRATTALI/Mand.htm"));
        QVERIFY(url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https"));
    }

    // problem: a part of the message for a rejected value, empty for one
    // that is accepted.
    void rule_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("problem");
        // A host label may have at most 63 characters. This one is used as it is in an accepted
        // row, and with one more letter in front, making 64, in a rejected one.
        const QString label63(63, QLatin1Char('a'));

        QTest::newRow("name") << DefaultAddress << QString();
        QTest::newRow("upper-case scheme and host") << QStringLiteral("HTTPS://Example.ORG") << QString();
        QTest::newRow("http, IPv4") << QStringLiteral("http://1.2.3.4") << QString();
        QTest::newRow("IPv4 extremes") << QStringLiteral("http://0.255.0.255") << QString();
        QTest::newRow("IPv6 with port") << QStringLiteral("https://[::1]:8080") << QString();
        QTest::newRow("IPv6 in full") << QStringLiteral("https://[2001:db8:0:0:0:ff00:42:8329]") << QString();
        QTest::newRow("IPv6 ending in IPv4") << QStringLiteral("https://[::ffff:192.0.2.1]") << QString();
        QTest::newRow("hyphen inside, highest port")
            << QStringLiteral("https://a-b.example:65535") << QString();
        QTest::newRow("one label, lowest port") << QStringLiteral("http://localhost:1") << QString();
        QTest::newRow("label of 63") << QStringLiteral("https://%1.org").arg(label63) << QString();

        // Characters with a meaning to a shell, and further down a space, an @ and a line break,
        // are all expected to get the message about allowed characters, whatever else is wrong
        // with the value.
        QTest::newRow("command after ;")
            << QStringLiteral("https://x;touch MARKER") << QStringLiteral("only letters, digits");
        QTest::newRow("backticks") << QStringLiteral("https://x`touch MARKER`")
                                   << QStringLiteral("only letters");
        QTest::newRow("command substitution")
            << QStringLiteral("https://$(touch MARKER)") << QStringLiteral("only letters");
        QTest::newRow("space") << QStringLiteral("https://a b") << QStringLiteral("only letters");
        // The host is valid here, so the port alone can cause the rejection.
        QTest::newRow("port above 65535")
            << QStringLiteral("https://1.2.3.4:99999") << QStringLiteral("between 1 and 65535");
        QTest::newRow("port 0") << QStringLiteral("https://x:0") << QStringLiteral("between 1 and 65535");
        // As a number 080 would be in range. The leading zero alone makes it invalid, and it gets
        // the same message as a port out of range.
        QTest::newRow("port with leading zero")
            << QStringLiteral("https://x:080") << QStringLiteral("between 1 and 65535");
        QTest::newRow("empty port") << QStringLiteral("https://x:")
                                    << QStringLiteral("port must be a number");
        QTest::newRow("empty label") << QStringLiteral("https://host..x") << QStringLiteral("empty part");
        // Split at its dots, the host ends in an empty part, so this is refused like the doubled
        // dot above.
        QTest::newRow("trailing dot")
            << QStringLiteral("https://example.org.") << QStringLiteral("empty part");
        QTest::newRow("leading hyphen") << QStringLiteral("https://-x.org") << QStringLiteral("hyphen");
        QTest::newRow("trailing hyphen") << QStringLiteral("https://x-.org") << QStringLiteral("hyphen");
        QTest::newRow("label of 64") << QStringLiteral("https://a%1.org").arg(label63)
                                     << QStringLiteral("longer than 63");
        QTest::newRow("octet above 255")
            << QStringLiteral("https://256.1.1.1") << QStringLiteral("0 and 255");
        // A host made only of numbers is judged as an IPv4 address, not accepted as a name with
        // three labels.
        QTest::newRow("three numbers") << QStringLiteral("https://1.2.3") << QStringLiteral("four numbers");
        QTest::newRow("IPv6 unclosed") << QStringLiteral("https://[::1") << QStringLiteral("closing bracket");
        // The :: stands for as many zero groups as are needed to make eight. With two of them the
        // length of each would be open, so only one is allowed.
        QTest::newRow("IPv6 two gaps")
            << QStringLiteral("https://[1::2::3]") << QStringLiteral("not an IPv6");
        QTest::newRow("IPv6 nine groups")
            << QStringLiteral("https://[1:2:3:4:5:6:7:8:9]") << QStringLiteral("not an IPv6");
        // A zone is refused as a malformed IPv6 address, not with the message about allowed
        // characters that the @ of the user row gets.
        QTest::newRow("IPv6 zone") << QStringLiteral("https://[fe80::1%25eth0]")
                                   << QStringLiteral("not an IPv6");
        QTest::newRow("other scheme")
            << QStringLiteral("ftp://example.org") << QStringLiteral("http or https");
        QTest::newRow("no scheme") << QStringLiteral("www.example.org") << QStringLiteral("does not start");
        QTest::newRow("no host") << QStringLiteral("https://") << QStringLiteral("host is missing");
        // The page's path begins with a slash of its own, so one at the end of the address would
        // be doubled.
        QTest::newRow("trailing slash")
            << QStringLiteral("https://example.org/") << QStringLiteral("nothing may follow");
        QTest::newRow("path") << QStringLiteral("https://example.org/FRATTALI")
                              << QStringLiteral("nothing may follow");
        QTest::newRow("user") << QStringLiteral("https://user@example.org") << QStringLiteral("only letters");
        QTest::newRow("second line") << QStringLiteral("https://example.org\nhttps://other.org")
                                     << QStringLiteral("only letters");
    }

    void rule()
    {
        QFETCH(QString, address);
        QFETCH(QString, problem);
        // With -P CMake runs the script alone, without configuring a project, so a row needs no
        // build folder and leaves no cache behind. The address travels in the environment, where
        // no shell interprets it.
        const Run run =
            runCMake({QStringLiteral("-P"), QStringLiteral(SOURCE_DIR "/cmake/SiteAddress.cmake")}, address);
        if (problem.isEmpty()) {
            QVERIFY2(run.status == 0, qPrintable(run.output));
            // What the rule accepts, the link can open.
            const QUrl page(pageAddress(address), QUrl::StrictMode);
            QVERIFY2(page.isValid(), qPrintable(page.errorString()));
            QVERIFY(!page.host().isEmpty());
        } else {
            // More than 0, not merely different from 0: a crash or a timeout gives -1 and must not
            // pass as a rejection.
            QVERIFY2(run.status > 0, qPrintable(run.output));
            // CMake wraps its messages: compare with the spaces folded.
            const QString message = run.output.simplified();
            QVERIFY2(message.contains(problem), qPrintable(run.output));
            // Whatever the problem, the message also has to show the command that sets another
            // address.
            QVERIFY2(message.contains(QStringLiteral("make build SITE_ADDRESS=")), qPrintable(run.output));
        }
    }

    // A whole configuration: a rejected value stops it with the address's
    // message first and is not kept; the next plain configuration takes the
    // last good value, and an empty one the default.
    void configurationKeepsTheLastGoodAddress_data()
    {
        QTest::addColumn<Output>("output");
        QTest::newRow("pipe") << Output::Pipe;
        QTest::newRow("terminal") << Output::Terminal;
    }

    void configurationKeepsTheLastGoodAddress()
    {
        QFETCH(Output, output);
        // All the steps share this folder, because what is tested is the cache carried from one
        // configuration to the next. It is deleted when the test ends.
        QTemporaryDir build;
        QVERIFY(build.isValid());
        // The generator is the same in each run, since CMake refuses a folder that was configured
        // with another one.
        const QStringList configure{QStringLiteral("-S"),
                                    QStringLiteral(SOURCE_DIR),
                                    QStringLiteral("-B"),
                                    build.path(),
                                    QStringLiteral("-G"),
                                    QStringLiteral("Ninja"),
                                    QStringLiteral("-DBUILD_TESTING=OFF")};
        const QString good = QStringLiteral("https://[::1]:8080");
        const QString bad = QStringLiteral("https://a b");

        // A failing check inside a lambda returns from the lambda only. That is why each call
        // below is followed by a look at currentTestFailed: without it the test would go on with a
        // cache in an unexpected state.
        const auto rejects = [&](const QString &address) {
            const Run run = runCMake(configure, address, output);
            QVERIFY2(run.status > 0, qPrintable(run.output));
            // The error has to open the output, so the address is checked before CMake reports
            // anything else.
            QVERIFY2(run.output.startsWith(QStringLiteral("CMake Error")), qPrintable(run.output));
            QVERIFY2(run.output.contains(QStringLiteral("SITE_ADDRESS \"%1\"").arg(address)),
                     qPrintable(run.output));
        };
        // Checks the value in two places: the cache, which the next configuration reads, and the
        // generated header, which the program is compiled with.
        const auto accepts = [&](const std::optional<QString> &address, const QString &kept) {
            const Run run = runCMake(configure, address, output);
            QVERIFY2(run.status == 0, qPrintable(run.output));
            QCOMPARE(cachedAddress(build.path()), std::optional<QString>(kept));
            QFile header(build.path() + QStringLiteral("/app/generated/app/config.h"));
            QVERIFY(header.open(QIODevice::ReadOnly | QIODevice::Text));
            const QString text = QString::fromUtf8(header.readAll());
            QVERIFY2(text.contains(QStringLiteral("siteAddress[] = \"%1\";").arg(kept)), qPrintable(text));
        };

        rejects(bad);
        if (QTest::currentTestFailed())
            return;
        // The folder was new, so no earlier value exists and the rejected one must not have become
        // the first.
        QCOMPARE(cachedAddress(build.path()), std::nullopt);
        accepts(std::nullopt, DefaultAddress);
        if (QTest::currentTestFailed())
            return;
        accepts(good, good);
        if (QTest::currentTestFailed())
            return;
        rejects(bad);
        if (QTest::currentTestFailed())
            return;
        // The rejected value must not have replaced the good one, which the next run, with no
        // address given, has to find again.
        QCOMPARE(cachedAddress(build.path()), std::optional<QString>(good));
        accepts(std::nullopt, good);
        if (QTest::currentTestFailed())
            return;
        // Here the variable is set but empty, unlike the absent one just before. It has to bring
        // back the default even though the cache still holds the good address.
        accepts(QString(), DefaultAddress);
    }
};

// Running CMake through QProcess needs an application object but no window, so this test too runs
// without a display.
QTEST_GUILESS_MAIN(TestSiteAddress)
#include "tst_siteaddress.moc"
