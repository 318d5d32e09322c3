// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window in the frames of two X window managers, each in its default
// configuration: openbox, which offers maximizing to every window that can
// be resized, and blackbox, which leaves out what the window's Motif hints
// leave out. What the frame offers, what its buttons do, and how small its
// sizing border lets the window become, read back from the screen.
#include "expected.h"
#include "testrun.h"

#include <QTest>

#include <cstdlib>

using namespace e2e;

Q_DECLARE_METATYPE(xdriver::WindowManager)

namespace {

constexpr double StartTimeout = 30.0;
constexpr double ShowTimeout = 10.0;
constexpr double QuietSpell = 1.0; // how long the window must keep its size
constexpr int DragSteps = 10;

const char *const MaximizeActions[] = {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"};

} // namespace

class WindowFrame : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void maximize_data();
    void maximize();
    void smallestSize_data();
    void smallestSize();

private:
    void startOn(WindowManager manager);
    bool keepsSize(QSize size, double seconds);
    void drag(QPoint from, QPoint to);

    std::unique_ptr<VirtualDisplay> m_display;
    std::unique_ptr<ProgramRun> m_program;
};

void WindowFrame::init() { m_display = std::make_unique<VirtualDisplay>(); }

void WindowFrame::cleanup()
{
    if (m_display)
        endProgram(*m_display, m_program);
    m_display.reset();
}

void WindowFrame::startOn(WindowManager manager)
{
    DisplayOptions options;
    options.manager = manager;
    QVERIFY2(startDesktop(*m_display, options), qPrintable(m_display->problem()));
    m_program = programOn(*m_display);
    QVERIFY2(m_program->start({}, StartTimeout), qPrintable(m_program->problem()));
    QVERIFY2(waitUntil([this] { return m_program->clientRect().size() == ClientSize; }, ShowTimeout, 20),
             "the window did not show at its starting size");
}

// True if the client area has `size` now and through `seconds` after.
bool WindowFrame::keepsSize(QSize size, double seconds)
{
    const double end = now() + seconds;
    do {
        if (m_program->clientRect().size() != size)
            return false;
        QTest::qSleep(10);
    } while (now() < end);
    return true;
}

// A press of the first button at `from`, moved in steps to `to` and let go
// there, as a hand drags.
void WindowFrame::drag(QPoint from, QPoint to)
{
    Desktop &desktop = m_display->desktop();
    desktop.movePointer(from);
    desktop.sync();
    QTest::qSleep(50);
    desktop.setButton(1, true);
    desktop.sync();
    QTest::qSleep(50);
    for (int step = 1; step <= DragSteps; ++step) {
        desktop.movePointer(from + (to - from) * step / DragSteps);
        desktop.sync();
        QTest::qSleep(20);
    }
    QTest::qSleep(50);
    desktop.setButton(1, false);
    desktop.sync();
}

void WindowFrame::maximize_data()
{
    QTest::addColumn<WindowManager>("manager");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<int>("buttons");
    // openbox's default title bar: icon, title, minimize, maximize, close.
    QTest::newRow("openbox") << WindowManager::Openbox << true << 4;
    // blackbox's: minimize, title, and close.
    QTest::newRow("blackbox") << WindowManager::Blackbox << false << 2;
}

