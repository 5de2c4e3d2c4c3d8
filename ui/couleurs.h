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

// The window's palette, as $BBGGRR values. Each colour has one name, used wherever it shows.
namespace palette {
inline constexpr quint32 kNoir = 0x000000;
inline constexpr quint32 kBlanc = 0xFFFFFF;  // the answer box at rest or after a right total
inline constexpr quint32 kMarron = 0x000080; // the two given numbers
inline constexpr quint32 kBleu = 0xFF0000;
inline constexpr quint32 kRouge = 0x0000FF;
inline constexpr quint32 kFuchsia = 0xFF00FF;
inline constexpr quint32 kPourpre = 0x800080;     // the roster box's text
inline constexpr quint32 kPourpreFond = 0x8A0080; // the full-screen backdrop
inline constexpr quint32 kFondFenetre = 0xFFAEF9;
inline constexpr quint32 kSaut = 0xFCDAFB; // a jump box at rest or judged right
inline constexpr quint32 kFaux = 0x0000DD; // a box judged wrong
inline constexpr quint32 kJauge = 0xAA10AA;
inline constexpr quint32 kCadreJauge = 0x008000;
inline constexpr quint32 kBarreJauge = 0x00FF00;
inline constexpr quint32 kBordBarreJauge = 0x0000FF;
inline constexpr quint32 kFondZ = 0x402000;
inline constexpr quint32 kBandeZ = 0x767B5A;
inline constexpr quint32 kCaseReponseZ = 0xC4FFDD;
inline constexpr quint32 kTraitZ = 0x500C9D;
} // namespace palette
