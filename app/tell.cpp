// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/tell.h"
#include "facts.h"

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace mandel {

namespace {

#ifdef Q_OS_WIN
// Qt's command-line parser's rule: a box, unless there is a console or the
// standard streams were handed over. A console of the parent's is not
// borrowed (AttachConsole): cmd does not wait for a window program, so the
// text would land among its prompt's lines.
bool inBox()
{
    if (GetConsoleWindow() != nullptr ||
        qEnvironmentVariableIsSet("QT_COMMAND_LINE_PARSER_NO_GUI_MESSAGE_BOXES"))
        return false;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    return (startup.dwFlags & STARTF_USESTDHANDLES) == 0;
}
#endif

} // namespace

bool tell(Said kind, const QString &text)
{
#ifdef Q_OS_WIN
    if (inBox()) {
        const UINT icon = kind == Said::Answer ? MB_ICONINFORMATION : MB_ICONERROR;
        const QString title = QString::fromUtf8(mandel::facts::ProgramTitle);
        MessageBoxW(nullptr, reinterpret_cast<const wchar_t *>(text.trimmed().utf16()),
                    reinterpret_cast<const wchar_t *>(title.utf16()),
                    MB_OK | MB_TOPMOST | MB_SETFOREGROUND | icon);
        return true;
    }
#endif
    std::FILE *stream = kind == Said::Answer ? stdout : stderr;
    return std::fputs(text.toLocal8Bit().constData(), stream) >= 0 && std::fflush(stream) == 0;
}

} // namespace mandel
