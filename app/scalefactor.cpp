// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/scalefactor.h"

#include "app/printable.h"

#include <QLibraryInfo>
#include <QtGlobal>

#include <cmath>
#include <cstdio>

namespace mandel {

namespace {

constexpr char ScaleVariable[] = "QT_SCALE_FACTOR";
constexpr double LeastDrawnBefore68 = 1.0;

// The factor that `value` asks for, where it is one that the program leaves
// to Qt, at least on a Qt that draws below 1.
std::optional<double> acceptedFactor(const QByteArray &value)
{
    bool isNumber = false;
    const double factor = value.trimmed().toDouble(&isNumber);
    if (!isNumber || !std::isfinite(factor) || factor < LeastScale || factor > MostScale)
        return std::nullopt;
    return factor;
}

} // namespace

std::optional<double> drawableScaleFactor(const QByteArray &value, const QVersionNumber &qt)
{
    if (value.trimmed().isEmpty())
        return std::nullopt;
    const std::optional<double> factor = acceptedFactor(value);
    if (!factor)
        return 1.0; // Qt's own scale, with the setting gone
    if (*factor < LeastDrawnBefore68 && qt < ScaleBelowOneDrawn)
        return LeastDrawnBefore68;
    return std::nullopt;
}

void keepScaleDrawable(const char *programName)
{
    const QByteArray value = qgetenv(ScaleVariable);
    const std::optional<double> factor = drawableScaleFactor(value, QLibraryInfo::version());
    if (!factor)
        return;
    if (acceptedFactor(value)) {
        qputenv(ScaleVariable, QByteArray::number(*factor));
        std::fprintf(stderr, "%s: Qt %s cannot draw a window scaled below 1: %s=%g is taken as %g\n",
                     programName, qVersion(), ScaleVariable, value.trimmed().toDouble(), *factor);
        return;
    }
    qunsetenv(ScaleVariable);
    const QByteArray shown = printable(QString::fromLocal8Bit(value), MostQuoted).toLocal8Bit();
    std::fprintf(stderr, "%s: %s=%s is set aside: the display scale must be a number from %g to %g\n",
                 programName, ScaleVariable, shown.constData(), LeastScale, MostScale);
}

} // namespace mandel
