// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The link to the site's page about the set: the two looks of the link label
// and the request that hands the page to the desktop's browser.
#pragma once

#include <QColor>
#include <QObject>
#include <QString>

class QUrl;

namespace mandel {

struct LinkLook {
    QColor colour;
    bool bold = false;
};

inline const LinkLook NormalLinkLook{QColor(0, 0, 255), false};
inline const LinkLook HighlightedLinkLook{QColor(255, 0, 0), true};

// The address of the page about the set on the site at `siteAddress`
// (scheme and host, no trailing slash).
QString pageAddress(const QString &siteAddress);

// The window's title, which names the same site.
QString windowTitleFor(const QString &siteAddress);

// Asks the desktop to open the page in the user's default browser, through
// QDesktopServices and so through the opener that the program registered
// (DetachedOpener) or a test's stand-in. Never through a shell; whether it
// succeeds is not reported, and a desktop that cannot open it changes
// nothing.
void openSitePage(const QString &siteAddress);

// The program's opener of web pages, registered with QDesktopServices for
// http and https while it lives: the desktop's opener, xdg-open, run as a
// process of its own with its standard input, output and error on the null
// device. So nothing that reads the program's output or waits for it to end
// waits on the browser as well, and the browser cannot write into the
// program's terminal. The address is xdg-open's one argument; without
// xdg-open on the PATH nothing opens.
class DetachedOpener : public QObject
{
    Q_OBJECT

public:
    DetachedOpener();
    ~DetachedOpener() override;
    DetachedOpener(const DetachedOpener &) = delete;
    DetachedOpener &operator=(const DetachedOpener &) = delete;

public slots:
    void open(const QUrl &url) const;
};

} // namespace mandel
