// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Chromium's DevTools protocol over the pipe that Chromium is told to speak
// on (--remote-debugging-pipe: commands on its descriptor 3, answers and
// events on 4, each message JSON ended by a NUL byte), attached to the
// page: what a test needs of the page beyond the screen's pixels (a touch,
// a phone's viewport, the accessibility tree, the console).
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace e2e {

class DevTools
{
public:
    DevTools();
    ~DevTools();
    DevTools(const DevTools &) = delete;
    DevTools &operator=(const DevTools &) = delete;

    // What Chromium's launch needs: the argument, and its descriptors (this
    // process's, Chromium's) for the launcher.
    static QString argument() { return QStringLiteral("--remote-debugging-pipe"); }
    std::vector<std::pair<int, int>> descriptors() const;
    // Once Chromium runs: closes the child's ends here, and attaches to its
    // first page; false when it does not answer within `timeout` seconds.
    bool attach(double timeout);

    // The command's result, or none when it failed or no answer came.
    std::optional<QJsonObject> call(const QString &method, const QJsonObject &params = {},
                                    double timeout = 30.0);
    // The value of a JavaScript expression on the page (promises awaited).
    std::optional<QJsonValue> evaluate(const QString &expression);
    // The events received so far (the answers to calls aside), oldest first.
    const std::vector<QJsonObject> &events() const { return m_events; }

    // The names in the page's accessibility tree, as Chromium gives them to
    // a screen reader, and the live regions' texts (their names, or else
    // their values), each marked "live:".
    QStringList accessibleNames();

    // A touch of one finger at a point of the page's viewport, in CSS
    // pixels: down, then up.
    bool tap(double x, double y);
    // A finger put down at a point, moved by (dx, dy) in small steps as a
    // hand moves it, and lifted: a swipe.
    bool swipe(double x, double y, double dx, double dy);

private:
    std::optional<QJsonObject> send(const QJsonObject &message, double timeout);
    std::optional<QJsonObject> read(double timeout);

    int m_commands[2] = {-1, -1}; // Chromium reads [0], we write [1]
    int m_answers[2] = {-1, -1};  // Chromium writes [1], we read [0]
    QByteArray m_buffer;
    int m_nextId = 0;
    QString m_session;
    std::vector<QJsonObject> m_events;
};

} // namespace e2e
