// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The site link: its two looks as the pointer moves over the window, and
// the page that a click hands to the desktop.
#include "app/canvas.h"
#include "app/config.h"
#include "app/form1.h"
#include "app/linklabel.h"
#include "link/sitelink.h"
#include "tests/support/windowtest.h"

#include <QAccessible>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace mandel;
using namespace mandel::test;

namespace {

constexpr int OpenerTimeoutMs = 10000;

// A slow stand-in for xdg-open: it writes down its arguments and where its
// standard input, output and error lead, then stays until the test lets it
// go (or half a minute has passed).
constexpr char SlowOpenerScript[] =
    "#!/bin/sh\n"
    "streams=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
    "printf '%s\\n' \"$#\" \"$1\" \"$streams\" >\"$OPENER_RECORD.part\"\n"
    "mv \"$OPENER_RECORD.part\" \"$OPENER_RECORD\"\n"
    "i=0\n"
    "while [ ! -e \"$OPENER_RELEASE\" ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done\n";

} // namespace

// Stands in for the desktop's browser and remembers what it was asked.
class PageRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }
};

class TestLink : public QObject
{
    Q_OBJECT

    std::unique_ptr<Form1> form;
    PageRecorder recorder;

    QPoint onLink() const { return form->lblSito->geometry().center(); }

    void moveTo(QPoint at) { QTest::mouseMove(form->windowHandle(), at); }

    void clickLink() { QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, onLink()); }

    bool highlighted() const
    {
        const QColor colour = form->lblSito->palette().color(QPalette::WindowText);
        const bool bold = form->lblSito->font().bold();
        if (colour == HighlightedLinkLook.colour && bold)
            return true;
        if (colour == NormalLinkLook.colour && !bold)
            return false;
        qFatal("the link has a mixed look");
    }

