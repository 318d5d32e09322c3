// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/printable.h"

namespace mandel {

// Builds the quoted text one UTF-16 unit at a time, copying ordinary characters and escaping
// control characters.
QString printable(QStringView text, qsizetype most)
{
    QString out;
    for (const QChar c : text) {
        // The limit counts escaped output and is tested before each character, so an escape may
        // overshoot: 63 characters plus ESC make 67 under a limit of 64.
        if (out.size() >= most) {
            out += QLatin1String("...");
            break;
        }
        if (c.category() != QChar::Other_Control) {
            out += c;
            continue;
        }
        switch (c.unicode()) {
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        default:
            // Padded to two hex digits: BEL becomes \x07.
            out += QStringLiteral("\\x%1").arg(uint{c.unicode()}, 2, 16, QChar(u'0'));
        }
    }
    return out;
}

} // namespace mandel