// The window asks for no maximizing. A window manager that follows the ask
// shows no maximize button and refuses the command; one that offers it all
// the same maximizes the frame, and the window takes its own size back and
// keeps it.
void WindowFrame::maximize()
{
    QFETCH(WindowManager, manager);
    QFETCH(bool, offered);
    QFETCH(int, buttons);
    E2E_CHECKED(startOn(manager));
    Desktop &desktop = m_display->desktop();
    const XWindow window = m_program->window();
    const QRect normal = m_program->clientRect();

    const QStringList allowed = desktop.allowedActions(window);
    QVERIFY2(allowed.contains(QStringLiteral("_NET_WM_ACTION_RESIZE")),
             qPrintable(QStringLiteral("the window cannot be resized: %1").arg(allowed.join(u' '))));
    for (const char *action : MaximizeActions)
        QVERIFY2(allowed.contains(QLatin1String(action)) == offered,
                 qPrintable(QStringLiteral("%1 %2 among %3")
                                .arg(QLatin1String(action), offered ? QStringLiteral("not") : QString(),
                                     allowed.join(u' '))));
    const std::vector<QRect> seen = desktop.frameButtons(window);
    QCOMPARE(int(seen.size()), buttons);

    if (offered) {
        // The one before the close button at the right end.
        // The window may take its size back within a few milliseconds: the
        // sizes it is given are recorded rather than looked at.
        const QRect button = seen[seen.size() - 2];
        desktop.watchSizes(window);
        desktop.movePointer(button.center());
        desktop.setButton(1, true);
        desktop.setButton(1, false);
        bool maximized = false;
        QVERIFY2(waitUntil(
                     [&] {
                         for (const QSize size : desktop.sizesGiven(window))
                             maximized = maximized ||
                                         (size.width() > normal.width() && size.height() > normal.height());
                         return maximized;
                     },
                     ShowTimeout, 10),
                 "the window manager did not maximize the window");
    } else {
        desktop.askToMaximize(window);
    }
    QVERIFY2(waitUntil([&] { return m_program->clientRect() == normal; }, ShowTimeout, 10),
             "the window did not come back to its place and size");
    QVERIFY2(keepsSize(normal.size(), QuietSpell), "the window did not keep its size");
    QCOMPARE(m_program->clientRect(), normal);
    QCOMPARE(countDifferences(m_program->grab(Picture1Area), colourPicture()), 0);
}

void WindowFrame::smallestSize_data()
{
    QTest::addColumn<WindowManager>("manager");
    QTest::newRow("openbox") << WindowManager::Openbox;
    QTest::newRow("blackbox") << WindowManager::Blackbox;
}

// Dragging the frame's bottom-right corner inwards leaves every control
// whole: the window stays at its starting size, the smallest it asks for.
// Outwards it grows, and the new area shows the window's background.
void WindowFrame::smallestSize()
{
    QFETCH(WindowManager, manager);
    E2E_CHECKED(startOn(manager));
    Desktop &desktop = m_display->desktop();
    const XWindow window = m_program->window();
    QCOMPARE(desktop.minimumSize(window).value_or(QSize()), ClientSize);

    const auto corner = [&] {
        const QRect frame = desktop.rootRect(desktop.frameOf(window)).value_or(QRect());
        return frame.bottomRight() - QPoint(2, 2);
    };
    drag(corner(), corner() - QPoint(150, 100));
    QVERIFY2(keepsSize(ClientSize, QuietSpell), qPrintable(QStringLiteral("the window became %1x%2")
                                                               .arg(m_program->clientRect().width())
                                                               .arg(m_program->clientRect().height())));

    // The window manager may count the drag a pixel or so either way.
    const QSize larger = ClientSize + QSize(120, 90);
    drag(corner(), corner() + QPoint(120, 90));
    QVERIFY2(waitUntil(
                 [&] {
                     const QSize size = m_program->clientRect().size();
                     return std::abs(size.width() - larger.width()) <= 2 &&
                            std::abs(size.height() - larger.height()) <= 2;
                 },
                 ShowTimeout, 20),
             qPrintable(QStringLiteral("the window became %1x%2, not about %3x%4")
                            .arg(m_program->clientRect().width())
                            .arg(m_program->clientRect().height())
                            .arg(larger.width())
                            .arg(larger.height())));
    const QRect shown(QPoint(ClientSize.width() + 10, ClientSize.height() + 10), QSize(100, 70));
    QVERIFY2(waitUntil([&] { return countColour(m_program->grab(shown), WindowBackground) == 100 * 70; },
                       ShowTimeout, 20),
             "the enlarged window does not show its background");
}

QTEST_MAIN(WindowFrame)
#include "tst_e2e_frame.moc"
