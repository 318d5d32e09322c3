// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/imagetransport.h"

#include <QByteArray>
#include <QtGlobal>

namespace mandel {

namespace {
constexpr char Variable[] = "QT_XCB_NO_MITSHM";
}

ImageTransport::ImageTransport()
{
    // The same test as Qt's: set at all, to any value, is a choice.
    if (qEnvironmentVariableIsSet(Variable))
        return;
    m_chosenHere = qputenv(Variable, QByteArrayLiteral("1"));
}

void ImageTransport::restoreEnvironment()
{
    if (m_chosenHere)
        qunsetenv(Variable);
    m_chosenHere = false;
}

} // namespace mandel
