// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The link to the site's page about the set: the two looks of the link label
// (linklabel.h is the label itself) and the request that hands the page to
// the desktop's browser.
#pragma once

#include <QColor>
#include <QRgb>
#include <QString>

namespace mandel {

namespace look {
inline constexpr QRgb LinkBlue = qRgb(0, 0, 255); // the link and its caption
inline constexpr QRgb LinkRed = qRgb(255, 0, 0);  // the link under the pointer
} // namespace look

struct LinkLook {
    QColor colour;
    bool bold = false;
};

inline const LinkLook NormalLinkLook{QColor(look::LinkBlue), false};
inline const LinkLook HighlightedLinkLook{QColor(look::LinkRed), true};

// The address of the page about the set on the site at `siteAddress`
// (scheme and host, no trailing slash).
QString pageAddress(const QString &siteAddress);

// The window's title, which names the same site.
QString windowTitleFor(const QString &siteAddress);

// Asks the desktop to open the page in the user's default browser, the
// platform's way: QDesktopServices with Qt's own handler, which in a sandbox
// goes through the portal and otherwise runs xdg-open (or the desktop's own
// opener) as a process of its own, never through a shell; on Wayland it
// passes the compositor's activation token from Qt 6.8 on (Qt 6.4 passes
// none, and the compositor may then leave the browser's window behind). The
// browser inherits the program's environment and standard streams, as the
// desktop's launchers do. Whether it succeeds is not reported, and a desktop
// that cannot open it changes nothing.
void openSitePage(const QString &siteAddress);

} // namespace mandel
