// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "compositor.h"

#include "xdriver/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>

#include <pwd.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

namespace wldriver {

namespace {

// The limit covers sway and weston separately, as each start has its own wait. ToolTimeoutMs
// bounds a single run of swaymsg or grim, and the start waits call swaymsg from inside their
// condition.
constexpr double StartTimeout = 20.0;
constexpr int ToolTimeoutMs = 20000;
// weston's output, and the name of its socket.
constexpr QSize WestonSize(1200, 800);
const char WestonSocket[] = "wayland-weston";
// Whose compositor runs when the driver is root.
const char UnprivilegedUser[] = "nobody";

// One line per request: the number of arguments, the arguments and the
// activation token, separated by tabs.
constexpr char OpenerScript[] =
    "#!/bin/sh\n"
    "IFS='\t'\n"
    "printf '%s\\t%s\\t%s\\n' \"$#\" \"$*\" \"${XDG_ACTIVATION_TOKEN-}\" >>\"$URL_OPENER_RECORD\"\n";

// Floating windows at their own size, without sway's borders, where it
// places new windows: the middle of the output. No Xwayland, so that a
// program that fell back to X11 finds no display.
constexpr char SwayConfig[] = "xwayland disable\n"
                              "default_border none\n"
                              "default_floating_border none\n"
                              "focus_follows_mouse no\n";

// The smallest number of layout pixels that is a whole number of screen
// pixels at `scale`.
int wholeStep(double scale)
{
    // At scale 1.5, k = 1 gives 1.5 and fails, and k = 2 gives 3, so the step is 2. The tolerance
    // absorbs rounding in the product, which an exact comparison could take for a fraction.
    for (int k = 1; k < 8; ++k)
        if (std::abs(k * scale - std::round(k * scale)) < 1e-9)
            return k;
    // Taken without a test. It is exact for multiples of an eighth: at 1.125, 8 layout pixels are
    // 9 screen pixels.
    return 8;
}

} // namespace

Compositor::Compositor() : DesktopSession("mandel-wayland-XXXXXX") {}

Compositor::~Compositor()
{
    // Weston goes first because it is a client of sway and shows its output in a sway window.
    m_weston.reset();
    m_sway.reset();
}

// The compositors run as the driver's user, or as an unprivileged one when
// that is root; `runtime` becomes theirs.
bool Compositor::asCompositorUser(xdriver::Launch &launch, const QString &runtime, QStringList command)
{
    // Without root there is no user to switch to, so the first word is the program and the rest
    // its arguments. The list must not be empty, and takeFirst() has to come before the rest is
    // stored.
    if (::geteuid() != 0) {
        launch.program = command.takeFirst();
        launch.arguments = command;
        return true;
    }
    const passwd *user = ::getpwnam(UnprivilegedUser);
    if (!user || ::chown(runtime.toLocal8Bit().constData(), user->pw_uid, user->pw_gid) != 0) {
        m_problem =
            QStringLiteral("cannot hand %1 to the user %2").arg(runtime, QLatin1String(UnprivilegedUser));
        return false;
    }
    // Here the command stays whole, its program name included, because setpriv runs whatever
    // follows its own options. Clearing the groups drops those inherited from root, and the death
    // signal has the kernel kill the compositor if its parent dies without stopping it.
    launch.program = QStringLiteral("setpriv");
    launch.arguments = QStringList{QStringLiteral("--reuid=%1").arg(user->pw_uid),
                                   QStringLiteral("--regid=%1").arg(user->pw_gid),
                                   QStringLiteral("--clear-groups"), QStringLiteral("--pdeathsig=KILL")} +
                       command;
    return true;
}

// The steps depend on each other: the folders hold the configuration and the runtime directory,
// sway needs both, and the pointer needs the socket that sway creates. A false return can leave
// sway running, held by m_sway until that is reset.
bool Compositor::start(const CompositorOptions &options)
{
    m_options = options;
    // The compositor's user reads the folder and runs the opener.
    const QFile::Permissions own = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QFile::Permissions seen =
        own | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    if (!makeFolders(OpenerScript, seen))
        return false;
    // A runtime directory is meant for its owner alone, so it gets the narrow permissions while
    // the folder around it stays readable. The mode is set here, before asCompositorUser() may
    // change the owner.
    const QString compositorRuntime = path(QStringLiteral("compositor"));
    if (!QDir(folder()).mkpath(QStringLiteral("compositor")) ||
        !QFile::setPermissions(compositorRuntime, own)) {
        m_problem = QStringLiteral("cannot make %1").arg(compositorRuntime);
        return false;
    }
    QFile config(path(QStringLiteral("sway.conf")));
    QByteArray configText = SwayConfig;
    // A 1280x720 output gives "output HEADLESS-1 mode 1280x720 position 0 0 scale 1". Position 0 0
    // makes the layout and the screen share their origin, so grab() converts between them by
    // scaling alone.
    configText += QStringLiteral("output HEADLESS-1 mode %1x%2 position 0 0 scale 1\n")
                      .arg(options.output.width())
                      .arg(options.output.height())
                      .toUtf8();
    configText += options.clientDecorations ? "for_window [app_id=\".*\"] floating enable, border csd\n"
                                            : "for_window [app_id=\".*\"] floating enable\n";
    if (!config.open(QIODevice::WriteOnly) || config.write(configText) < 0 ||
        !config.setPermissions(seen & ~QFile::ExeOwner & ~QFile::ExeGroup & ~QFile::ExeOther)) {
        m_problem = QStringLiteral("cannot write %1").arg(config.fileName());
        return false;
    }
    // Closing flushes what write() may still hold in its buffer, so it must happen before sway
    // reads the file.
    config.close();

    xdriver::Launch sway;
    if (!asCompositorUser(sway, compositorRuntime,
                          {QStringLiteral("sway"), QStringLiteral("--config"), config.fileName()}))
        return false;
    // The environment starts empty instead of as a copy of the driver's, so a display or sway
    // socket named in the driver's own session does not reach this sway.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"),
               QProcessEnvironment::systemEnvironment().value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("HOME"), compositorRuntime);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), compositorRuntime);
    // The headless backend needs no screen, the next setting lets it start without input devices,
    // and pixman draws in software, without a GPU. The single output requested is the HEADLESS-1
    // of the configuration and of setScale().
    env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    env.insert(QStringLiteral("WLR_HEADLESS_OUTPUTS"), QStringLiteral("1"));
    sway.environment = env;
    sway.logFile = path(QStringLiteral("sway.log"));
    m_sway = std::make_unique<xdriver::Process>(sway);
    if (!m_sway->started()) {
        m_problem = QStringLiteral("cannot run sway (are the sway and util-linux packages installed?): %1")
                        .arg(m_sway->problem());
        return false;
    }
    const QDir runtime(compositorRuntime);
    xdriver::waitUntil(
        [&] {
            // A sway that has died ends the wait at once instead of using up the timeout. The
            // check after the wait tells this case from success.
            if (!m_sway->running())
                return true;
            // Sockets are listed only with QDir::System. In the next pattern, the single "?"
            // matches "wayland-1" but not the lock file "wayland-1.lock" beside it.
            const QStringList control = runtime.entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
            const QStringList wayland = runtime.entryList({QStringLiteral("wayland-?")}, QDir::System);
            if (control.isEmpty() || wayland.isEmpty())
                return false;
            // Stored before the call below, since ipc() passes m_ipcSocket to swaymsg. The socket
            // files can appear before sway serves them, so an answer to a request is what ends the
            // wait.
            m_ipcSocket = runtime.filePath(control.first());
            m_waylandSocket = runtime.filePath(wayland.first());
            return ipc(QStringLiteral("get_outputs")).has_value();
        },
        StartTimeout, 20);
    if (!m_sway->running() || m_waylandSocket.isEmpty()) {
        m_problem = QStringLiteral("sway did not start");
        m_reportLogs = true;
        return false;
    }
    if (!m_pointer.connect(m_waylandSocket)) {
        m_problem = m_pointer.problem();
        m_reportLogs = true;
        return false;
    }
    return true;
}

