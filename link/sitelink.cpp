// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "link/sitelink.h"

#include "facts.h"

#include <QDesktopServices>
#include <QUrl>

namespace mandel {

// Derives the page address and the window title from one site address by plain concatenation,
// adding no separator of its own.
QString pageAddress(const QString &siteAddress) { return siteAddress + QLatin1String(facts::SitePagePath); }

QString windowTitleFor(const QString &siteAddress)
{
    return QString::fromUtf8(facts::TitleBeforeSite) + siteAddress;
}

void openSitePage(const QString &siteAddress)
{
    // StrictMode turns a malformed address into an invalid URL instead of correcting it.
    QDesktopServices::openUrl(QUrl(pageAddress(siteAddress), QUrl::StrictMode));
}

} // namespace mandel
