# SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# What the program is, written here once: the window's size, its title and
# texts, the pace of a walk and the page the link opens. The program takes
# them from facts.h, which is configured from facts.h.in beside this file;
# the ports, the page, the installer and the manual page take them as these
# variables. The tests state what they expect as literals of their own.
#
# The texts are UTF-8 and go into C++ string literals as written: none may
# hold a double quote or a backslash.

# The program's name, as its window title and the installer show it.
set(PROGRAM_TITLE "Mandelbrot Vorbel")
# The name the desktop knows the program by: its desktop entry, metainfo and
# icon (QGuiApplication::setDesktopFileName).
set(APP_ID org.example.MandelbrotVorbel)

# The window's client area in pixels, as the window is laid out (app/layout.h
# places the controls inside it).
set(CLIENT_WIDTH 801)
set(CLIENT_HEIGHT 532)

# The pause after every step of a walk, in milliseconds.
set(STEP_PAUSE_MS 200)

# The page about the set, on the site at SITE_ADDRESS.
set(SITE_PAGE_PATH "/FRATTALI/Mand.htm")

# The window's texts, in Italian.
# The title names the site; the program writes its address after this.
set(WINDOW_TITLE_BEFORE_SITE "${PROGRAM_TITLE} - dal sito ")
set(WINDOW_TITLE "${WINDOW_TITLE_BEFORE_SITE}${SITE_ADDRESS}")
set(TEXT_HELP "Il programma permette di capire meglio come si forma l'insieme di Mandelbrot. Cliccando con il mouse su un punto dell'insieme a sinistra, potrai seguirne il percorso nelle varie iterazioni. Al termine, si accenderà, con il colore appropriato, il punto corrispondente nell'insieme di destra.")
set(TEXT_COLOUR_RULE "Ad ogni numero tra 0 e 15 corrisponde un colore. Il colore del punto è quindi scelto in base al resto della divisione del numero di tappe per 15. Se le tappe sono 100, il colore scelto è il nero.")
set(TEXT_STEPS_CAPTION "N° TAPPE:")
set(TEXT_COLOUR_CAPTION "  COLORE:")
set(TEXT_SITE_CAPTION "Tutte le informazioni sul sito")
# What a screen reader names the controls by that show no text of their own.
set(TEXT_COLOUR_PICTURE_NAME "Insieme di Mandelbrot a colori")
set(TEXT_GREY_PICTURE_NAME "Insieme di Mandelbrot in grigi")
set(TEXT_STEP_COUNTER_NAME "Numero di tappe")
set(TEXT_SWATCH_NAME "Colore del numero di tappe")
set(TEXT_LINK_NAME "Collegamento al sito")

# The pause in seconds as a decimal number ("0.2"), for the texts that say it.
math(EXPR whole "${STEP_PAUSE_MS} / 1000")
math(EXPR thousandths "${STEP_PAUSE_MS} % 1000 + 1000")
string(SUBSTRING "${thousandths}" 1 3 thousandths)
string(REGEX REPLACE "0+$" "" thousandths "${thousandths}")
if(thousandths STREQUAL "")
  set(STEP_PAUSE_SECONDS "${whole}")
else()
  set(STEP_PAUSE_SECONDS "${whole}.${thousandths}")
endif()
unset(whole)
unset(thousandths)