private slots:
    void initTestCase()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "open");
    }
    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }
    void init()
    {
        recorder.opened.clear();
        form = std::make_unique<Form1>(pictures(), 0.01);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Start every test with the pointer over a control that has no
        // movement handler; a move to where the pointer already is is no move.
        moveTo(QPoint(600, 200));
    }
    void cleanup() { form.reset(); }

    void pageAddressOfTheSite()
    {
        QCOMPARE(pageAddress(QStringLiteral("https://www.example.org")),
                 QStringLiteral("https://www.example.org/FRATTALI/Mand.htm"));
    }

    // Where the pointer goes, in order, and whether the link ends up red and
    // bold. Only the link and the bare background change it.
    void lookFollowsThePointer_data()
    {
        QTest::addColumn<QList<QPoint>>("path");
        QTest::addColumn<bool>("highlighted");
        const QPoint link(-1, -1); // stands for the link's centre
        const QPoint helpText(100, 450), caption(100, 518), leftCanvas(200, 200), rightCanvas(600, 200);
        const QPoint bare(790, 480), swatch(720, 420);
        QTest::newRow("over the link") << QList<QPoint>{link} << true;
        QTest::newRow("link, then help text") << QList<QPoint>{link, helpText} << true;
        QTest::newRow("link, then its caption") << QList<QPoint>{link, caption} << true;
        QTest::newRow("link, then a canvas") << QList<QPoint>{link, leftCanvas, rightCanvas} << true;
        QTest::newRow("link, then the swatch") << QList<QPoint>{link, swatch} << true;
        QTest::newRow("link, then bare background") << QList<QPoint>{link, helpText, bare} << false;
        QTest::newRow("bare background only") << QList<QPoint>{bare, bare} << false;
        QTest::newRow("back onto the link") << QList<QPoint>{link, bare, link} << true;
    }
    void lookFollowsThePointer()
    {
        QFETCH(QList<QPoint>, path);
        QFETCH(bool, highlighted);
        for (const QPoint &at : path)
            moveTo(at == QPoint(-1, -1) ? onLink() : at);
        QCOMPARE(this->highlighted(), highlighted);
    }

    // Bold text is wider; the link keeps fitting it and keeps its left edge.
    void linkWidensToItsBoldText()
    {
        const QRect normal = form->lblSito->geometry();
        moveTo(onLink());
        const QRect bold = form->lblSito->geometry();
        QCOMPARE(bold.left(), normal.left());
        QVERIFY(bold.width() > normal.width());
        QVERIFY(bold.width() >= QFontMetrics(form->lblSito->font()).horizontalAdvance(form->lblSito->text()));
        moveTo(QPoint(790, 480));
        QCOMPARE(form->lblSito->geometry(), normal);
    }

    void pointerIsTheArrowEverywhere()
    {
        for (QWidget *w : form->findChildren<QWidget *>())
            QCOMPARE(w->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(form->cursor().shape(), Qt::ArrowCursor);
    }

    void eachClickOpensThePageOnce()
    {
        clickLink();
        QCOMPARE(recorder.opened, QList<QUrl>{QUrl(pageAddress(QLatin1String(siteAddress)))});
        clickLink();
        clickLink();
        QCOMPARE(recorder.opened.size(), 3);
        QVERIFY(recorder.opened.back().toString().endsWith(QStringLiteral("/FRATTALI/Mand.htm")));
    }

    void pressReleasedOffTheLinkOpensNothing()
    {
        QTest::mousePress(form->windowHandle(), Qt::LeftButton, {}, onLink());
        QTest::mouseRelease(form->windowHandle(), Qt::LeftButton, {}, QPoint(790, 480));
        QVERIFY(recorder.opened.isEmpty());
    }

    void clickDuringAWalkOpensThePageAndTheWalkGoesOn()
    {
        QTimer::singleShot(50, form.get(), [this] { clickLink(); });
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, QPoint(2 + 199, 2 + 198));
        QVERIFY(walksEnd(*form));
        QCOMPARE(recorder.opened.size(), 1);
        QCOMPARE(form->Lbltappe->text(), QString("100"));
    }

    // Assistive technology sees a link to the page and can press it, which
    // opens the page as a click does.
    void screenReadersCanFollowTheLink()
    {
        QAccessibleInterface *link = QAccessible::queryAccessibleInterface(form->lblSito);
        QCOMPARE(link->role(), QAccessible::Link);
        QCOMPARE(link->text(QAccessible::Name), QString("Collegamento al sito"));
        const QString page = pageAddress(QLatin1String(siteAddress));
        QCOMPARE(link->text(QAccessible::Value), page);
        QCOMPARE(link->text(QAccessible::Description), page);
        QAccessibleActionInterface *actions = link->actionInterface();
        QVERIFY(actions);
        QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(recorder.opened, QList<QUrl>{QUrl(page)});
    }

    // The program's own opener runs xdg-open with the page as its one
    // argument and the null device as its standard streams. This process
    // stands for the program, its output captured through a pipe: while the
    // opener still runs, the pipe's reader already sees the output end.
    void openerLeavesTheProgramsOutputAlone()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QFile script(folder.filePath(QStringLiteral("xdg-open")));
        QVERIFY(script.open(QIODevice::WriteOnly) && script.write(SlowOpenerScript) > 0);
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString record = folder.filePath(QStringLiteral("record"));
        const QString release = folder.filePath(QStringLiteral("release"));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(folder.path()) + ':' + path);
        qputenv("OPENER_RECORD", QFile::encodeName(record));
        qputenv("OPENER_RELEASE", QFile::encodeName(release));
        const auto restore = qScopeGuard([&] {
            // Lets the stand-in opener end now; should the file not be made,
            // it ends by itself a little later, so the result does not matter.
            (void)QFile(release).open(QIODevice::WriteOnly);
            qputenv("PATH", path);
            initTestCase();
        });

        int output[2];
        QVERIFY(::pipe2(output, O_CLOEXEC) == 0);
        const int savedOut = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
        const int savedErr = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
        QVERIFY(savedOut >= 0 && savedErr >= 0);
        std::fflush(stdout);
        ::dup2(output[1], 1);
        ::dup2(output[1], 2);
        ::close(output[1]);
        {
            const DetachedOpener opener;
            clickLink();
        }
        ::dup2(savedOut, 1);
        ::dup2(savedErr, 2);
        ::close(savedOut);
        ::close(savedErr);

        // QTest::qWaitFor rather than QTRY_VERIFY_WITH_TIMEOUT, whose expansion
        // narrows a count of milliseconds on Qt 6.8 (-Wconversion).
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(record); }, OpenerTimeoutMs));
        pollfd end{output[0], POLLIN, 0};
        const int ready = ::poll(&end, 1, OpenerTimeoutMs);
        char rest[4096];
        while (::read(output[0], rest, sizeof rest) > 0) {}
        ::close(output[0]);
        QVERIFY2(ready == 1 && (end.revents & POLLHUP), "the opener holds the program's output");
        QVERIFY(!QFile::exists(release)); // the opener was still running

        QFile recorded(record);
        QVERIFY(recorded.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString null = QProcess::nullDevice();
        QCOMPARE(QString::fromUtf8(recorded.readAll()).split(u'\n', Qt::SkipEmptyParts),
                 (QStringList{"1", pageAddress(QLatin1String(siteAddress)), null, null, null}));
    }

    // With nothing to open web addresses the click changes nothing.
    void noBrowserChangesNothing()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        moveTo(onLink());
        const QRect before = form->lblSito->geometry();
        clickLink();
        QCOMPARE(form->lblSito->geometry(), before);
        QVERIFY(highlighted());
        QVERIFY(form->isVisible());
        initTestCase();
    }
};

QTEST_MAIN(TestLink)
#include "tst_link.moc"
