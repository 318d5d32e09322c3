// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/scalefactor.h"

#include <QLibraryInfo>
#include <QtGlobal>

#include <cstdio>

namespace mandel {

namespace {
// Decides from a value and a Qt version whether the scale must be replaced, then applies that
// decision to the process environment and reports it.
constexpr char ScaleVariable[] = "QT_SCALE_FACTOR";
}

std::optional<double> drawableScaleFactor(const QByteArray &value, const QVersionNumber &qt)
{
    bool isNumber = false;
    const double factor = value.trimmed().toDouble(&isNumber);
    // An empty or non-numeric value fails isNumber and is left alone; "0.5" gives 1 on Qt 6.4 and
    // nothing on 6.8.
    if (isNumber && factor < 1.0 && qt < ScaleBelowOneDrawn)
        return 1.0;
    return std::nullopt;
}

void keepScaleDrawable(const char *programName)
{
    const QByteArray value = qgetenv(ScaleVariable);
    // The version is that of the Qt library loaded at run time, not of the headers compiled
    // against.
    const std::optional<double> factor = drawableScaleFactor(value, QLibraryInfo::version());
    if (!factor)
        return;
    qputenv(ScaleVariable, QByteArray::number(*factor));
    // `value` still holds the user's setting, so the line can show both numbers.
    std::fprintf(stderr, "%s: Qt %s cannot draw a window scaled below 1: %s=%g is taken as %g\n", programName,
                 qVersion(), ScaleVariable, value.trimmed().toDouble(), *factor);
}

} // namespace mandel