// Needs a successful start() first: weston connects to m_waylandSocket as a client, and its window
// is found through sway's IPC. Both compositors run as the same user, so weston can enter sway's
// private runtime directory.
bool Compositor::startWeston()
{
    const QString runtime = path(QStringLiteral("weston"));
    if (!QDir(folder()).mkpath(QStringLiteral("weston")) ||
        !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        m_problem = QStringLiteral("cannot make %1").arg(runtime);
        return false;
    }
    xdriver::Launch weston;
    if (!asCompositorUser(
            weston, runtime,
            {QStringLiteral("weston"), QStringLiteral("--backend=wayland-backend.so"),
             QStringLiteral("--use-pixman"), QStringLiteral("--width=%1").arg(WestonSize.width()),
             QStringLiteral("--height=%1").arg(WestonSize.height()),
             QStringLiteral("--socket=%1").arg(QLatin1String(WestonSocket)), QStringLiteral("--no-config")}))
        return false;
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"),
               QProcessEnvironment::systemEnvironment().value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("HOME"), runtime);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // This value includes sway's directory, not just the socket's name. A bare name would be
    // looked up in weston's own XDG_RUNTIME_DIR, where sway's socket is not.
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_waylandSocket);
    weston.environment = env;
    weston.logFile = path(QStringLiteral("weston.log"));
    m_weston = std::make_unique<xdriver::Process>(weston);
    if (!m_weston->started()) {
        m_problem = QStringLiteral("cannot run weston (is the weston package installed?): %1")
                        .arg(m_weston->problem());
        return false;
    }
    const QString socket = QDir(runtime).filePath(QLatin1String(WestonSocket));
    // Both signs are needed: the socket lets programs connect, and the visible window gives weston
    // a place on the screen. The pid also holds under setpriv, which replaces itself with the
    // command and keeps its process id.
    xdriver::waitUntil(
        [&] { return !m_weston->running() || (QFile::exists(socket) && clientRectOf(m_weston->pid())); },
        StartTimeout, 20);
    if (!m_weston->running() || !clientRectOf(m_weston->pid())) {
        m_problem = QStringLiteral("weston did not start");
        m_reportLogs = true;
        return false;
    }
    m_westonSocket = socket;
    return true;
}

