// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pictures/carriedpictures.h"

#include <QPixmap>

namespace mandel {

// Reads PNGs from the program's Qt resources by bare name; a name with no resource gives a null
// QImage, not an error.
QImage carriedPicture(const QString &name) { return QImage(QStringLiteral(":/pictures/%1.png").arg(name)); }

WindowPictures WindowPictures::load()
{
    QIcon icon;
    // QPixmap needs a QGuiApplication, so one must exist before load() runs.
    for (const int size : WindowIconSizes)
        icon.addPixmap(QPixmap::fromImage(carriedPicture(QStringLiteral("icon-%1").arg(size))));
    return {carriedPicture(QStringLiteral("colour")), carriedPicture(QStringLiteral("grey")),
            carriedPicture(QStringLiteral("sight")), icon};
}

} // namespace mandel
