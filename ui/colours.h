#pragma once

#include <QColor>
#include <QtGlobal>

// Colours are written as $BBGGRR values: blue in the high byte, red in the low byte. Every such
// value goes through here so the byte order is handled in one place.
//
//   constexpr QColor fond = couleur(0x402000); // RGB (0, 32, 64)
constexpr QColor couleur(quint32 bbggrr)
{
    return QColor(static_cast<int>(bbggrr & 0xFFu), static_cast<int>((bbggrr >> 8) & 0xFFu),
                  static_cast<int>((bbggrr >> 16) & 0xFFu));
}