void Compositor::stopWeston() { m_weston.reset(); }

QRect Compositor::westonOnScreen()
{
    // The empty rectangle stands for three cases: weston was not started, sway gave no answer, or
    // the window is not visible.
    return m_weston ? clientRectOf(m_weston->pid()).value_or(QRect()) : QRect();
}

QProcessEnvironment Compositor::westonEnvironment() const
{
    // The insert below replaces any WAYLAND_DISPLAY already set, so the program opens inside
    // weston and not beside it in sway.
    QProcessEnvironment env = programEnvironment();
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_westonSocket);
    return env;
}

std::optional<QJsonDocument> Compositor::ipc(const QString &type, const QString &payload)
{
    QProcess swaymsg;
    swaymsg.setProcessEnvironment(programEnvironment());
    QStringList arguments{QStringLiteral("--socket"), m_ipcSocket, QStringLiteral("--raw"),
                          QStringLiteral("--type"), type};
    if (!payload.isEmpty())
        arguments << payload;
    swaymsg.setStandardInputFile(QProcess::nullDevice());
    swaymsg.start(QStringLiteral("swaymsg"), arguments);
    // The wait also fails if swaymsg could not be started. The exit code is deliberately left out
    // of the test: swaymsg exits non-zero when sway refuses a command, yet still prints the JSON
    // answer that command() examines.
    if (!swaymsg.waitForFinished(ToolTimeoutMs) || swaymsg.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    QJsonParseError error;
    QJsonDocument answer = QJsonDocument::fromJson(swaymsg.readAllStandardOutput(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return answer;
}

bool Compositor::command(const QString &command)
{
    const std::optional<QJsonDocument> answer = ipc(QStringLiteral("command"), command);
    if (!answer || !answer->isArray() || answer->array().isEmpty())
        return false;
    // Sway returns one result for each command in the payload, so a single refusal fails the whole
    // call. A result without "success" reads as false.
    for (const QJsonValue &result : answer->array())
        if (!result.toObject().value(QStringLiteral("success")).toBool())
            return false;
    return true;
}

bool Compositor::setScale(double scale)
{
    if (!command(QStringLiteral("output HEADLESS-1 scale %1").arg(scale)))
        return false;
    // Changed only once sway has accepted the scale, because grab() uses it to convert between
    // screen and layout pixels.
    m_scale = scale;
    return true;
}

namespace {

std::optional<QRect> findClient(const QJsonObject &node, qint64 pid)
{
    // A node of the right process that is hidden or has an empty client area does not end the
    // search, which goes on into its children.
    if (node.value(QStringLiteral("pid")).toInteger() == pid &&
        node.value(QStringLiteral("visible")).toBool()) {
        const QJsonObject rect = node.value(QStringLiteral("rect")).toObject();
        const QJsonObject window = node.value(QStringLiteral("window_rect")).toObject();
        const auto at = [](const QJsonObject &o, const char *key) {
            return o.value(QLatin1String(key)).toInt();
        };
        // The window's rectangle is relative to its container. A container at (100, 50) with a
        // window at (2, 2) of 800x600 gives a client area at (102, 52) of 800x600, in layout
        // pixels.
        const QRect client(at(rect, "x") + at(window, "x"), at(rect, "y") + at(window, "y"),
                           at(window, "width"), at(window, "height"));
        if (!client.isEmpty())
            return client;
    }
    // The configuration makes windows floating, and sway lists those apart from the tiled ones, so
    // both lists are searched. The search goes depth first, and the first match wins if a process
    // has several windows.
    for (const char *children : {"nodes", "floating_nodes"})
        for (const QJsonValue &child : node.value(QLatin1String(children)).toArray())
            if (std::optional<QRect> found = findClient(child.toObject(), pid))
                return found;
    return std::nullopt;
}

} // namespace

std::optional<QRect> Compositor::clientRectOf(qint64 pid)
{
    const std::optional<QJsonDocument> tree = ipc(QStringLiteral("get_tree"));
    if (!tree)
        return std::nullopt;
    return findClient(tree->object(), pid);
}

bool Compositor::moveWindow(qint64 pid, QPoint layout)
{
    // The position is in layout pixels, the unit clientRectOf() returns, while grab() and
    // movePointer() take screen pixels.
    return command(QStringLiteral("[pid=%1] move position %2 %3").arg(pid).arg(layout.x()).arg(layout.y()));
}

// Sway's kill asks the window to close and sends the process no signal, so the program may still
// be running when this returns.
bool Compositor::askToClose(qint64 pid) { return command(QStringLiteral("[pid=%1] kill").arg(pid)); }

QImage Compositor::grab(const QRect &screen)
{
    // grim takes a region in layout pixels and draws it at the scale asked
    // for; a region whose edges fall on whole screen pixels is copied from
    // the output pixel for pixel.
    const int step = wholeStep(m_scale);
    const double stepOnScreen = std::round(step * m_scale);
    // The edges are rounded outwards to whole steps. At scale 1.5, a step is 2 layout or 3 screen
    // pixels, so a rectangle from x = 10, 100 wide, gives left = 6 and right = 74, which covers
    // screen pixels 9 to 110.
    const int left = int(std::floor(screen.left() / stepOnScreen)) * step;
    const int top = int(std::floor(screen.top() / stepOnScreen)) * step;
    // QRect::right() is the last pixel inside, so 1 is added to get the edge beyond it.
    const int right = int(std::ceil((screen.right() + 1) / stepOnScreen)) * step;
    const int bottom = int(std::ceil((screen.bottom() + 1) / stepOnScreen)) * step;
    QProcess grim;
    grim.setProcessEnvironment(programEnvironment());
    grim.setStandardInputFile(QProcess::nullDevice());
    grim.start(QStringLiteral("grim"),
               {QStringLiteral("-g"),
                QStringLiteral("%1,%2 %3x%4").arg(left).arg(top).arg(right - left).arg(bottom - top),
                QStringLiteral("-s"), QString::number(m_scale), QStringLiteral("-t"), QStringLiteral("ppm"),
                QStringLiteral("-")});
    if (!grim.waitForFinished(ToolTimeoutMs) || grim.exitStatus() != QProcess::NormalExit ||
        grim.exitCode() != 0)
        return {};
    const QImage whole = QImage::fromData(grim.readAllStandardOutput(), "PPM");
    // Where the captured region starts on screen. In the example above that is 9, so the copy
    // below starts at column 1 of the image and trims the surplus on each side.
    const QPoint origin(int(std::round(left * m_scale)), int(std::round(top * m_scale)));
    return whole.copy(screen.translated(-origin)).convertToFormat(QImage::Format_RGB32);
}

void Compositor::movePointer(QPoint screen)
{
    // The point goes with the output's full size, both in screen pixels, so the scale plays no
    // part here. The coordinates must not be negative, as the conversion to unsigned would turn
    // them into huge values.
    m_pointer.moveTo(unsigned(screen.x()), unsigned(screen.y()), unsigned(m_options.output.width()),
                     unsigned(m_options.output.height()));
    m_pointer.sync();
}

void Compositor::setButton(bool down)
{
    m_pointer.setButton(down);
    m_pointer.sync();
}

void Compositor::addDisplay(QProcessEnvironment &env) const
{
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_waylandSocket);
    // Makes Qt programs use their Wayland plugin, whatever platform they would otherwise choose.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
}

QList<OpenRequest> Compositor::openRequests() const
{
    QList<OpenRequest> requests;
    for (const QString &line : recordedLines(QStringLiteral("opened"))) {
        const QStringList fields = line.split(u'\t');
        // The leading count separates the arguments from the token. A line with the fields 2, a,
        // b, t gives the arguments a and b, and the token from field 3. For a field that is
        // missing, value() returns an empty string.
        const int count = fields.value(0).toInt();
        requests.append({fields.mid(1, count), fields.value(count + 1)});
    }
    return requests;
}

} // namespace wldriver
