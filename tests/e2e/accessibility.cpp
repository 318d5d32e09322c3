// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "accessibility.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMap>

#include <functional>
#include <vector>

namespace e2e {

namespace {

// Bounds each single wait for the bus process, at its start and at its end, not their sum.
constexpr int BusStartMilliseconds = 10000;
// Bounds each blocking D-Bus call. A call that runs out of time yields an error message instead of
// a reply, which the readers below take as "nothing there".
constexpr int CallMilliseconds = 5000;

const QString AccessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString TextInterface = QStringLiteral("org.a11y.atspi.Text");
const QString RegistryService = QStringLiteral("org.a11y.atspi.Registry");
const QString RootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
// How deep a browser's window holds its page's document, and the page its
// nodes.
constexpr int DocumentDepth = 16;
// pageTexts() and liveText() reach equally deep: the page's children are level 1, a node at level
// 12 is still read, and its children are not.
constexpr int PageDepth = 12;

// Qt keeps D-Bus connections in one table for the whole process, by name. The owner's address in
// the name keeps two AccessibilityBus objects that live at the same time from sharing a
// connection.
QString connectionName(const void *owner, const char *what)
{
    return QStringLiteral("e2e-%1-%2").arg(reinterpret_cast<quintptr>(owner)).arg(QLatin1String(what));
}

} // namespace

// The connections are dropped before their bus is stopped, and the bus is stopped in this body, so
// before the destructor of m_runtime removes the folder that the bus was given.
AccessibilityBus::~AccessibilityBus()
{
    if (m_accessibility)
        QDBusConnection::disconnectFromBus(m_accessibility->name());
    QDBusConnection::disconnectFromBus(connectionName(this, "session"));
    if (m_sessionBus.state() != QProcess::NotRunning) {
        // A polite request first, so that the daemon can clean up; kill() follows only when it has
        // not ended in time. The last wait collects the killed process, and returns at once when
        // the process has already ended.
        m_sessionBus.terminate();
        if (!m_sessionBus.waitForFinished(BusStartMilliseconds))
            m_sessionBus.kill();
        m_sessionBus.waitForFinished(BusStartMilliseconds);
    }
}

bool AccessibilityBus::start()
{
    // Only standard output is read here; the daemon's messages would otherwise gather unread in
    // the QProcess.
    m_sessionBus.setStandardErrorFile(QProcess::nullDevice());
    // The desktop's accessibility bus, which the session bus starts, puts
    // its socket in the runtime folder, at a fixed name: each bus has a
    // folder of its own, so that the buses of tests side by side never meet.
    if (!m_runtime.isValid()) {
        m_problem = QStringLiteral("no runtime folder for the buses: ") + m_runtime.errorString();
        return false;
    }
    // Setting an environment replaces the whole of it, so it begins as a copy of this process's
    // and differs only in the runtime folder. The services that the bus starts inherit it from the
    // daemon.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    m_sessionBus.setProcessEnvironment(environment);
    // --nofork keeps the daemon this QProcess's own child, so that the destructor can stop it;
    // --print-address=1 writes the address to descriptor 1, the standard output read below.
    m_sessionBus.start(
        QStringLiteral("dbus-daemon"),
        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!m_sessionBus.waitForStarted(BusStartMilliseconds)) {
        m_problem = QStringLiteral("dbus-daemon cannot be started (package dbus-daemon): ") +
                    m_sessionBus.errorString();
        return false;
    }
    // Part of a line makes the loop wait again, with a new time limit. It ends with a whole line,
    // or when a wait fails because the time is up or the daemon has ended; the address is then
    // empty and start() fails. The line's newline is trimmed, as it is no part of the address.
    while (!m_sessionBus.canReadLine() && m_sessionBus.waitForReadyRead(BusStartMilliseconds)) {}
    m_address = QString::fromLocal8Bit(m_sessionBus.readLine()).trimmed();
    if (m_address.isEmpty()) {
        m_problem = QStringLiteral("dbus-daemon gave no address");
        return false;
    }
    return true;
}

// To be asked after start() has succeeded, since the address is empty before. The second variable
// makes a Qt program publish its tree without waiting for a screen reader to be announced.
QStringList AccessibilityBus::programEnvironment() const
{
    return {QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + m_address,
            QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1")};
}

// The accessibility bus's own address comes from the session bus, whose
// org.a11y.Bus starts it on demand, as in a desktop session.
bool AccessibilityBus::connectToAccessibilityBus()
{
    // The four public readers come through here first and go on only when it returns true: the
    // private helpers use m_accessibility without testing it.
    if (m_accessibility && m_accessibility->isConnected())
        return true;
    QDBusConnection session = QDBusConnection::connectToBus(m_address, connectionName(this, "session"));
    if (!session.isConnected())
        return false;
    const QDBusMessage reply = session.call(
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
        QDBus::Block, CallMilliseconds);
    // A reply without arguments gives an empty string here. An error message can carry its text as
    // its first argument, which would pass for an address, so the message's type is tested as
    // well.
    const QString address = reply.arguments().value(0).toString();
    if (reply.type() != QDBusMessage::ReplyMessage || address.isEmpty())
        return false;
    m_accessibility = QDBusConnection::connectToBus(address, connectionName(this, "accessibility"));
    return m_accessibility->isConnected();
}

namespace {

// The (service, path) pairs of an AT-SPI reference list, a(so).
template <typename Node> std::vector<Node> references(const QDBusMessage &reply)
{
    std::vector<Node> nodes;
    // A failed call gives an empty list, so a program that leaves the bus during a walk merely
    // looks like a node without children.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return nodes;
    // Qt has no ready type for a(so) and hands it over still packed. It must be unpacked in
    // exactly the order of its signature: the array, each structure, then the string and the path.
    const auto list = reply.arguments().constFirst().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString service;
        QDBusObjectPath path;
        list.beginStructure();
        list >> service >> path;
        list.endStructure();
        nodes.push_back({service, path.path()});
    }
    list.endArray();
    return nodes;
}

} // namespace

// None means that the node did not answer; a node that answers but has no name gives an empty
// string. childNames() relies on the difference.
std::optional<QString> AccessibilityBus::nameOf(const Node &node)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        node.service, node.path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << AccessibleInterface << QStringLiteral("Name");
    const QDBusMessage reply = m_accessibility->call(call, QDBus::Block, CallMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    // Properties.Get wraps its result in a variant, which has to be opened before the text can be
    // read.
    const QVariant value = reply.arguments().constFirst();
    return value.canConvert<QDBusVariant>() ? value.value<QDBusVariant>().variant().toString()
                                            : value.toString();
}

std::vector<AccessibilityBus::Node> AccessibilityBus::children(const Node &node)
{
    return references<Node>(
        m_accessibility->call(QDBusMessage::createMethodCall(node.service, node.path, AccessibleInterface,
                                                             QStringLiteral("GetChildren")),
                              QDBus::Block, CallMilliseconds));
}

// The applications the registry knows, their windows, and the windows'
// children: where the program's labels are.
std::vector<AccessibilityBus::Node> AccessibilityBus::controls()
{
    // Goes exactly three levels down from the registry's root, so a control nested inside another
    // control is not reached.
    std::vector<Node> found;
    for (const Node &application : children({RegistryService, RootPath}))
        for (const Node &window : children(application))
            for (const Node &control : children(window))
                found.push_back(control);
    return found;
}

// The names are asked for one at a time and the search ends at the first match, in the order in
// which the registry lists programs and windows. A control that does not answer counts as nameless
// and does not match a prefix that has any text.
std::optional<AccessibilityBus::Node> AccessibilityBus::find(const QString &prefix)
{
    for (const Node &control : controls())
        if (nameOf(control).value_or(QString()).startsWith(prefix))
            return control;
    return std::nullopt;
}

// A nameless control adds an empty string; one that no longer answers adds nothing.
QStringList AccessibilityBus::childNames()
{
    QStringList names;
    if (!connectToAccessibilityBus())
        return names;
    for (const Node &control : controls())
        if (const std::optional<QString> name = nameOf(control))
            names.append(*name);
    return names;
}

// The first node, depth first from `from` and at most `depth` below it,
// that `matches`.
std::optional<AccessibilityBus::Node>
AccessibilityBus::findFirst(const Node &from, int depth, const std::function<bool(const Node &)> &matches)
{
    // The node itself is tested before its children, so a depth of 0 tests `from` alone and a
    // depth of 1 also its direct children.
    if (matches(from))
        return from;
    if (depth > 0)
        for (const Node &child : children(from))
            if (const std::optional<Node> found = findFirst(child, depth - 1, matches))
                return found;
    return std::nullopt;
}

// The page's document: a node of the role "document web" that bears the
// page's title.
std::optional<AccessibilityBus::Node> AccessibilityBus::document(const QString &title)
{
    return findFirst({RegistryService, RootPath}, DocumentDepth, [&](const Node &node) {
        const QDBusMessage role =
            m_accessibility->call(QDBusMessage::createMethodCall(node.service, node.path, AccessibleInterface,
                                                                 QStringLiteral("GetRoleName")),
                                  QDBus::Block, CallMilliseconds);
        // The role is tested first, so the name, a further call over the bus, is asked only of web
        // documents and not of every node on the way.
        return role.type() == QDBusMessage::ReplyMessage && !role.arguments().isEmpty() &&
               role.arguments().constFirst().toString() == QLatin1String("document web") &&
               nameOf(node).value_or(QString()).startsWith(title);
    });
}

// What a screen reader reads of a node of a page: its name, or else its
// text (a page's element has its text as its content).
QString AccessibilityBus::textOf(const Node &node)
{
    const QString name = nameOf(node).value_or(QString());
    if (!name.isEmpty())
        return name;
    QDBusMessage call =
        QDBusMessage::createMethodCall(node.service, node.path, TextInterface, QStringLiteral("GetText"));
    // The start and end offsets: an end of -1 stands for the end of the text.
    call << 0 << -1;
    const QDBusMessage reply = m_accessibility->call(call, QDBus::Block, CallMilliseconds);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
               ? reply.arguments().constFirst().toString()
               : QString();
}

// Whether a node's changes are announced: its "live" attribute.
bool AccessibilityBus::live(const Node &node)
{
    const QDBusMessage reply =
        m_accessibility->call(QDBusMessage::createMethodCall(node.service, node.path, AccessibleInterface,
                                                             QStringLiteral("GetAttributes")),
                              QDBus::Block, CallMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    QMap<QString, QString> attributes;
    reply.arguments().constFirst().value<QDBusArgument>() >> attributes;
    // A node without the attribute gives an empty value and is not live; "polite" and "assertive"
    // are live, "off" is not.
    const QString value = attributes.value(QStringLiteral("live"));
    return !value.isEmpty() && value != QLatin1String("off");
}

QStringList AccessibilityBus::pageTexts(const QString &title)
{
    QStringList texts;
    if (!connectToAccessibilityBus())
        return texts;
    const std::optional<Node> page = document(title);
    if (!page)
        return texts;
    // A std::function, because the lambda has to call itself. A node's text comes before those of
    // its descendants, and a live node appears twice: a text "7" gives "7" and then "live:7". A
    // live node without text still gives a bare "live:".
    const std::function<void(const Node &, int)> read = [&](const Node &node, int depth) {
        const QString text = textOf(node);
        if (!text.isEmpty())
            texts.append(text);
        if (live(node))
            texts.append(QStringLiteral("live:") + text);
        if (depth < PageDepth)
            for (const Node &child : children(node))
                read(child, depth + 1);
    };
    // Starts below the document, so the page's title is not among the texts.
    for (const Node &child : children(*page))
        read(child, 1);
    return texts;
}

std::optional<QString> AccessibilityBus::liveText(const QString &title)
{
    if (!connectToAccessibilityBus())
        return std::nullopt;
    // The search costs several calls for each node it visits, so the node found is kept and later
    // calls only read its text. As long as none is found nothing is kept, and the next call
    // searches again.
    if (!m_live) {
        const std::optional<Node> page = document(title);
        if (page)
            m_live = findFirst(*page, PageDepth, [this](const Node &node) { return live(node); });
        if (!m_live)
            return std::nullopt;
    }
    return textOf(*m_live);
}

std::optional<QString> AccessibilityBus::nameStartingWith(const QString &prefix)
{
    if (!connectToAccessibilityBus())
        return std::nullopt;
    // The kept node's name is read anew each time, so a label that goes from "Count 3" to "Count
    // 4" is followed with one call for the prefix "Count". When the node is gone, or its name no
    // longer fits, the full search below runs again.
    if (m_found && m_foundPrefix == prefix) {
        const std::optional<QString> name = nameOf(*m_found);
        if (name && name->startsWith(prefix))
            return name;
    }
    // A search without result empties m_found, so a caller can ask repeatedly while a program is
    // still starting.
    m_found = find(prefix);
    m_foundPrefix = prefix;
    return m_found ? nameOf(*m_found) : std::nullopt;
}

} // namespace e2e
