// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "devtools.h"

#include <QElapsedTimer>
#include <QJsonDocument>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace e2e {

namespace {

// Where Chromium looks for the pipe's two ends.
constexpr int ChromiumReads = 3;
constexpr int ChromiumWrites = 4;
// Our ends are kept above the numbers they become in the child, so that
// placing one there never overwrites another.
constexpr int LowestOwn = 10;
// 65536 bytes for one read. A longer message arrives in several reads, which m_buffer joins.
constexpr int ReadChunk = 1 << 16;
// A swipe's moves, one a frame.
constexpr int SwipeSteps = 20;
// Twenty pauses of 16 ms make a swipe last at least 320 ms.
constexpr useconds_t SwipeStepMicroseconds = 16000;

// ends[0] is the reading end and ends[1] the writing end. The system gives the lowest free
// numbers, say 3 and 4, which are the child's own; each end is therefore duplicated to 10 or above
// and the first copy closed. Close-on-exec keeps the ends from every child that is not given them
// on purpose.
bool makePipe(int ends[2])
{
    int made[2];
    if (pipe2(made, O_CLOEXEC) != 0)
        return false;
    for (int i = 0; i < 2; ++i) {
        ends[i] = fcntl(made[i], F_DUPFD_CLOEXEC, LowestOwn);
        close(made[i]);
    }
    return ends[0] >= 0 && ends[1] >= 0;
}

// Marks the end as closed, so that the destructor can go over ends that attach() has already
// closed. Closing a number twice could hit another file that has been given it since.
void closeEnd(int &end)
{
    if (end >= 0)
        close(end);
    end = -1;
}

} // namespace

// The pipes are made this early because the launcher needs the child's ends before Chromium runs.
DevTools::DevTools()
{
    makePipe(m_commands);
    makePipe(m_answers);
}

DevTools::~DevTools()
{
    for (int *end : {&m_commands[0], &m_commands[1], &m_answers[0], &m_answers[1]})
        closeEnd(*end);
}

// To be used before attach(), which closes both of these ends in this process.
std::vector<std::pair<int, int>> DevTools::descriptors() const
{
    return {{m_commands[0], ChromiumReads}, {m_answers[1], ChromiumWrites}};
}

bool DevTools::attach(double timeout)
{
    // As long as this process held a writing end of the answers' pipe, read() would never see its
    // end when Chromium exits, and would wait until its time is up.
    closeEnd(m_commands[0]);
    closeEnd(m_answers[1]);
    QElapsedTimer elapsed;
    elapsed.start();
    // Chromium can answer before it has opened a page, so the list is asked for again every 100
    // ms.
    while (static_cast<double>(elapsed.elapsed()) < timeout * 1000) {
        const std::optional<QJsonObject> targets = call(QStringLiteral("Target.getTargets"), {}, timeout);
        if (!targets)
            return false;
        for (const QJsonValue target : targets->value(QStringLiteral("targetInfos")).toArray()) {
            if (target[QStringLiteral("type")].toString() != QLatin1String("page"))
                continue;
            // With "flatten", the page's messages travel over the same pipe as the browser's and
            // are told apart by a sessionId beside the id, which call() adds.
            const std::optional<QJsonObject> attached =
                call(QStringLiteral("Target.attachToTarget"),
                     {{QStringLiteral("targetId"), target[QStringLiteral("targetId")]},
                      {QStringLiteral("flatten"), true}});
            if (!attached)
                return false;
            m_session = attached->value(QStringLiteral("sessionId")).toString();
            return !m_session.isEmpty();
        }
        usleep(100000);
    }
    return false;
}

std::optional<QJsonObject> DevTools::call(const QString &method, const QJsonObject &params, double timeout)
{
    QJsonObject message{{QStringLiteral("id"), ++m_nextId},
                        {QStringLiteral("method"), method},
                        {QStringLiteral("params"), params}};
    // Until attach() has set the session, commands go to the browser itself, as the Target
    // commands need; from then on they go to the page.
    if (!m_session.isEmpty())
        message.insert(QStringLiteral("sessionId"), m_session);
    return send(message, timeout);
}

std::optional<QJsonValue> DevTools::evaluate(const QString &expression)
{
    const std::optional<QJsonObject> result =
        call(QStringLiteral("Runtime.evaluate"), {{QStringLiteral("expression"), expression},
                                                  {QStringLiteral("returnByValue"), true},
                                                  {QStringLiteral("awaitPromise"), true}});
    // An exception thrown on the page counts as a failure. An expression without a value succeeds,
    // and gives an undefined QJsonValue inside the optional.
    if (!result || result->contains(QStringLiteral("exceptionDetails")))
        return std::nullopt;
    return result->value(QStringLiteral("result"))[QStringLiteral("value")];
}

QStringList DevTools::accessibleNames()
{
    QStringList names;
    const std::optional<QJsonObject> tree = call(QStringLiteral("Accessibility.getFullAXTree"));
    if (!tree)
        return names;
    for (const QJsonValue node : tree->value(QStringLiteral("nodes")).toArray()) {
        // The protocol wraps names, values and properties in objects with a "value" of their own,
        // hence the double steps. A missing key gives an undefined value and so an empty string.
        const QString name = node[QStringLiteral("name")][QStringLiteral("value")].toString();
        if (!name.isEmpty())
            names.append(name);
        // A live node named "7" is listed twice, as "7" and as "live:7".
        for (const QJsonValue property : node[QStringLiteral("properties")].toArray())
            if (property[QStringLiteral("name")].toString() == QLatin1String("live") &&
                property[QStringLiteral("value")][QStringLiteral("value")].toString() != QLatin1String("off"))
                names.append(QStringLiteral("live:") +
                             (name.isEmpty()
                                  ? node[QStringLiteral("value")][QStringLiteral("value")].toString()
                                  : name));
    }
    return names;
}

