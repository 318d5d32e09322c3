// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Rule colours in tests: as data-table columns and readable in a failure
// message.
#pragma once

#include "explorer/rules.h"

#include <QByteArray>
#include <QMetaType>

Q_DECLARE_METATYPE(mandel::Rgb)

namespace mandel {

// Found by QCOMPARE through argument-dependent lookup.
inline char *toString(const Rgb &c)
{
    return qstrdup(QByteArray("Rgb(" + QByteArray::number(c.red) + ", " + QByteArray::number(c.green) + ", " +
                              QByteArray::number(c.blue) + ")")
                       .constData());
}

} // namespace mandel
