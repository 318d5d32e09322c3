// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "link/sitelink.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace mandel {

namespace {

const QString WebSchemes[] = {QStringLiteral("http"), QStringLiteral("https")};

} // namespace

QString pageAddress(const QString &siteAddress) { return siteAddress + QStringLiteral("/FRATTALI/Mand.htm"); }

QString windowTitleFor(const QString &siteAddress)
{
    return QStringLiteral("Mandelbrot Vorbel - dal sito ") + siteAddress;
}

void openSitePage(const QString &siteAddress)
{
    QDesktopServices::openUrl(QUrl(pageAddress(siteAddress), QUrl::StrictMode));
}

DetachedOpener::DetachedOpener()
{
    for (const QString &scheme : WebSchemes)
        QDesktopServices::setUrlHandler(scheme, this, "open");
}

DetachedOpener::~DetachedOpener()
{
    for (const QString &scheme : WebSchemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void DetachedOpener::open(const QUrl &url) const
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return;
    QProcess process;
    process.setProgram(opener);
    process.setArguments({QString::fromLatin1(url.toEncoded())});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.startDetached();
}

} // namespace mandel
