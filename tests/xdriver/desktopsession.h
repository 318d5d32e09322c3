// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What every desktop of the drivers' own has, whether X11 (VirtualDisplay)
// or Wayland (wldriver::Compositor): a private folder with what the programs
// started on it need (a home, a runtime directory of their own, their logs,
// and, first on their PATH, a stand-in for the desktop's URL opener,
// xdg-open, that records what it is asked to open), their environment, and
// the last lines of every log printed at the end when asked for.
//
// The folder is removed when the object goes, whether the driver's checks
// passed or not; each kind ends what it started before that.
#pragma once

#include <QFileDevice>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace xdriver {

class DesktopSession
{
public:
    virtual ~DesktopSession();
    DesktopSession(const DesktopSession &) = delete;
    DesktopSession &operator=(const DesktopSession &) = delete;

    QString problem() const { return m_problem; }

    // The environment of a program on this desktop: ours without anything
    // that names another display, desktop session or scale, so that Qt runs
    // on this desktop alone and hands web addresses to xdg-open and to
    // nothing else.
    QProcessEnvironment programEnvironment() const;
    // Where the standard output and error of `program` go, appended run
    // after run.
    QString logFile(const QString &program) const;
    // Starts afresh the record of what the URL opener was asked to open.
    void forgetOpened();

    // Makes the destructor print the last lines of every log, for a failure
    // to be looked into.
    void reportLogsAtEnd() { m_reportLogs = true; }

protected:
    // `folderName` is the private folder's name, ending in XXXXXX.
    explicit DesktopSession(const char *folderName);

    // Makes the folders and writes the URL opener `openerScript`, which
    // appends to $URL_OPENER_RECORD; the folder itself and the opener get
    // `shared` permissions, the programs' runtime directory its owner's
    // alone. False, with problem(), if any of it fails.
    bool makeFolders(const char *openerScript, QFileDevice::Permissions shared);
    QString path(const QString &name) const { return m_folder.filePath(name); }
    QString folder() const { return m_folder.path(); }
    // The lines of `name` in the folder, blank lines left out.
    QStringList recordedLines(const QString &name) const;

    // What names this desktop to a program: its display and Qt's platform.
    virtual void addDisplay(QProcessEnvironment &env) const = 0;

    QString m_problem;
    bool m_reportLogs = false;

private:
    void printLogs() const;

    QTemporaryDir m_folder;
};

} // namespace xdriver
