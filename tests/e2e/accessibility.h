// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What a screen reader hears from the program: a D-Bus session bus of the
// test's own, on which the desktop's accessibility bus (AT-SPI) starts as
// it does in a desktop session, and the accessible names that the program
// publishes there, read as a screen reader reads them.
#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <vector>

namespace e2e {

class AccessibilityBus
{
public:
    AccessibilityBus() = default;
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus &) = delete;
    AccessibilityBus &operator=(const AccessibilityBus &) = delete;

    // Starts the session bus; false, with problem() saying why, when it
    // cannot.
    bool start();
    QString problem() const { return m_problem; }

    // What a program started with it needs to publish its accessible tree
    // here ("NAME=value").
    QStringList programEnvironment() const;

    // The accessible name that starts with `prefix` among the children of
    // the program's window, as it is now; none while the program has not
    // published it.
    std::optional<QString> nameStartingWith(const QString &prefix);
    // The accessible names of the children of the windows of every
    // program on the bus, as they are now.
    QStringList childNames();

    // In a browser on the bus (Firefox, which publishes its pages'
    // trees when GNOME_ACCESSIBILITY=1 is in its environment): what a
    // screen reader reads of the page whose document's name starts with
    // `title`, each node's name or else its text, as it is now; a node in a
    // live region, whose changes are announced, as "live:" and its text.
    QStringList pageTexts(const QString &title);
    // The text of the page's first node in a live region, as it is now.
    std::optional<QString> liveText(const QString &title);

private:
    struct Node {
        QString service;
        QString path;
    };
    bool connectToAccessibilityBus();
    std::vector<Node> controls();
    std::optional<Node> find(const QString &prefix);
    std::optional<QString> nameOf(const Node &node);
    std::vector<Node> children(const Node &node);
    std::optional<Node> findFirst(const Node &from, int depth,
                                  const std::function<bool(const Node &)> &matches);
    std::optional<Node> document(const QString &title);
    QString textOf(const Node &node);
    bool live(const Node &node);

    QProcess m_sessionBus;
    QTemporaryDir m_runtime; // the buses' runtime folder, where the accessibility bus has its socket
    QString m_address;
    QString m_problem;
    std::optional<QDBusConnection> m_accessibility;
    std::optional<Node> m_found; // the node found last, for its prefix
    QString m_foundPrefix;
    std::optional<Node> m_live; // the page's live node found last
};

} // namespace e2e
