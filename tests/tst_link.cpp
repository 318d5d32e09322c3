// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The site link: its two looks as the pointer moves over the window, and
// the page that a click hands to the desktop.
#include "app/canvas.h"
#include "app/config.h"
#include "app/form1.h"
#include "link/linklabel.h"
#include "link/sitelink.h"
#include "tests/support/pagerecorder.h"
#include "tests/support/windowtest.h"

#include <QAccessible>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

using namespace mandel;
using namespace mandel::test;

class TestLink : public QObject
{
    Q_OBJECT

    std::unique_ptr<Form1> form;
    PageRecorder recorder;

    QPoint onLink() const { return form->lblSito->geometry().center(); }

    void moveTo(QPoint at) { QTest::mouseMove(form->windowHandle(), at); }

    // The pointer leaves the window, then comes back at `at` with an enter
    // event alone, as the window system sends it when a window appears
    // under a still pointer, or on Wayland when the pointer enters.
    static void leaveThenEnter(Form1 &window, QPoint at)
    {
        QWindow *handle = window.windowHandle();
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(handle, &leave);
        QEnterEvent enter(at, at, handle->mapToGlobal(QPointF(at)));
        QCoreApplication::sendEvent(handle, &enter);
    }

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

    // Where the pointer comes to rest by entering the window there, without
    // a move, and whether the link ends up red and bold. It lights only
    // over the link, and goes dark only by a move over bare background.
    void enteringLightsTheLinkWhereThePointerRests_data()
    {
        QTest::addColumn<bool>("litBefore");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("highlighted");
        const QPoint link(-1, -1); // stands for the link's centre
        const QPoint helpText(100, 450), caption(100, 518), bare(790, 480), leftCanvas(200, 200);
        QTest::newRow("onto the link") << false << link << true;
        QTest::newRow("onto the help text") << false << helpText << false;
        QTest::newRow("onto the link's caption") << false << caption << false;
        QTest::newRow("onto a canvas") << false << leftCanvas << false;
        QTest::newRow("onto bare background") << false << bare << false;
        QTest::newRow("lit, back onto the link") << true << link << true;
        QTest::newRow("lit, back onto bare background") << true << bare << true;
    }
    void enteringLightsTheLinkWhereThePointerRests()
    {
        QFETCH(bool, litBefore);
        QFETCH(QPoint, at);
        QFETCH(bool, highlighted);
        if (litBefore)
            moveTo(onLink());
        QCOMPARE(this->highlighted(), litBefore);
        leaveThenEnter(*form, at == QPoint(-1, -1) ? onLink() : at);
        QCOMPARE(this->highlighted(), highlighted);
        // And the first move over bare background turns it back.
        moveTo(QPoint(790, 480));
        QVERIFY(!this->highlighted());
    }

    // A window that appears under a pointer resting where the link comes
    // lights the link, though the pointer never moves over it.
    void windowAppearingUnderAStillPointerLightsTheLink()
    {
        Form1 fresh(pictures(), 0.01);
        fresh.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fresh));
        QCOMPARE(fresh.lblSito->palette().color(QPalette::WindowText), NormalLinkLook.colour);
        leaveThenEnter(fresh, fresh.lblSito->geometry().center());
        QCOMPARE(fresh.lblSito->palette().color(QPalette::WindowText), HighlightedLinkLook.colour);
        QVERIFY(fresh.lblSito->font().bold());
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

    // With nothing to open web addresses the click changes nothing.
    void noBrowserChangesNothing()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        // Qt's offscreen platform has no browser to offer, and says so once.
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("QPlatformServices::openUrl")));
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