bool DevTools::tap(double x, double y)
{
    const QJsonArray finger{QJsonObject{{QStringLiteral("x"), x}, {QStringLiteral("y"), y}}};
    // The list holds the fingers still on the screen, so it is empty when the only one lifts. The
    // end is not sent when the start failed.
    return call(QStringLiteral("Input.dispatchTouchEvent"),
                {{QStringLiteral("type"), QStringLiteral("touchStart")},
                 {QStringLiteral("touchPoints"), finger}})
               .has_value() &&
           call(QStringLiteral("Input.dispatchTouchEvent"),
                {{QStringLiteral("type"), QStringLiteral("touchEnd")},
                 {QStringLiteral("touchPoints"), QJsonArray()}})
               .has_value();
}

bool DevTools::swipe(double x, double y, double dx, double dy)
{
    const auto finger = [](double atX, double atY) {
        return QJsonArray{QJsonObject{{QStringLiteral("x"), atX}, {QStringLiteral("y"), atY}}};
    };
    if (!call(QStringLiteral("Input.dispatchTouchEvent"),
              {{QStringLiteral("type"), QStringLiteral("touchStart")},
               {QStringLiteral("touchPoints"), finger(x, y)}}))
        return false;
    for (int step = 1; step <= SwipeSteps; ++step) {
        // Each position is worked out from the start, not from the last one, so no rounding adds
        // up: with x = 300 and dx = -200 the moves go to 290, 280 and so on, and the last exactly
        // to 100.
        const double done = static_cast<double>(step) / SwipeSteps;
        if (!call(QStringLiteral("Input.dispatchTouchEvent"),
                  {{QStringLiteral("type"), QStringLiteral("touchMove")},
                   {QStringLiteral("touchPoints"), finger(x + dx * done, y + dy * done)}}))
            return false;
        usleep(SwipeStepMicroseconds);
    }
    return call(QStringLiteral("Input.dispatchTouchEvent"),
                {{QStringLiteral("type"), QStringLiteral("touchEnd")},
                 {QStringLiteral("touchPoints"), QJsonArray()}})
        .has_value();
}

std::optional<QJsonObject> DevTools::send(const QJsonObject &message, double timeout)
{
    const QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\0';
    // A pipe may take only part of the bytes, so writing goes on from where it stopped.
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t n =
            write(m_commands[1], bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n <= 0)
            return std::nullopt;
        written += n;
    }
    const int id = message.value(QStringLiteral("id")).toInt();
    QElapsedTimer elapsed;
    elapsed.start();
    while (true) {
        // In seconds. The time limit covers the whole wait, so a stream of events cannot prolong
        // it: 12.5 s into a limit of 30 s, the next read gets 17.5 s.
        const double left = timeout - static_cast<double>(elapsed.elapsed()) / 1000;
        const std::optional<QJsonObject> answer = left > 0 ? read(left) : std::nullopt;
        if (!answer)
            return std::nullopt;
        // A message without an id is an event. Events are gathered only here, so events() grows
        // only while a call is waiting.
        if (!answer->contains(QStringLiteral("id"))) {
            m_events.push_back(*answer);
            continue;
        }
        // An answer with another id belongs to an earlier call that stopped waiting for it, and is
        // dropped.
        if (answer->value(QStringLiteral("id")).toInt() != id)
            continue;
        if (answer->contains(QStringLiteral("error")))
            return std::nullopt;
        return answer->value(QStringLiteral("result")).toObject();
    }
}

// The next whole message, waiting at most `timeout` seconds for it.
std::optional<QJsonObject> DevTools::read(double timeout)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // An earlier chunk may already have brought a whole message, which is then returned without
    // waiting.
    while (!m_buffer.contains('\0')) {
        const double left = timeout * 1000 - static_cast<double>(elapsed.elapsed());
        pollfd answers{m_answers[0], POLLIN, 0};
        // The cast cuts off fractions, so 1 ms is added: with 0.4 ms left, poll() waits 1 ms
        // rather than not at all.
        if (left <= 0 || poll(&answers, 1, static_cast<int>(left) + 1) <= 0)
            return std::nullopt;
        char chunk[ReadChunk];
        // The :: is needed, since the member read() hides the system's. A result of 0 means that
        // the pipe's writing end is closed.
        const ssize_t n = ::read(m_answers[0], chunk, sizeof chunk);
        if (n <= 0)
            return std::nullopt;
        m_buffer.append(chunk, n);
    }
    const qsizetype end = m_buffer.indexOf('\0');
    const QJsonObject message = QJsonDocument::fromJson(m_buffer.left(end)).object();
    // What follows the NUL, perhaps the start of the next message, stays in the buffer for the
    // next call.
    m_buffer.remove(0, end + 1);
    return message;
}

} // namespace e2e
